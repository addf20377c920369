#include "datastore/semaphore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <functional>
#include <utility>

#include "datastore/dbpfad.h"
#include "datastore/sperrmeldung.h"
#include "platform/app.h"
#include "platform/messagebox.h"
#include "platform/open_fault.h"
#include "platform/runtime_error.h"
#include "support/ShowErrMsg.h"
#include "support/helpers.h"

bool semaphore_gesetzt = false;
int semaphore_dateinummer = -1;
bool fremde_sperre_gesehen = false;

namespace {

// Set when this copy wrote and its lock file was deleted or replaced under it: its user has
// to learn once that the edits no longer reach the tables.
bool sperre_verloren = false;

const QString kLabelSetze = QStringLiteral("Error in y_work_together: Function setze_semaphore");
const QString kLabelLoesche =
    QStringLiteral("Error in y_work_together: Function loesche_semaphore");

// Empty while no data folder is set: a lock file is never made beside the root or the working
// folder.
QString sperrdatei() {
  if (dbpfad.trimmed().isEmpty()) return QString();
  return datei_im_ordner(pathcomplete(dbpfad), QStringLiteral("sem.fct"));
}

// Whether the open file is the file the path names now (device and inode).
bool ist_datei_am_pfad(int fd, const QString& pfad) {
  struct stat offen {
  }, jetzt{};
  return fd >= 0 && ::fstat(fd, &offen) == 0 &&
         ::stat(QFile::encodeName(pfad).constData(), &jetzt) == 0 &&
         offen.st_dev == jetzt.st_dev && offen.st_ino == jetzt.st_ino;
}

// Opens the lock file (creating it when missing) and takes the write lock on the whole file
// for this new open file description. Returns the descriptor, or -1 with errno set: EAGAIN
// when another open holds the lock, else why the file cannot be opened. neu tells whether
// the file was created by this call.
int oeffne_gesperrt(const QString& pfad, bool* neu = nullptr) {
  if (neu) *neu = false;
  if (pfad.isEmpty()) {
    errno = ENOENT;
    return -1;
  }
  const QByteArray name = QFile::encodeName(pfad);
  bool angelegt = true;
  int fd = platform::openFile(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0 && errno == EEXIST) {
    angelegt = false;
    fd = platform::openFile(name.constData(), O_RDWR | O_CLOEXEC);
  }
  if (fd < 0) return -1;
  // Every user of every workstation must be able to open the file later; umask would narrow it.
  if (angelegt) (void)::fchmod(fd, 0666);
  if (neu) *neu = angelegt;
  struct flock sperre {};
  sperre.l_type = F_WRLCK;
  sperre.l_whence = SEEK_SET;
  sperre.l_start = 0;
  sperre.l_len = 0;
  if (::fcntl(fd, F_OFD_SETLK, &sperre) != 0) {
    int fehler = errno;
    if (fehler == EACCES) fehler = EAGAIN;  // held elsewhere, not a missing right
    ::close(fd);
    errno = fehler;
    return -1;
  }
  // Deleted or replaced between the open and the lock: a lock on a file no longer at the path
  // excludes nobody.
  if (!ist_datei_am_pfad(fd, pfad)) {
    ::close(fd);
    errno = EAGAIN;
    return -1;
  }
  return fd;
}

// Gives up a held lock whose file is no longer the lock file of the data folder in use: the
// folder was switched, or the file was deleted or replaced while held, so that another copy
// may hold the file now at the path.
void pruefe_gehaltene_sperre() {
  if (!semaphore_gesetzt || ist_datei_am_pfad(semaphore_dateinummer, sperrdatei())) return;
  const int fd = semaphore_dateinummer;
  semaphore_dateinummer = -1;
  semaphore_gesetzt = false;
  sperre_verloren = true;
  // Another copy may have taken the file now at the path and written meanwhile.
  fremde_sperre_gesehen = true;
  if (fd >= 0) ::close(fd);
}

// Takes the lock for this copy; false when it cannot be had (errno set as by oeffne_gesperrt).
bool uebernimm_sperre() {
  const int fd = oeffne_gesperrt(sperrdatei());
  if (fd < 0) return false;
  (void)::ftruncate(fd, 0);  // the lock file is always empty
  semaphore_dateinummer = fd;
  semaphore_gesetzt = true;
  return true;
}

bool gebe_frei() {
  sperre_verloren = false;
  if (semaphore_gesetzt) {
    // Close the kept descriptor whatever a fresh probe says: a lock file deleted and recreated
    // behind our back must not leave it open for the rest of the run.
    const int fd = semaphore_dateinummer;
    semaphore_dateinummer = -1;
    semaphore_gesetzt = false;
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) platform::throwErrno(sperrdatei());
    return true;
  }
  return !semaphore_belegt();
}

// Tells the user once that this copy's edits no longer reach the tables: another copy holds
// the lock (grund EAGAIN), or its file cannot be opened any more.
void melde_verlorene_sperre(const QString& datei, int grund) {
  if (grund == EAGAIN || grund == 0 || datei.isEmpty())
    zeige_sperrmeldung(platform::appTitle());
  else
    zeige_sperrdatei_meldung(datei, grund, platform::appTitle());
}

