/*
 * Shows the password dialog that guards the complete deletion of the current record set.
 * zeige_loeschdialog() takes the instance, which is created on first use, records the current
 * set's key through merke_satz() and shows the dialog modeless. cmdOK_Click() compares the typed
 * text with the password from the settings store. It then checks that the recorded set is still
 * current and that the database may be written, deletes the set and refreshes the main window.
 * Every outcome except a wrong password unloads the dialog through entladen(). Each step runs
 * through schritt under the handler's label.
 */
#include "mainwindow/frmLogin.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>

#include "datastore/DB_Interface.h"
#include "datastore/sperrmeldung.h"
#include "findings/befund.h"
#include "findings/patientendaten.h"
#include "findings/patientenliste.h"
#include "mainwindow/form/frmHaupt.h"
#include "platform/app.h"
#include "platform/messagebox.h"
#include "platform/settings.h"
#include "support/ShowErrMsg.h"

const QString loeschkennwort_schluessel = QStringLiteral("loeschkennwort");

namespace {

// A QPointer turns null by itself when the dialog is destroyed, for example together with the main
// window that owns it.
QPointer<frmLogin> instanz_;

const QString kForm = QStringLiteral("Error in frmLogin: Sub ");

// Answers only the password-character hint; every other hint goes to the base style.
class SternStil : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* antwort) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return '*';
    return QProxyStyle::styleHint(hint, option, widget, antwort);
  }
};

// Read at each try so that a changed setting counts at once; never logged or shown.
bool kennwort_passt(const QString& eingabe) {
  // The fallback applies while the key is absent from the store.
  const QString kennwort =
      platform::getSetting(platform::appTitle(), QStringLiteral("Settings"),
                           loeschkennwort_schluessel, QStringLiteral("Kolbex"));
  return eingabe == kennwort;
}

}  // namespace

