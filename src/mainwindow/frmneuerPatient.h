#pragma once
#include <QDialog>
#include <QString>
#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The dialog that takes a new patient's data. Shown modally over the main window. "Abbruch"
// and a missing name only hide it, so the next opening shows what was typed; a patient
// created by "OK" unloads it, so the next opening starts from the defaults.
class frmneuerPatient : public QDialog {
  Q_OBJECT
 public:
  // The one instance; the first use after an unload loads it (Form_Load), owned by the main
  // window if there is one.
  static frmneuerPatient& instanz();
  // The loaded instance, or nullptr.
  static frmneuerPatient* geladen();
  // Hides the dialog (ending its modal run); it is freed when the dialog is loaded again.
  static void entladen();

  QLabel* lblnpaufforderung;
  QLineEdit* txt_npvorname;
  QLineEdit* txt_npnachname;
  QLineEdit* txt_titel;
  std::array<QRadioButton*, 2> opt_herrfrau{};  // 0 "Frau", 1 "Herr"
  QLineEdit* txt_strasse;
  QLineEdit* txt_plz;
  QLineEdit* txt_ort;
  QLineEdit* txt_patnr;
  QComboBox* cbo_geb_tag;
  QComboBox* cbo_geb_monat;
  QComboBox* cbo_geb_jahr;
  QComboBox* cbo_unt_tag;
  QComboBox* cbo_unt_monat;
  QComboBox* cbo_unt_jahr;
  QPushButton* cmdNPOK;
  QPushButton* cmdNPCANCEL;

  // Fills the date lists, then centres the dialog on the screen.
  void Form_Load();
  // With a first and a last name: makes a free record set current, puts the values into the
  // main window, writes them, refills the patient box, unloads the dialog and puts the focus
  // into the patient box. Without both names: hides the dialog and says so.
  void cmdNPOK_Click();
  void cmdNPCANCEL_Click();

 public slots:
  void reject() override;  // Escape and the close box hide it like "Abbruch"

 private:
  explicit frmneuerPatient(QWidget* owner);
  void fuelle_datumsfelder();
};
