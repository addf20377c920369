#pragma once
#include <QString>
#include <functional>
// The lock file "sem.fct" in the data folder: the copy that holds it open may write.
//
// The lock is an open-file-description lock (fcntl F_OFD_SETLK, write lock on the whole file)
// on a descriptor opened with O_CLOEXEC: a second description of the file, in this process or
// any other, on this machine or across a network share, cannot take it while it is held; the
// kernel drops it when the process ends, and programs this copy starts do not inherit it.

// True while this copy holds the lock file.
extern bool semaphore_gesetzt;
// The descriptor of the held lock file; -1 while semaphore_gesetzt is false.
extern int semaphore_dateinummer;
// Set when this copy has been without the lock of the folder in use since its data were read
// there (the lock held elsewhere at the lock step of start-up or of a folder switch or at a
// refused write, its lock file deleted or replaced, the lock released for an error report):
// another copy may have written meanwhile, so the next write compares the tables with what
// the window shows first.
extern bool fremde_sperre_gesehen;

// Tries the lock of the lock file datei as taking it does (read-write open, the file created
// when missing, write lock on the whole file) and lets it go at once: 0 when it could be
// taken, EAGAIN while another open holds it, else the errno why the file cannot be opened. A
// file created for the try is removed again when entfernen.
int probiere_sperre(const QString& datei, bool entfernen = false);
// The lock file of the data folder in use; empty while no data folder is set.
QString sperrdatei_des_datenordners();

// Whether anybody (this copy included) holds the lock. Reports nothing; every failure
// (folder missing, no right to write, no data folder set) counts as held. Creates the empty
// lock file when it is missing and completes dbpfad in place.
bool semaphore_belegt();
// Takes the lock when nobody holds it; true when this copy holds it afterwards.
bool setze_semaphore();
// Releases this copy's lock; the file stays. The argument is neither read nor written.
bool loesche_semaphore(bool& unbenutzt);
bool loesche_semaphore();

// Whether this copy holds the lock of the data folder in use. A lock whose file is no longer
// the one at the path of dbpfad's "sem.fct" (folder switched, file deleted or replaced) is
// given up here: another copy may hold the file now there.
bool haelt_sperre();

// The facade's test before every write: true when this copy may write now. A copy that does
// not hold the lock of the folder in use and finds it free takes it first and is the writer
// from then on; false while another copy holds it.
bool darf_schreiben_sperre();

// The start-up's lock step for the data folder in use: takes the lock when nobody holds it;
// when another copy does (also when it took the lock just after the probe), or the lock file
// cannot be opened, tells the user (when melden) why nothing can be saved.
void nimm_sperre_des_datenordners(bool melden);
// Test seam: runs in that step between the probe that found the lock free and the taking.
void setze_zwischen_den_sperrproben(std::function<void()> f = {});

// Lets the error routine release this copy's lock at the start of every report and take it
// again when the report is closed. Start-up calls this once, before anything can report an
// error.
void verdrahte_sperre();