frmLogin::frmLogin(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmLogin"));
  setWindowTitle(QStringLiteral("Bitte Kennwort eingeben (s. Handbuch)"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // Closing only hides the dialog; freeing it is left to entladen().
  setAttribute(Qt::WA_DeleteOnClose, false);

  lblLabels = new QLabel(QStringLiteral("&Kennwort:"), this);
  lblLabels->setObjectName(QStringLiteral("lblLabels"));
  txtPassword = new QLineEdit(this);
  txtPassword->setObjectName(QStringLiteral("txtPassword"));
  txtPassword->setEchoMode(QLineEdit::Password);
  // The box shows "*" for each character, whatever the style's own mask is.
  auto* stil = new SternStil;
  // Parented to the box, so the style is deleted with it.
  stil->setParent(txtPassword);
  txtPassword->setStyle(stil);
  // Asks input methods not to predict or remember what is typed.
  txtPassword->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData |
                                   Qt::ImhNoPredictiveText);
  // The buddy makes Alt+K move the focus into the box.
  lblLabels->setBuddy(txtPassword);

  cmdOK = new QPushButton(QStringLiteral("&OK"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  // Enter in the password box clicks OK.
  cmdOK->setDefault(true);
  cmdCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(16, 16, 16, 14);
  layout->setHorizontalSpacing(10);
  layout->setVerticalSpacing(14);
  layout->addWidget(lblLabels, 0, 0);
  layout->addWidget(txtPassword, 0, 1);
  auto* knoepfe = new QHBoxLayout;
  knoepfe->addStretch(1);
  knoepfe->addWidget(cmdOK);
  knoepfe->addWidget(cmdCancel);
  layout->addLayout(knoepfe, 1, 0, 1, 2);
  layout->setColumnStretch(1, 1);
  setMinimumWidth(380);

  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCANCEL_Click(); });
}

frmLogin& frmLogin::instanz() {
  // fhauptform may still be null; the dialog then has no owner.
  if (!instanz_) instanz_ = new frmLogin(fhauptform);
  return *instanz_;
}

frmLogin* frmLogin::geladen() { return instanz_; }

void frmLogin::entladen() {
  frmLogin* f = instanz_;
  if (!f) return;
  instanz_ = nullptr;
  f->hide();
  f->deleteLater();
}

void frmLogin::cmdOK_Click() {
  const QString label = kForm + QStringLiteral("cmdOK_Click");
  bool passt = false;
  // If this step fails, passt stays false and the input is treated as a wrong password.
  schritt(label, [&] { passt = kennwort_passt(txtPassword->text()); });
  if (!passt) {
    schritt(label, [] {
      platform::msgBox(QStringLiteral("Ungültiges Kennwort. Bitte versuchen Sie es noch einmal!"),
                       platform::MsgButtons::OK, platform::MsgIcon::None,
                       QStringLiteral("Anmeldung"));
    });
    schritt(label, [this] {
      // Home, then Shift+End: the next typing replaces the wrong password.
      txtPassword->setFocus(Qt::OtherFocusReason);
      txtPassword->home(false);
      txtPassword->end(true);
    });
    // The dialog stays open and the recorded set is kept for the next try.
    return;
  }
  // The window stays usable while the dialog is open: another patient may be current now.
  bool derselbe = false;
  // An empty satz_, left when merke_satz's step failed, counts as another patient, so nothing is
  // deleted.
  schritt(label, [&] { derselbe = satz_ && *satz_ == satzkennung(); });
  if (!derselbe) {
    schritt(label, [] {
      platform::msgBox(QStringLiteral("Inzwischen wurde ein anderer Patient gewählt. Es wurde "
                                      "nichts gelöscht."),
                       platform::MsgButtons::OK, platform::MsgIcon::Exclamation,
                       platform::appTitle());
    });
    schritt(label, [] { entladen(); });
    return;
  }
  bool gesperrt = false;
  // When writing is not allowed, the lock message is shown and no deletion is tried.
  schritt(label, [&] { gesperrt = !datenbank().darf_schreiben(); });
  if (gesperrt) {
    schritt(label, [] { zeige_sperrmeldung(platform::appTitle()); });
    schritt(label, [] { entladen(); });
    return;
  }
  bool geloescht = false;
  schritt(label, [&] { geloescht = datenbank().loesche_aktuellen_satz_vollstaendig(); });
  if (geloescht) {
    // The window still shows the deleted patient; leaving one of its fields would write the
    // patient back into the freed set. Show the freed set instead.
    schritt(label, [] { fuelle_patientendaten(); });
    schritt(label, [] { fuelle_befund(); });
  } else {
    schritt(label, [] {
      platform::msgBox(QStringLiteral("Der Datensatz konnte nicht gelöscht werden."),
                       platform::MsgButtons::OK, platform::MsgIcon::Exclamation,
                       platform::appTitle());
    });
  }
  // Refilled after either outcome.
  schritt(label, [] { fuelle_patientenbox(); });
  schritt(label, [] { entladen(); });
}

void frmLogin::merke_satz() {
  // Reset first, so a failing satzkennung() leaves the key empty rather than the previous set's
  // key; cmdOK_Click() then refuses to delete.
  satz_.reset();
  schritt(kForm + QStringLiteral("merke_satz"), [this] { satz_ = satzkennung(); });
}

void frmLogin::cmdCANCEL_Click() {
  schritt(kForm + QStringLiteral("cmdCANCEL_Click"), [] { entladen(); });
}

// Escape and the close box take the same path as "Abbrechen", so the instance is freed.
void frmLogin::reject() { cmdCANCEL_Click(); }

void zeige_loeschdialog() {
  frmLogin& f = frmLogin::instanz();
  // Called on every show, so reopening an open dialog records the set that is current at that
  // moment.
  f.merke_satz();
  f.show();
  f.raise();
  f.activateWindow();
  f.txtPassword->setFocus(Qt::OtherFocusReason);
}
