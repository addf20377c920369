#pragma once
#include <QDialog>
#include <QString>
#include <cstdint>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// The deletion password lives in the settings store (application: the program's title,
// section "Settings"), under this key; without it the password is "Kolbex".
extern const QString loeschkennwort_schluessel;

// The password dialog in front of the complete deletion of the current record set. Modeless;
// loaded when shown, unloaded after a deletion or on "Abbrechen".
class frmLogin : public QDialog {
  Q_OBJECT
 public:
  // The one instance, created (owned by the main window if there is one) on first use.
  static frmLogin& instanz();
  // The loaded instance, or nullptr.
  static frmLogin* geladen();
  // Hides the dialog and frees it once the event loop regains control.
  static void entladen();

  QLabel* lblLabels;
  QLineEdit* txtPassword;  // shows "*" for every character
  QPushButton* cmdOK;
  QPushButton* cmdCancel;

  // The record set the warnings were confirmed for: the one current now.
  void merke_satz();
  // The right password deletes the remembered record set completely and refills the patient
  // box, as long as that set is still the current one; a wrong one is answered with a message
  // and selected for the next try.
  void cmdOK_Click();
  void cmdCANCEL_Click();

 public slots:
  void reject() override;  // Escape and the close box unload it like "Abbrechen"

 private:
  explicit frmLogin(QWidget* owner);

  // The record set the warnings were confirmed for (satzkennung).
  std::optional<QString> satz_;
};

// Shows the password dialog modeless for the current record set.
void zeige_loeschdialog();
