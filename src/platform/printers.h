#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QPrinter>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QWidget;

// The printers of the desktop and the Printer object the printouts draw on.
namespace platform {

// The installed printers. Production asks CUPS (through QPrinterInfo); tests put in a
// catalog that prints to PDF files.
class PrinterCatalog {
 public:
  virtual ~PrinterCatalog() = default;
  // Names of the installed printers, in the system's order.
  virtual QStringList printers() const = 0;
  // The system's default printer; empty when none is set.
  virtual QString defaultPrinter() const = 0;
  // Where the printer is connected (CUPS: its device URI). Empty text when the printer is
  // unknown, "--Not String--" when it has no such value.
  virtual QString port(const QString& printer) const = 0;
  // A device for the printer with its own defaults.
  virtual std::unique_ptr<QPrinter> open(const QString& printer) = 0;
  // Called before each document starts on a device made by open().
  virtual void startDocument(QPrinter& /*device*/) {}
  // Called when a document on a device made by open() ends: painted to its end (send) or
  // dropped. False when the printing system did not take the document.
  virtual bool finishDocument(QPrinter& /*device*/, bool /*send*/) { return true; }
  // The printer driver's properties dialog for the device, owned by owner. False when the
  // printer cannot be opened; nothing is shown then.
  virtual bool showProperties(QPrinter& device, QWidget* owner) = 0;
};

// The value a port that is not a text reads as.
extern const QString kNotString;

void setPrinterCatalog(PrinterCatalog* catalog);  // nullptr: CUPS; resets the current printer
PrinterCatalog& printerCatalog();

// The Printer object on one device: positions and sizes in centimetres from the
// top-left corner of the printable area, y downwards. The page starts with the first output;
// endDoc() sends it. Settings (paper size, font, colour) stay from document to document.
//
// A device that cannot start or finish a document, or whose printing system does not take the
// finished document, throws RuntimeError 482 once; the rest of that document is dropped
// without further errors, and the next document starts afresh.
class Printer {
 public:
  Printer(QString name, std::unique_ptr<QPrinter> device);
  ~Printer();  // an unfinished document is aborted
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  const QString& name() const { return name_; }
  QPrinter& device() { return *device_; }

  // Paper size for the next page.
  void setPaperSize(QPageSize::PageSizeId size);
  // Orientation for the next page; the driver's page setup may have changed it.
  void setOrientation(QPageLayout::Orientation orientation);
  QPageLayout::Orientation orientation() const;
  // -1 (draft) to -4 (high).
  void setPrintQuality(int quality);

  // Width and height of the printable area.
  double scaleWidth() const;
  double scaleHeight() const;

  double currentX = 0;
  double currentY = 0;
  QFont font;
  QColor foreColor = Qt::black;

  // Width of the text's widest line and height of its lines in the current font.
  double textWidth(const QString& text) const;
  double textHeight(const QString& text) const;
  // The text's lines in the current font, each one wider than width broken into lines that
  // fit: at the last blank or tab that fits (the blanks at the break are dropped) or, where
  // none does, after the last character that fits.
  QStringList fitLines(const QString& text, double width) const;

  // Prints text at the current position; a CR LF inside it starts a new line. With a line
  // feed the position then goes to the left edge and down one line, else right behind the
  // text.
  void print(const QString& text, bool lineFeed = true);
  // Draws the picture into the rectangle; the position does not move.
  void paintPicture(const QImage& picture, double x, double y, double width, double height);
  // Ends the page and starts the next one; the position goes to the top-left corner.
  void newPage();
  // Ends the document: a started page goes to the printer; without output nothing does.
  void endDoc();
  // Drops an unfinished document; nothing goes to the printer.
  void abortDoc();

 private:
  QPainter* page();  // the painter of the open page, started on first use; null after a failure
  double toDevice(double cm) const;
  double fromDevice(double px) const;

  QString name_;
  std::unique_ptr<QPrinter> device_;
  std::unique_ptr<QPainter> painter_;
  bool failed_ = false;
};

// The program's current printer, one setting for the whole run. It starts as the system's
// default printer (the first installed one when no default is set).
QString currentPrinterName();
// Makes an installed printer the current one; later printouts go to it.
void setCurrentPrinter(const QString& name);
// The Printer object of the current printer. Throws RuntimeError 482 when no printer is
// installed.
Printer& printer();
// Back to the default printer, settings dropped: for a current printer that was removed, and
// for tests.
void resetCurrentPrinter();

}  // namespace platform
