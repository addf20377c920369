/*
 * The print dialog, one at a time, built and filled on first use and torn down through entladen.
 * Form_Load asks the printer catalog for printers, selects the current one, shows its port and
 * offers the notes only when a notes file exists. OK stores the main window's active field, runs
 * the chosen printout through frmprintfenster and unloads the dialog; cancel, Escape and closing
 * the window unload it too. Each step runs under schritt with a label naming its routine.
 */
#include "printing/frmprtdlg.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "findings/patientendaten.h"
#include "mainwindow/form/frmHaupt.h"
#include "platform/dialog_runner.h"
#include "platform/messagebox.h"
#include "platform/printers.h"
#include "printing/frmprintfenster.h"
#include "support/ShowErrMsg.h"
#include "support/helpers.h"

namespace {

// The loaded dialog, or nullptr while none is loaded; instanz sets it, entladen clears it.
frmprtdlg* instanz_ = nullptr;

// For was "Sub GetPort" this gives "Error in frmprtdlg: Sub GetPort".
QString label(const char* was) {
  return QStringLiteral("Error in frmprtdlg: ") + QLatin1String(was);
}

// A printer throwing out sheets, 148 x 126 pixels.
QPixmap druckerbild() {
  // The size matches the fixed size of imgmax, and the transparent fill lets the dialog's
  // background show around the drawing.
  QPixmap bild(148, 126);
  bild.fill(Qt::transparent);
  QPainter p(&bild);
  p.setRenderHint(QPainter::Antialiasing);
  const QPen linie(QColor(40, 40, 40), 2);
  p.setPen(linie);
  // Sheets in flight.
  for (const auto& [x, y, winkel] : {std::tuple{96.0, 8.0, 20.0}, std::tuple{112.0, 34.0, -12.0}}) {
    // Each sheet gets its own translate and rotate; save and restore keep them, and the thinner
    // pen, from reaching the next sheet or the body.
    p.save();
    p.translate(x, y);
    p.rotate(winkel);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(0, 0, 26, 32));
    p.setPen(QPen(QColor(120, 120, 120), 1));
    for (int i = 0; i < 4; ++i) p.drawLine(QPointF(5, 7 + 6 * i), QPointF(21, 7 + 6 * i));
    p.restore();
  }
  // Body with paper tray and output slot.
  p.setBrush(QColor(205, 212, 222));
  p.drawRoundedRect(QRectF(8, 58, 104, 46), 8, 8);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(26, 40, 68, 18));
  p.setBrush(QColor(150, 160, 175));
  p.drawRect(QRectF(22, 94, 76, 24));
  p.setBrush(QColor(90, 180, 90));
  p.drawEllipse(QPointF(98, 72), 4, 4);
  // The sheet coming out, with motion lines.
  p.setBrush(Qt::white);
  p.drawRect(QRectF(30, 100, 60, 22));
  p.setPen(QPen(QColor(40, 40, 40), 1.5));
  for (int i = 0; i < 3; ++i) p.drawLine(QPointF(118, 70 + 8 * i), QPointF(138, 66 + 8 * i));
  return bild;
}

}  // namespace

