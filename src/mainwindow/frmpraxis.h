#pragma once
#include <QDialog>
#include <QString>
#include <array>

class QGroupBox;
class QLineEdit;
class QPushButton;

// The practice address: four lines of text in the settings store (application: the program's
// title, section "Settings", keys "praxis1" to "praxis4").

// Sets each argument to its stored line, the empty text when the line is not stored.
void suche_praxisadresse(QString& zeile1, QString& zeile2, QString& zeile3, QString& zeile4);
// Stores the four lines as they are (no trimming; an empty line stays empty).
void schreibe_praxisadresse(const QString& zeile1, const QString& zeile2, const QString& zeile3,
                            const QString& zeile4);

// The practice-address dialog, modeless. Its buttons only hide it, so the boxes keep what was
// typed until the program ends; they are filled from the settings once, when it is loaded.
class frmpraxis : public QDialog {
  Q_OBJECT
 public:
  // The one instance; the first use loads it (Form_Load), owned by the main window if there
  // is one.
  static frmpraxis& instanz();
  // The loaded instance, or nullptr.
  static frmpraxis* geladen();
  // Frees the instance (tests; the program never unloads it).
  static void entladen();

  std::array<QLineEdit*, 4> txt_pra{};  // txt_pra[k] holds line k + 1
  std::array<QGroupBox*, 4> fraprzeile{};
  QPushButton* cmdPrOK;
  QPushButton* cmdPrCANCEL;

  void Form_Load();
  void cmdPrOK_Click();
  void cmdPrCANCEL_Click();

 public slots:
  void reject() override;  // Escape and the close box hide it like "Abbruch"

 private:
  explicit frmpraxis(QWidget* owner);
};

// Shows the dialog modeless, loading it first when needed.
void zeige_praxisadresse();
