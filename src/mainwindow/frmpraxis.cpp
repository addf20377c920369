/*
 * Keeps the four practice-address lines in the settings store and lets the user edit them. Two
 * free functions read and write the lines one key at a time, each inside its own error-reporting
 * step. The dialog fills its boxes from those settings only when it is created, and writes them
 * back on "OK". One instance lives in instanz_: instanz() creates it on first use, and entladen()
 * drops it. The buttons and reject() only hide the dialog.
 */
#include "mainwindow/frmpraxis.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "mainwindow/form/frmHaupt.h"
#include "platform/app.h"
#include "platform/settings.h"
#include "support/ShowErrMsg.h"

namespace {

// QPointer turns null by itself once the dialog is destroyed, so instanz() then builds and loads a
// new one.
QPointer<frmpraxis> instanz_;

const QString kForm = QStringLiteral("Error in frmpraxis: Sub ");
const QString kSektion = QStringLiteral("Settings");

// Keys are numbered from 1: k = 1 gives "praxis1", so callers pass k + 1 for array index k.
QString schluessel(int k) { return QStringLiteral("praxis%1").arg(k); }

}  // namespace

void suche_praxisadresse(QString& zeile1, QString& zeile2, QString& zeile3, QString& zeile4) {
  const QString label = QStringLiteral("Module1: Sub suche_praxisadresse");
  QString* zeilen[] = {&zeile1, &zeile2, &zeile3, &zeile4};
  for (int k = 0; k < 4; ++k) {
    // Each line is its own step, so a failure on one line still lets the remaining lines be read.
    schritt(label, [&] {
      *zeilen[k] = platform::getSetting(platform::appTitle(), kSektion, schluessel(k + 1),
                                        QLatin1String(""));
    });
  }
}

void schreibe_praxisadresse(const QString& zeile1, const QString& zeile2, const QString& zeile3,
                            const QString& zeile4) {
  const QString label = QStringLiteral("Module1: Sub schreibe_praxisadresse");
  const QString* zeilen[] = {&zeile1, &zeile2, &zeile3, &zeile4};
  for (int k = 0; k < 4; ++k) {
    // Each key is saved in its own step, so a failed write does not stop the later lines.
    schritt(label, [&] {
      platform::saveSetting(platform::appTitle(), kSektion, schluessel(k + 1), *zeilen[k]);
    });
  }
}

frmpraxis::frmpraxis(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmpraxis"));
  setWindowTitle(QStringLiteral("Praxisadresse"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  static const char* const kRahmen[] = {"Erste Zeile Praxisadresse", "Zweite Zeile Praxisadresse",
                                        "Dritte Zeile Praxisadresse", "Vierte Zeile Praxisadresse"};
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 14);
  layout->setSpacing(8);
  for (int k = 0; k < 4; ++k) {
    fraprzeile[k] = new QGroupBox(QString::fromUtf8(kRahmen[k]), this);
    fraprzeile[k]->setObjectName(QStringLiteral("fraprzeile_%1").arg(k));
    txt_pra[k] = new QLineEdit(fraprzeile[k]);
    txt_pra[k]->setObjectName(QStringLiteral("txt_pra_%1").arg(k));
    auto* rahmen = new QVBoxLayout(fraprzeile[k]);
    rahmen->setContentsMargins(10, 6, 10, 8);
    rahmen->addWidget(txt_pra[k]);
    layout->addWidget(fraprzeile[k]);
  }

  cmdPrOK = new QPushButton(QStringLiteral("OK"), this);
  cmdPrOK->setObjectName(QStringLiteral("cmdPrOK"));
  cmdPrCANCEL = new QPushButton(QStringLiteral("Abbruch"), this);
  cmdPrCANCEL->setObjectName(QStringLiteral("cmdPrCANCEL"));
  cmdPrOK->setDefault(true);
  auto* knoepfe = new QHBoxLayout;
  knoepfe->addStretch(1);
  knoepfe->addWidget(cmdPrOK);
  knoepfe->addWidget(cmdPrCANCEL);
  layout->addSpacing(6);
  layout->addLayout(knoepfe);
  setMinimumWidth(420);

  connect(cmdPrOK, &QPushButton::clicked, this, [this] { cmdPrOK_Click(); });
  connect(cmdPrCANCEL, &QPushButton::clicked, this, [this] { cmdPrCANCEL_Click(); });
}

frmpraxis& frmpraxis::instanz() {
  if (!instanz_) {
    instanz_ = new frmpraxis(fhauptform);
    // Form_Load runs only here, once per instance, so a hidden and reshown dialog keeps the typed
    // text instead of rereading the settings.
    instanz_->Form_Load();
  }
  return *instanz_;
}

frmpraxis* frmpraxis::geladen() { return instanz_; }

void frmpraxis::entladen() {
  frmpraxis* f = instanz_;
  if (!f) return;
  // The pointer is cleared before hide and deleteLater, so geladen() returns nullptr at once and
  // instanz() creates a fresh dialog, even before the old one is deleted.
  instanz_ = nullptr;
  f->hide();
  f->deleteLater();
}

void frmpraxis::Form_Load() {
  const QString label = kForm + QStringLiteral("Form_Load");
  schritt(label, [this] {
    QString z[4];
    suche_praxisadresse(z[0], z[1], z[2], z[3]);
    for (int k = 0; k < 4; ++k) txt_pra[k]->setText(z[k]);
  });
  schritt(label, [this] {
    // adjustSize comes first so that width() and height() used for centring are final.
    adjustSize();
    QScreen* s = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    const QRect r = s->geometry();
    // For example, a 1920-wide screen at x 0 and a 420-wide dialog give x = (1920 - 420) / 2 =
    // 750.
    move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
  });
}

void frmpraxis::cmdPrOK_Click() {
  const QString label = kForm + QStringLiteral("cmdPrOK_Click");
  schritt(label, [this] {
    schreibe_praxisadresse(txt_pra[0]->text(), txt_pra[1]->text(), txt_pra[2]->text(),
                           txt_pra[3]->text());
  });
  // Hiding is a separate step, so the dialog still hides when writing the settings reports an
  // error.
  schritt(label, [this] { hide(); });
}

void frmpraxis::cmdPrCANCEL_Click() {
  schritt(kForm + QStringLiteral("cmdPrCANCEL_Click"), [this] { hide(); });
}

void frmpraxis::reject() { cmdPrCANCEL_Click(); }

void zeige_praxisadresse() {
  frmpraxis& f = frmpraxis::instanz();
  // show() rather than a modal run keeps the main window usable; raise and activateWindow bring an
  // already open dialog to the front.
  f.show();
  f.raise();
  f.activateWindow();
}