// Built without a parent, so it is a window of its own.
frmprtdlg::frmprtdlg() : QDialog(nullptr) {
  setObjectName(QStringLiteral("frmprtdlg"));
  setWindowTitle(QStringLiteral("Drucken des CMD-Befundes"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  auto* drucker = new QGroupBox(QStringLiteral("Drucker"), this);
  Label1[1] = new QLabel(QStringLiteral("Name:"), drucker);
  Label1[2] = new QLabel(QStringLiteral("Status:"), drucker);
  Label1[3] = new QLabel(QStringLiteral("Wo?"), drucker);
  // The object names carry the array index, from 1 to 3.
  for (int i = 1; i <= 3; ++i) Label1[i]->setObjectName(QStringLiteral("Label1(%1)").arg(i));
  cbxprinters = new QComboBox(drucker);
  cbxprinters->setObjectName(QStringLiteral("cbxprinters"));
  cbxprinters->setMinimumWidth(260);
  lblStatus = new QLabel(QStringLiteral("Standard Drucker"), drucker);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  lblPort = new QLabel(QStringLiteral("LPT1:"), drucker);
  lblPort->setObjectName(QStringLiteral("lblPort"));
  lblPort->setTextInteractionFlags(Qt::TextSelectableByMouse);
  cmdPropert = new QPushButton(QStringLiteral("Eigenschaften"), drucker);
  cmdPropert->setObjectName(QStringLiteral("cmdPropert"));
  // Enter then goes to OK, the default button, rather than to whichever button has the focus.
  cmdPropert->setAutoDefault(false);
  auto* raster = new QGridLayout(drucker);
  raster->addWidget(Label1[1], 0, 0);
  raster->addWidget(cbxprinters, 0, 1);
  raster->addWidget(cmdPropert, 0, 2);
  raster->addWidget(Label1[2], 1, 0);
  raster->addWidget(lblStatus, 1, 1, 1, 2);
  raster->addWidget(Label1[3], 2, 0);
  raster->addWidget(lblPort, 2, 1, 1, 2);
  raster->setColumnStretch(1, 1);

  frawas = new QGroupBox(QStringLiteral("Was ?"), this);
  frawas->setObjectName(QStringLiteral("frawas"));
  const char* was[] = {"CMD- Kurzbefund", "Notizen", "Therapieplan"};
  auto* wasLayout = new QVBoxLayout(frawas);
  for (int i = 0; i < 3; ++i) {
    optwas[i] = new QRadioButton(QString::fromUtf8(was[i]), frawas);
    optwas[i]->setObjectName(QStringLiteral("optwas(%1)").arg(i));
    wasLayout->addWidget(optwas[i]);
  }
  optwas[0]->setChecked(true);
  optwas[2]->setEnabled(false);  // never offered

  frawahl = new QGroupBox(QStringLiteral("Wie ?"), this);
  frawahl->setObjectName(QStringLiteral("frawahl"));
  optqal[0] = new QRadioButton(QStringLiteral("Auf Befundvordruck"), frawahl);
  optqal[1] = new QRadioButton(QStringLiteral("Kontrollausdruck"), frawahl);
  auto* wieLayout = new QVBoxLayout(frawahl);
  for (int i = 0; i < 2; ++i) {
    optqal[i]->setObjectName(QStringLiteral("optqal(%1)").arg(i));
    wieLayout->addWidget(optqal[i]);
  }
  optqal[1]->setChecked(true);
  frawahl->setEnabled(false);  // never offered

  imgmax = new QLabel(this);
  imgmax->setObjectName(QStringLiteral("imgmax"));
  imgmax->setPixmap(druckerbild());
  imgmax->setFixedSize(148, 126);

  cmdOK = new QPushButton(QStringLiteral("&OK"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  cmdCANCEL = new QPushButton(QStringLiteral("Abbruch"), this);
  cmdCANCEL->setObjectName(QStringLiteral("cmdCANCEL"));
  cmdCANCEL->setAutoDefault(false);

  auto* mitte = new QHBoxLayout;
  mitte->addWidget(frawas, 1);
  mitte->addWidget(frawahl, 1);
  mitte->addWidget(imgmax, 0, Qt::AlignCenter);
  auto* knoepfe = new QHBoxLayout;
  knoepfe->addStretch(1);
  knoepfe->addWidget(cmdOK);
  knoepfe->addWidget(cmdCANCEL);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(drucker);
  layout->addLayout(mitte);
  layout->addLayout(knoepfe);

  // activated comes only from a choice in the box, so selecting an entry from code in
  // setze_druckertext does not run cbxPrinters_Click.
  connect(cbxprinters, &QComboBox::activated, this, [this] { cbxPrinters_Click(); });
  connect(cmdPropert, &QPushButton::clicked, this, [this] { cmdPropert_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCANCEL, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

// Form_Load runs once, on creation. With no printer it sets abgebrochen_ and entladen clears
// instanz_, so callers get nullptr and must check for it.
frmprtdlg* frmprtdlg::instanz() {
  if (!instanz_) {
    instanz_ = new frmprtdlg;
    instanz_->Form_Load();
    if (instanz_->abgebrochen_) entladen();
  }
  return instanz_;
}

frmprtdlg* frmprtdlg::geladen() { return instanz_; }

// Clearing instanz_ first means that a closeEvent arriving from here finds itself no longer the
// loaded dialog and does not run cancel again. deleteLater waits until control is back in the
// event loop, because the buttons that call this are still running.
void frmprtdlg::entladen() {
  frmprtdlg* d = instanz_;
  if (!d) return;
  instanz_ = nullptr;
  d->QDialog::done(QDialog::Rejected);
  // Called from its own buttons while its modal run is on the stack.
  d->deleteLater();
}

// Escape unloads the dialog through cancel instead of only hiding it.
void frmprtdlg::reject() { cmdCancel_Click(); }

// Cancel runs only for the dialog that is still loaded, so one that entladen has already let go is
// not unloaded a second time.
void frmprtdlg::closeEvent(QCloseEvent* event) {
  event->accept();
  if (instanz_ == this) cmdCancel_Click();
}

// The match is exact and case-sensitive. A name missing from the box gives index -1, which leaves
// nothing selected, while druckertext_ keeps the name anyway.
void frmprtdlg::setze_druckertext(const QString& text) {
  druckertext_ = text;
  cbxprinters->setCurrentIndex(
      cbxprinters->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive));
}

// Returns the empty text when the step does not set the name.
QString frmprtdlg::GetCurrPrinter() {
  QString name;
  schritt(label("Function GetCurrPrinter"),
          [&] { name = platform::printerCatalog().defaultPrinter(); });
  return name;
}

// The port of the entry shown in the box, which need not be the default printer.
QString frmprtdlg::GetPrinterPort() {
  QString port;
  schritt(label("Function GetPrinterPort"),
          [&] { port = platform::printerCatalog().port(cbxprinters->currentText()); });
  return port;
}

// On the first call from Form_Load the box is still empty, so nothing gets selected; druckertext_
// keeps the default's name for ListPrinters.
void frmprtdlg::GetPrinter() {
  schritt(label("Sub GetPrinter"), [&] { setze_druckertext(GetCurrPrinter()); });
}

void frmprtdlg::GetPort() {
  schritt(label("Sub GetPort"), [&] { lblPort->setText(GetPrinterPort()); });
}

// standarddrucker takes the name that is current once the list is made; cbxPrinters_Click compares
// the box against it for the status text.
void frmprtdlg::ListPrinters() {
  const QString l = label("Sub ListPrinters");
  schritt(l, [&] {
    const QStringList installiert = platform::printerCatalog().printers();
    // A printer chosen earlier and removed since is not used: the default is current again.
    if (!installiert.contains(platform::currentPrinterName())) platform::resetCurrentPrinter();
    const QString aktuell = platform::currentPrinterName();
    for (const QString& name : installiert) {
      cbxprinters->addItem(name);
      // When the current printer is listed, its name replaces the default's name that GetPrinter
      // stored.
      if (name == aktuell) druckertext_ = name;
    }
    // Adding to an empty box selects its first entry; the text stays as set.
    setze_druckertext(druckertext_);
  });
  schritt(l, [&] { standarddrucker = platform::currentPrinterName(); });
}

// The order matters. GetPrinter sets druckertext_ before ListPrinters fills the box and selects
// it, and GetPort then reads the selected entry.
void frmprtdlg::Form_Load() {
  const QString l = label("Sub Form_Load");
  bool ohne_drucker = false;
  // If this step fails, ohne_drucker stays false and loading goes on.
  schritt(l, [&] { ohne_drucker = platform::printerCatalog().printers().size() < 1; });
  if (ohne_drucker) {
    platform::msgBox(QStringLiteral("Achtung! Es ist anscheinend kein Standard- Drucker "
                                    "installiert. Deshalb wird der Druckdialog geschlossen. "
                                    "Bitte installieren Sie erst den entsprechenden "
                                    "Druckertreiber."),
                     platform::MsgButtons::OK, platform::MsgIcon::Critical,
                     QStringLiteral("Schwerwiegender Fehler"));
    // instanz reads this flag and unloads the dialog.
    abgebrochen_ = true;
    return;
  }
  GetPrinter();
  ListPrinters();
  GetPort();
  QString datei;
  schritt(l, [&] { datei = notizdatei(); });
  // Checking for the empty path first means dateivorhanden is never asked about an empty name.
  schritt(l, [&] { optwas[1]->setEnabled(!datei.isEmpty() && dateivorhanden(datei)); });
}

// The box's text becomes the current printer only when it exactly matches an installed name.
void frmprtdlg::cbxPrinters_Click() {
  const QString l = label("Sub cbxPrinters_Click");
  schritt(l, [&] {
    const QString text = cbxprinters->currentText();
    for (const QString& name : platform::printerCatalog().printers()) {
      if (name == text) {
        platform::setCurrentPrinter(name);
        break;
      }
    }
  });
  schritt(l, [&] {
    // For example, choosing the printer named in standarddrucker shows "Standarddrucker; Bereit",
    // and any other shows "Bereit".
    lblStatus->setText(cbxprinters->currentText() == standarddrucker
                           ? QStringLiteral("Standarddrucker; Bereit")
                           : QStringLiteral("Bereit"));
  });
  schritt(l, [&] { GetPort(); });
}

// The properties sheet belongs to the current printer's device and is parented to this dialog.
void frmprtdlg::cmdPropert_Click() {
  schritt(label("Sub cmdPropert_Click"), [&] {
    platform::Printer* drucker = nullptr;
    try {
      drucker = &platform::printer();
    } catch (const platform::RuntimeError&) {
      return;  // a printer that cannot be opened shows nothing
    }
    platform::printerCatalog().showProperties(drucker->device(), this);
  });
}

void frmprtdlg::cmdOK_Click() {
  const QString l = label("Sub cmdOK_Click");
  // The dialog holds the focus, so the field typed into last has not been left: it is
  // stored before anything is read from the window. A refused date prints nothing; the
  // dialog stays open for the corrected date.
  bool angenommen = true;
  schritt(l, [&] {
    if (fhauptform) angenommen = fhauptform->schreibe_aktives_feld_zurueck();
  });
  // Returning here leaves the dialog loaded and nothing printed.
  if (!angenommen) return;
  schritt(l, [&] {
    // The two options are radio buttons in one group, so at most one printout runs.
    if (optwas[0]->isChecked()) frmprintfenster::instanz().Drucke();
  });
  schritt(l, [&] {
    if (optwas[1]->isChecked()) frmprintfenster::instanz().drucke_notizen();
  });
  // The dialog is unloaded after the printout, whichever one ran.
  schritt(l, [] { entladen(); });
}

void frmprtdlg::cmdCancel_Click() {
  schritt(label("Sub cmdCancel_Click"), [] { entladen(); });
}

// A dialog that is already loaded is raised and activated instead of making a second one.
void zeige_druckdialog(bool modal) {
  if (frmprtdlg* offen = frmprtdlg::geladen()) {
    offen->raise();
    offen->activateWindow();
    return;
  }
  frmprtdlg* dialog = frmprtdlg::instanz();
  if (!dialog) return;  // no printer: the dialog closed while loading
  // runModal handles the modal case; show returns at once and leaves the dialog open.
  if (modal)
    platform::runModal(*dialog);
  else
    dialog->show();
}

// Always shows the dialog modally.
void DruckGDI() { zeige_druckdialog(true); }
