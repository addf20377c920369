#pragma once
#include <QDialog>
#include <QListWidget>
#include <QString>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

// The network installation's two dialogs, opened from the main window after the warning:
// frmDatenbankpfad points the pointer file "dbpfad.ini" at another folder (effective at the
// next start); frmloesch_semaphore removes a stale lock file. Neither touches the open tables
// or this copy's lock. They report through their own messages, never the error routine.

// The warning before either dialog (Yes/No, No preselected); true for Yes.
bool netzwerk_warnung();

// The folder the pointer file names, completed with "/"; false when there is no pointer file
// or it names no absolute folder (empty, unreadable, relative). Reports nothing.
bool lies_dbpfad_zeiger(QString& pfad);

// A folder list: the chain of folders from the drive's root down to the current folder, then
// its sub-folders. Activating an entry (double click, Enter) makes it the current folder.
class Ordnerliste : public QListWidget {
 public:
  explicit Ordnerliste(QWidget* parent = nullptr);
  QString pfad() const { return pfad_; }
  // Makes the folder (with "/") current and runs the change handler; an unreadable folder
  // shows no sub-folders.
  void setzePfad(const QString& ordner);
  std::function<void()> geaendert;

 private:
  QString pfad_;
};

class frmDatenbankpfad : public QDialog {
 public:
  // The loaded dialog, or nullptr.
  static frmDatenbankpfad* geladen();
  // Loads it when needed (Form_Load) and shows it modeless.
  static frmDatenbankpfad& zeigen();
  // Hides and frees it.
  static void entladen();
  // Runs before OK ends the program at once: the main window stores what is being typed.
  // False (a typed date refused) keeps the program running for the correction.
  static void setze_vor_dem_ende(std::function<bool()> hook);

  QLabel* lblErklaerung;
  QComboBox* drvbox;
  Ordnerliste* dirbox;
  QListWidget* filebox;  // "p*.fct" of the chosen folder
  QLabel* lblPfad;
  QLabel* lblPfadname;
  QPushButton* cmdOK;
  QPushButton* cmdabbruch;

  void Form_Load();
  void drvbox_Change();
  void dirbox_Change();
  void cmdOK_Click();
  void cmdabbruch_Click();

 private:
  frmDatenbankpfad();
  // Writes the chosen folder as the pointer file's one quoted line, replacing the file as a
  // whole (created when missing). False when it could not be written or the folder cannot be
  // carried by the line.
  bool speichere_dbpfad();
  // For a folder of another name than the data folder's: tells which folder the next start
  // will use instead; false when the user goes back to choose again.
  bool anderer_ordner_bestaetigt(const QString& ordner);
  void setze_laufwerk(const QString& wurzel);
};

// Shows the data-folder dialog modeless.
void zeige_frmDatenbankpfad();
