#include "platform/printers.h"

#include <cups/cups.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QPrintEngine>
#include <QPrinterInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <map>

#include "platform/dialog_runner.h"
#include "platform/runtime_error.h"

namespace platform {

const QString kNotString = QStringLiteral("--Not String--");

namespace {

// Names the printer concerned, where there is one.
[[noreturn]] void druckerfehler(const QString& drucker = QString()) {
  throw RuntimeError::about(482, drucker.isEmpty() ? QString() : QStringLiteral("Drucker ") + drucker);
}

class CupsCatalog : public PrinterCatalog {
 public:
  QStringList printers() const override { return QPrinterInfo::availablePrinterNames(); }
  QString defaultPrinter() const override { return QPrinterInfo::defaultPrinterName(); }

  QString port(const QString& printer) const override {
    // An empty name would give the default destination.
    if (printer.isEmpty()) return QStringLiteral("");
    cups_dest_t* dest =
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.toLocal8Bit().constData(), nullptr);
    if (!dest) return QStringLiteral("");
    const char* uri = cupsGetOption("device-uri", dest->num_options, dest->options);
    const QString port = uri ? QString::fromLocal8Bit(uri) : kNotString;
    cupsFreeDests(1, dest);
    return port;
  }

  std::unique_ptr<QPrinter> open(const QString& printer) override {
    const QPrinterInfo info = QPrinterInfo::printerInfo(printer);
    if (info.isNull()) druckerfehler(printer);
    auto device = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    // Qt keeps its own starting size (A4) wherever the printer knows that size too; the
    // printer starts with the size its queue is set up for.
    const QPageSize eigene = info.defaultPageSize();
    if (eigene.isValid()) device->setPageSize(eigene);
    return device;
  }

  bool showProperties(QPrinter& device, QWidget* owner) override {
    if (QPrinterInfo::printerInfo(device.printerName()).isNull()) return false;
    QPageSetupDialog dialog(&device, owner);
    auto* groesse = dialog.findChild<QComboBox*>(QStringLiteral("pageSizeCombo"));
    // It starts with the paper the queue is set up for; it shows the one the printer has.
    const QPageSize jetzt = device.pageLayout().pageSize();
    for (int i = 0; groesse && i < groesse->count(); ++i)
      if (groesse->itemData(i).value<QPageSize>().isEquivalentTo(jetzt)) {
        groesse->setCurrentIndex(i);
        break;
      }
    const int antwort = runModal(dialog);
    // The dialog hands its paper back with margins of its own, which start at nought; below the
    // printer's least margins the printer dropped the whole choice without a word. The paper
    // chosen is given to the printer here, which keeps its own margins.
    if (antwort == QDialog::Accepted && groesse) {
      const QPageSize papier = groesse->currentData().value<QPageSize>();
      if (papier.isValid()) device.setPageSize(papier);
    }
    return true;
  }

  // Qt hands its spooled document to CUPS itself and drops the answer, so a queue that
  // refuses jobs (or a scheduler that is gone) printed nothing without a word. The document
  // is spooled into a file of ours instead and sent from here, where the job id shows whether
  // CUPS took it. A name without ".pdf" keeps the device on its printer.
  void startDocument(QPrinter& device) override {
    QTemporaryFile datei(QDir::tempPath() + QStringLiteral("/trelvano-druck-XXXXXX.spool"));
    datei.setAutoRemove(false);
    // Without the file the device cannot begin, which reports the printer error.
    const QString name = datei.open() ? datei.fileName()
                                      : QDir::tempPath() + QStringLiteral("/nicht-da/druck.spool");
    datei.close();
    spool_[&device] = name;
    device.setOutputFileName(name);
  }

  bool finishDocument(QPrinter& device, bool send) override {
    const auto it = spool_.find(&device);
    if (it == spool_.end()) return true;
    const QString datei = it->second;
    spool_.erase(it);
    device.setOutputFileName(QString());
    const bool angenommen = !send || sende(device, datei) > 0;
    QFile::remove(datei);
    return angenommen;
  }

