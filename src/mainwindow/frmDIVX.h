#pragma once
#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;

// The notice shown at start-up when the tutorial videos cannot be decoded. It offers the codec
// installer beside the program and a switch that keeps the notice away from now on.
class frmDIVX : public QDialog {
  Q_OBJECT
 public:
  // The one instance, created on first use. The main window's load handler shows it modally
  // (platform::runModal, no owner) when check() is false; its buttons unload it.
  static frmDIVX& instanz();
  static frmDIVX* geladen();  // nullptr while unloaded
  // Hides the notice (ending its modal run) and frees it once the event loop regains control.
  static void entladen();

  // True when the videos can be played or the notice is switched off: the media backend
  // decodes the videos' format, "divx.dll" or "divxdec.ax" is in the system folder, or
  // "nowarning.txt" is in the program folder.
  static bool check();
  // The system folder of the Windows installation the practice programs use (under Wine);
  // no trailing "/".
  static QString SystemDir();

  QLabel* lbldivxwarntext;
  QPushButton* cmdfertig;
  QPushButton* cmdnein;
  QCheckBox* chkdiesenhinweise;

  void chkdiesenhinweise_Click();
  void cmdfertig_Click();
  void cmdnein_Click();

 public slots:
  void reject() override;  // Escape and the close box unload the notice like "Nein"

 private:
  frmDIVX();
};
