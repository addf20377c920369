#pragma once
#include <QString>
#include <QWidget>
#include <array>

class QLabel;
class QPushButton;

// The splash screen at start-up and the Info box of the help menu: logo, subtitle and the
// version line. A click on the form or its logo, or any key, unloads it.

// Ends the splash wait and the Info box's wait; set by the OK button or the time-out.
extern bool splash_fertig;

// "Version: 2.10 , Build: 20100219" for 2.1.0: minor and revision run together on purpose.
QString versionszeile(int major, int minor, int revision);

class frmSplash : public QWidget {
  Q_OBJECT
 public:
  // The one instance; the first use loads it (Form_Load).
  static frmSplash& instanz();
  // The loaded instance, or nullptr while the form is unloaded.
  static frmSplash* geladen();
  // Hides the form at once and frees it; nothing happens when it is not loaded.
  static void entladen();

  QLabel* imgLogo;
  std::array<QLabel*, 5> lbltext;
  QPushButton* cmdOK;

  void Form_Load();
  void Form_Click();
  void Form_KeyPress(int taste);
  void imgLogo_Click();
  void cmdOK_Click();

 protected:
  void mousePressEvent(class QMouseEvent* event) override;
  void keyPressEvent(class QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(class QPaintEvent* event) override;
  void closeEvent(class QCloseEvent* event) override;

 private:
  frmSplash();
};

// Start-up: shows the splash modeless with the OK button hidden.
void zeige_splash();
// Lets events run until splash_fertig is set or more than wartezeit_ms have passed; clears
// splash_fertig first. Counts elapsed time, so midnight does not matter.
void warte_auf_splash(int wartezeit_ms = 3000);
// The Info box (the help menu's "Inf&o "): the form with its OK button, until OK or the time
// is up. A click or key closes the window early but the wait goes on.
void zeige_infobox(int wartezeit_ms = 8000);
