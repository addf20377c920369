#include "datastore/semaphore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <utility>

#include "datastore/dbpfad.h"
#include "datastore/sperrmeldung.h"
#include "platform/app.h"
#include "platform/messagebox.h"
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

QString sperrdatei() { return datei_im_ordner(pathcomplete(dbpfad), QStringLiteral("sem.fct")); }

// Whether the open file is the file the path names now (device and inode).
bool ist_datei_am_pfad(int fd, const QString& pfad) {
  struct stat offen {
  }, jetzt{};
  return fd >= 0 && ::fstat(fd, &offen) == 0 &&
         ::stat(QFile::encodeName(pfad).constData(), &jetzt) == 0 &&
         offen.st_dev == jetzt.st_dev && offen.st_ino == jetzt.st_ino;
}

// Opens the lock file (creating it when missing) and takes the write lock on the whole file
// for this new open file description. Returns the descriptor, or -1 with errno set.
int oeffne_gesperrt(const QString& pfad) {
  const QByteArray name = QFile::encodeName(pfad);
  bool neu = true;
  int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0 && errno == EEXIST) {
    neu = false;
    fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
  }
  if (fd < 0) return -1;
  // Every user of every workstation must be able to open the file later; umask would narrow it.
  if (neu) (void)::fchmod(fd, 0666);
  struct flock sperre {};
  sperre.l_type = F_WRLCK;
  sperre.l_whence = SEEK_SET;
  sperre.l_start = 0;
  sperre.l_len = 0;
  if (::fcntl(fd, F_OFD_SETLK, &sperre) != 0) {
    const int fehler = errno;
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
  if (fd >= 0) ::close(fd);
}

// Takes the lock for this copy; false when it cannot be had (errno set).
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

}  // namespace

bool semaphore_belegt() {
  try {
    const int fd = oeffne_gesperrt(sperrdatei());
    if (fd < 0) return true;
    return ::close(fd) != 0;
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
      if (errno == EAGAIN || errno == EACCES) platform::throwError(70);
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
  if (!semaphore_belegt() && uebernimm_sperre()) {
    sperre_verloren = false;
    return true;
  }
  fremde_sperre_gesehen = true;
  if (std::exchange(sperre_verloren, false)) zeige_sperrmeldung(platform::appTitle());
  return false;
}

void nimm_sperre_des_datenordners(bool melden) {
  // The data are read after this step: only a lock held elsewhere from now on can make them old.
  fremde_sperre_gesehen = false;
  if (haelt_sperre()) return;
  sperre_verloren = false;  // a folder switch gives its own message
  if (!semaphore_belegt()) {
    fremde_sperre_gesehen = !setze_semaphore();
    return;
  }
  fremde_sperre_gesehen = true;
  if (melden)
    zeige_sperrmeldung(QStringLiteral("Vorelin"));
}

void verdrahte_sperre() {
  // The error routine must not report recursively: release without a report of our own.
  setze_sperre_freigeben_hook([] {
    try {
      gebe_frei();
    } catch (...) {
    }
  });
}
