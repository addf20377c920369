#pragma once
#include <QDialog>
#include <QString>

class QPushButton;

// Removes the lock file "sem.fct" of the data folder in use, when no running copy holds it.
// The lock is the open lock of a running copy, not the file: a file that a live copy holds
// locked is never removed.
class frmloesch_semaphore : public QDialog {
 public:
  static frmloesch_semaphore* geladen();
  static frmloesch_semaphore& zeigen();
  static void entladen();

  QPushButton* cmddatenbank;
  QPushButton* cmdENDE;
  QPushButton* cmdabbruch;

  // The data folder the dialog acts on: the one in use (dbpfad), not the pointer file's, which
  // may name another folder.
  QString pfad_aus_ini;

  void cmddatenbank_Click();
  void cmdENDE_Click();
  void cmdabbruch_Click();

  // Whether the lock file is there; completes pfad_aus_ini.
  bool pruefe_semaphore();
  // Deletes the lock file when it is there and nobody holds it, with the warning. True when
  // a copy could take the folder's lock afterwards; false when a running copy holds it, the
  // deletion failed or the lock file cannot be opened, each with its message.
  bool loesche_semaphore();

 private:
  frmloesch_semaphore();
  bool hole_dbpfad();
};

// Shows the lock-removal dialog modeless.
void zeige_frmloesch_semaphore();