// Whether this copy held the lock when the error routine released it for a report.
bool gehalten_vor_der_meldung = false;

void freigeben_fuer_meldung() {
  gehalten_vor_der_meldung = false;
  pruefe_gehaltene_sperre();  // a lock lost before the report is not taken again after it
  if (!semaphore_gesetzt) return;
  gehalten_vor_der_meldung = true;
  // While the report is shown another copy may take the lock and write: the next write
  // compares the tables with what the window shows first.
  fremde_sperre_gesehen = true;
  // The user's notice of a lost lock, if still due, outlives the release.
  const bool verloren = sperre_verloren;
  gebe_frei();
  sperre_verloren = verloren;
}

void wiedernehmen_nach_meldung() {
  if (!std::exchange(gehalten_vor_der_meldung, false)) return;
  if (semaphore_gesetzt) return;  // taken again by a write while the report was shown
  if (uebernimm_sperre()) return;
  // Another copy holds the lock now: the first refused write tells the user.
  sperre_verloren = true;
}

std::function<void()>& zwischen_den_sperrproben() {
  static std::function<void()> f;
  return f;
}

}  // namespace

int probiere_sperre(const QString& datei, bool entfernen) {
  bool neu = false;
  const int fd = oeffne_gesperrt(datei, &neu);
  if (fd < 0) return errno;
  // Removed while still locked, so that no copy can take the name's file in between.
  if (neu && entfernen) (void)::unlink(QFile::encodeName(datei).constData());
  return ::close(fd) == 0 ? 0 : errno;
}

QString sperrdatei_des_datenordners() { return sperrdatei(); }

bool semaphore_belegt() {
  try {
    return probiere_sperre(sperrdatei()) != 0;
  } catch (...) {
    return true;
  }
}

bool setze_semaphore() {
  bool ergebnis = false;
  schritt(kLabelSetze, [&] {
    pruefe_gehaltene_sperre();
    if (semaphore_belegt()) {
      ergebnis = semaphore_gesetzt;
      return;
    }
    if (!uebernimm_sperre()) {
      // Another copy took the lock between the probe and the open.
      if (errno == EAGAIN || errno == EACCES) throw platform::RuntimeError::about(70, sperrdatei());
      platform::throwErrno(sperrdatei());
    }
    ergebnis = true;
  });
  return ergebnis;
}

bool loesche_semaphore(bool&) {
  bool ergebnis = true;
  if (!schritt(kLabelLoesche, [&] { ergebnis = gebe_frei(); })) ergebnis = true;
  return ergebnis;
}

bool loesche_semaphore() {
  bool unbenutzt = false;
  return loesche_semaphore(unbenutzt);
}

bool haelt_sperre() {
  try {
    pruefe_gehaltene_sperre();
  } catch (...) {
  }
  return semaphore_gesetzt;
}

bool darf_schreiben_sperre() {
  if (haelt_sperre()) return true;
  // Free: become the writer before writing, so two copies never write at once. Losing the
  // race to another copy drops this write.
  const QString datei = sperrdatei();
  if (uebernimm_sperre()) {
    sperre_verloren = false;
    return true;
  }
  const int grund = errno;
  fremde_sperre_gesehen = true;
  if (std::exchange(sperre_verloren, false)) melde_verlorene_sperre(datei, grund);
  return false;
}

void setze_zwischen_den_sperrproben(std::function<void()> f) {
  zwischen_den_sperrproben() = std::move(f);
}

void nimm_sperre_des_datenordners(bool melden) {
  // The data are read after this step: only a lock held elsewhere from now on can make them old.
  fremde_sperre_gesehen = false;
  if (haelt_sperre()) return;
  sperre_verloren = false;  // a folder switch gives its own message
  const QString datei = sperrdatei();
  int grund = probiere_sperre(datei);
  if (grund == 0) {
    if (zwischen_den_sperrproben()) zwischen_den_sperrproben()();
    if (uebernimm_sperre()) return;
    // Another copy took the lock between the probe and the taking: this copy is not the
    // writer and says so, as when it found the lock held, with no error report before it.
    grund = errno == EACCES ? EAGAIN : errno;
    if (grund == 0) grund = EAGAIN;
  }
  fremde_sperre_gesehen = true;
  // No data folder: the data location has said why.
  if (!melden || datei.isEmpty()) return;
  if (grund == EAGAIN)
    zeige_sperrmeldung(QStringLiteral("Vorelin"));
  else
    zeige_sperrdatei_meldung(datei, grund, QStringLiteral("Vorelin"));
}

void verdrahte_sperre() {
  // The error routine must not report recursively: release without a report of our own.
  setze_sperre_freigeben_hook([] {
    try {
      freigeben_fuer_meldung();
    } catch (...) {
    }
  });
  // A copy that held the lock holds it again once the report is closed: nothing is gained by
  // leaving it free, and the user would not learn that the edits stop reaching the tables.
  setze_sperre_wiedernehmen_hook([] {
    try {
      wiedernehmen_nach_meldung();
    } catch (...) {
    }
  });
}
