#include "platform/printers.h"

#include <cups/cups.h>

#include <QDir>
#include <QFontMetricsF>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <algorithm>
#include <map>

#include "platform/dialog_runner.h"
#include "platform/runtime_error.h"

namespace platform {

const QString kNotString = QStringLiteral("--Not String--");

namespace {

[[noreturn]] void druckerfehler() { throw RuntimeError(482, QStringLiteral("Printer error")); }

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
    if (info.isNull()) druckerfehler();
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
  }

  bool showProperties(QPrinter& device, QWidget* owner) override {
    if (QPrinterInfo::printerInfo(device.printerName()).isNull()) return false;
    QPageSetupDialog dialog(&device, owner);
    runModal(dialog);
    return true;
  }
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
  if (!device_) druckerfehler();
  device_->setFullPage(false);
}

Printer::~Printer() { abortDoc(); }

void Printer::setPaperSize(QPageSize::PageSizeId size) { device_->setPageSize(QPageSize(size)); }
QPageSize::PageSizeId Printer::paperSize() const { return device_->pageLayout().pageSize().id(); }

void Printer::setOrientation(QPageLayout::Orientation orientation) {
  device_->setPageOrientation(orientation);
}
QPageLayout::Orientation Printer::orientation() const {
  return device_->pageLayout().orientation();
}

void Printer::setPrintQuality(int quality) {
  if (quality < -4 || quality > -1) throw RuntimeError(380);
  // Devices are opened at their high resolution already; the value is kept for readers.
  quality_ = quality;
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

QPainter* Printer::page() {
  if (failed_) return nullptr;
  if (painter_) return painter_.get();
  printerCatalog().startDocument(*device_);
  auto painter = std::make_unique<QPainter>();
  if (!painter->begin(device_.get())) {
    failed_ = true;
    druckerfehler();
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
  if (p && !device_->newPage()) druckerfehler();
}

void Printer::endDoc() {
  currentX = 0;
  currentY = 0;
  if (failed_) {
    failed_ = false;  // already reported when the document would not start
    return;
  }
  if (!painter_) return;
  const bool ok = painter_->end();
  painter_.reset();
  if (!ok || device_->printerState() == QPrinter::Error) druckerfehler();
}

void Printer::abortDoc() {
  currentX = 0;
  currentY = 0;
  failed_ = false;
  if (!painter_) return;
  device_->abort();
  painter_->end();
  painter_.reset();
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

// ---------------------------------------------------------------------------------------

namespace {
std::map<const QPrinter*, QString>& pdfNames() {
  static std::map<const QPrinter*, QString> m;
  return m;
}
}  // namespace

PdfPrinterCatalog::PdfPrinterCatalog(QString folder) : folder_(std::move(folder)) {
  setPrinterCatalog(this);
}

PdfPrinterCatalog::~PdfPrinterCatalog() {
  setPrinterCatalog(nullptr);  // drops the current printer's device before the names
  pdfNames().clear();
}

const PdfPrinterCatalog::Entry* PdfPrinterCatalog::find(const QString& printer) const {
  for (const Entry& e : entries)
    if (e.name == printer) return &e;
  return nullptr;
}

QStringList PdfPrinterCatalog::printers() const {
  QStringList names;
  for (const Entry& e : entries) names << e.name;
  return names;
}

QString PdfPrinterCatalog::port(const QString& printer) const {
  const Entry* e = find(printer);
  if (!e) return QStringLiteral("");
  return e->port.isNull() ? kNotString : e->port;
}

std::unique_ptr<QPrinter> PdfPrinterCatalog::open(const QString& printer) {
  const Entry* e = find(printer);
  if (!e) druckerfehler();
  auto device = std::make_unique<QPrinter>(QPrinter::HighResolution);
  device->setOutputFormat(QPrinter::PdfFormat);
  device->setPageSize(QPageSize(e->paper));
  device->setPageMargins(QMarginsF(e->marginMm, e->marginMm, e->marginMm, e->marginMm),
                         QPageLayout::Millimeter);
  pdfNames()[device.get()] = printer;
  return device;
}

void PdfPrinterCatalog::startDocument(QPrinter& device) {
  const QString name = pdfNames()[&device];
  const Entry* e = find(name);
  QString file = name;
  file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
  file += QStringLiteral("-%1.pdf").arg(documents.size() + 1);
  // A folder that does not exist: the document cannot start.
  const QString folder = (e && e->fails) ? folder_ + QStringLiteral("/nicht-da") : folder_;
  documents << QDir(folder).filePath(file);
  device.setOutputFileName(documents.last());
}

bool PdfPrinterCatalog::showProperties(QPrinter& device, QWidget*) {
  const Entry* e = find(pdfNames()[&device]);
  if (!e || e->fails) return false;
  properties << e->name;
  if (pageSetup) pageSetup(device);
  return true;
}

}  // namespace platform