 private:
  // The job id CUPS gives the document, 0 when it refused it. The options are those Qt sends.
  static int sende(QPrinter& device, const QString& datei) {
    std::vector<std::pair<QByteArray, QByteArray>> optionen;
    const QPageLayout layout = device.pageLayout();
    optionen.emplace_back("media", layout.pageSize().key().toLocal8Bit());
    if (device.copyCount() > 1) {
      optionen.emplace_back("copies", QByteArray::number(device.copyCount()));
      if (device.collateCopies()) optionen.emplace_back("Collate", "True");
    }
    const bool hoch = layout.orientation() == QPageLayout::Portrait;
    switch (device.duplex()) {
      case QPrinter::DuplexNone:
        optionen.emplace_back("sides", "one-sided");
        break;
      case QPrinter::DuplexAuto:
        optionen.emplace_back("sides", hoch ? "two-sided-long-edge" : "two-sided-short-edge");
        break;
      case QPrinter::DuplexLongSide:
        optionen.emplace_back("sides", "two-sided-long-edge");
        break;
      case QPrinter::DuplexShortSide:
        optionen.emplace_back("sides", "two-sided-short-edge");
        break;
    }
    if (!hoch) optionen.emplace_back("landscape", "");
    // What Qt's page setup put into the engine's CUPS options (name, value, name, value ...).
    constexpr auto kCupsOptionen = QPrintEngine::PrintEnginePropertyKey(0xfe00);
    const QStringList weitere = device.printEngine()->property(kCupsOptionen).toStringList();
    for (qsizetype i = 0; i + 1 < weitere.size(); i += 2)
      optionen.emplace_back(weitere[i].toLocal8Bit(), weitere[i + 1].toLocal8Bit());

    std::vector<cups_option_t> cups;
    for (auto& [name, wert] : optionen) cups.push_back({name.data(), wert.data()});
    // CUPS takes the queue without the instance ("queue/instance").
    const QByteArray warteschlange = device.printerName().section(QLatin1Char('/'), 0, 0).toLocal8Bit();
    return cupsPrintFile2(CUPS_HTTP_DEFAULT, warteschlange.constData(),
                          datei.toLocal8Bit().constData(), device.docName().toLocal8Bit().constData(),
                          int(cups.size()), cups.data());
  }

  std::map<const QPrinter*, QString> spool_;
};

CupsCatalog cupsCatalog;
PrinterCatalog* catalog = &cupsCatalog;

struct Current {
  bool chosen = false;  // name holds the printer of this run
  QString name;
  std::unique_ptr<Printer> printer;
};
Current& current() {
  static Current c;
  return c;
}

QStringList lines(const QString& text) { return text.split(QStringLiteral("\r\n")); }

}  // namespace

void setPrinterCatalog(PrinterCatalog* c) {
  catalog = c ? c : &cupsCatalog;
  resetCurrentPrinter();
}
PrinterCatalog& printerCatalog() { return *catalog; }

// ---------------------------------------------------------------------------------------

Printer::Printer(QString name, std::unique_ptr<QPrinter> device)
    : name_(std::move(name)), device_(std::move(device)) {
  if (!device_) druckerfehler(name_);
  device_->setFullPage(false);
}

Printer::~Printer() { abortDoc(); }

void Printer::setPaperSize(QPageSize::PageSizeId size) { device_->setPageSize(QPageSize(size)); }

void Printer::setOrientation(QPageLayout::Orientation orientation) {
  device_->setPageOrientation(orientation);
}
QPageLayout::Orientation Printer::orientation() const {
  return device_->pageLayout().orientation();
}

void Printer::setPrintQuality(int quality) {
  if (quality < -4 || quality > -1) throw RuntimeError(380);
  // Devices are opened at their high resolution already: a valid value changes nothing.
}

double Printer::scaleWidth() const { return device_->pageRect(QPrinter::Millimeter).width() / 10; }
double Printer::scaleHeight() const {
  return device_->pageRect(QPrinter::Millimeter).height() / 10;
}

double Printer::toDevice(double cm) const { return cm / 2.54 * device_->resolution(); }
double Printer::fromDevice(double px) const { return px * 2.54 / device_->resolution(); }

double Printer::textWidth(const QString& text) const {
  const QFontMetricsF fm(font, device_.get());
  double w = 0;
  for (const QString& line : lines(text)) w = std::max(w, fm.horizontalAdvance(line));
  return fromDevice(w);
}

double Printer::textHeight(const QString& text) const {
  const QFontMetricsF fm(font, device_.get());
  return fromDevice(fm.lineSpacing() * lines(text).size());
}

QStringList Printer::fitLines(const QString& text, double width) const {
  const QFontMetricsF fm(font, device_.get());
  const double grenze = toDevice(width);
  auto passt = [&](QStringView s) { return fm.horizontalAdvance(s.toString()) <= grenze; };
  auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
  QStringList aus;
  for (const QString& zeile : lines(text)) {
    QStringView rest(zeile);
    const qsizetype erste = aus.size();
    while (!passt(rest)) {
      // The longest start that fits; at least one character, so that the text goes on.
      qsizetype lo = 1, hi = rest.size() - 1;
      while (lo < hi) {
        const qsizetype mitte = (lo + hi + 1) / 2;
        if (passt(rest.left(mitte)))
          lo = mitte;
        else
          hi = mitte - 1;
      }
      qsizetype n = lo;
      if (n > 1 && n < rest.size() && rest.at(n - 1).isHighSurrogate()) --n;
      qsizetype bruch = n;  // a blank right behind the start that fits breaks there too
      while (bruch > 0 && !blank(rest.at(bruch))) --bruch;
      qsizetype ende = bruch, weiter = bruch;
      if (bruch > 0) {
        while (ende > 0 && blank(rest.at(ende - 1))) --ende;
        while (weiter < rest.size() && blank(rest.at(weiter))) ++weiter;
      }
      if (ende == 0) ende = weiter = n;  // no blank after text: break inside the word
      aus << rest.left(ende).toString();
      rest = rest.mid(weiter);
    }
    // Blanks behind the last break make no line of their own.
    if (!rest.isEmpty() || aus.size() == erste) aus << rest.toString();
  }
  return aus;
}

QPainter* Printer::page() {
  if (failed_) return nullptr;
  if (painter_) return painter_.get();
  printerCatalog().startDocument(*device_);
  auto painter = std::make_unique<QPainter>();
  if (!painter->begin(device_.get())) {
    failed_ = true;
    printerCatalog().finishDocument(*device_, false);
    druckerfehler(name_);
  }
  painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                          QPainter::SmoothPixmapTransform);
  painter_ = std::move(painter);
  return painter_.get();
}

void Printer::print(const QString& text, bool lineFeed) {
  QPainter* p = page();
  if (!p) return;
  p->setFont(font);
  p->setPen(foreColor);
  const QFontMetricsF fm(font, device_.get());
  const QStringList teile = lines(text);
  for (qsizetype i = 0; i < teile.size(); ++i) {
    const QString& line = teile[i];
    if (!line.isEmpty())
      p->drawText(QPointF(toDevice(currentX), toDevice(currentY) + fm.ascent()), line);
    if (i + 1 < teile.size() || lineFeed) {
      currentX = 0;
      currentY += fromDevice(fm.lineSpacing());
    } else {
      currentX += fromDevice(fm.horizontalAdvance(line));
    }
  }
}

void Printer::paintPicture(const QImage& picture, double x, double y, double width, double height) {
  QPainter* p = page();
  if (!p) return;
  p->drawImage(QRectF(toDevice(x), toDevice(y), toDevice(width), toDevice(height)), picture);
}

void Printer::newPage() {
  QPainter* p = page();
  currentX = 0;
  currentY = 0;
  if (p && !device_->newPage()) druckerfehler(name_);
}

void Printer::endDoc() {
  currentX = 0;
  currentY = 0;
  if (failed_) {
    failed_ = false;  // already reported when the document would not start
    return;
  }
  if (!painter_) return;
  bool ok = painter_->end();
  painter_.reset();
  ok = ok && device_->printerState() != QPrinter::Error;
  if (!printerCatalog().finishDocument(*device_, ok) || !ok) druckerfehler(name_);
}

void Printer::abortDoc() {
  currentX = 0;
  currentY = 0;
  failed_ = false;
  if (!painter_) return;
  device_->abort();
  painter_->end();
  painter_.reset();
  printerCatalog().finishDocument(*device_, false);
}

// ---------------------------------------------------------------------------------------

QString currentPrinterName() {
  Current& c = current();
  if (!c.chosen) {
    c.name = catalog->defaultPrinter();
    if (c.name.isEmpty() || !catalog->printers().contains(c.name)) {
      const QStringList alle = catalog->printers();
      c.name = alle.isEmpty() ? QString() : alle.first();
    }
    c.chosen = !c.name.isEmpty();
  }
  return c.name;
}

void setCurrentPrinter(const QString& name) {
  Current& c = current();
  c.chosen = true;
  if (name == c.name) return;
  c.name = name;
  c.printer.reset();
}

Printer& printer() {
  Current& c = current();
  const QString name = currentPrinterName();
  if (name.isEmpty()) druckerfehler();
  if (!c.printer || c.printer->name() != name)
    c.printer = std::make_unique<Printer>(name, catalog->open(name));
  return *c.printer;
}

void resetCurrentPrinter() {
  Current& c = current();
  c.printer.reset();
  c.name.clear();
  c.chosen = false;
}

}  // namespace platform
