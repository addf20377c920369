#include "datastore/frmloesch_semaphore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cerrno>

#include "datastore/dbpfad.h"
#include "datastore/semaphore.h"
#include "datastore/sperrmeldung.h"
#include "platform/messagebox.h"
#include "platform/open_fault.h"
#include "support/helpers.h"

namespace {

QPointer<frmloesch_semaphore> instanz_;

const QString kTitel = QStringLiteral("Datenbank manuell entsperren");

enum class Loeschung { Geloescht, NichtDa, Gehalten, Fehler };

// Deletes the lock file only while holding its lock ourselves, taken as a copy takes it
// (read-write open, write lock): a copy that holds the lock makes ours fail and keeps its
// file, and a copy that probes meanwhile finds it held. A copy that opens the name after the
// deletion gets a fresh file. fehler gets the errno of a failure.
Loeschung loesche_ungehalten(const QString& datei, int& fehler) {
  const QByteArray name = QFile::encodeName(datei);
  const int fd =
      platform::openFile(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    fehler = errno;
    return fehler == ENOENT ? Loeschung::NichtDa : Loeschung::Fehler;
  }
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &probe) != 0) {
    fehler = errno;
    ::close(fd);
    return (fehler == EAGAIN || fehler == EACCES) ? Loeschung::Gehalten : Loeschung::Fehler;
  }
  // The name must still be the file we hold; replaced meanwhile, the test that follows the
  // deletion tells whether the lock is free.
  struct stat offen {
  }, jetzt{};
  Loeschung ergebnis = Loeschung::Gehalten;
  if (::fstat(fd, &offen) == 0 && ::lstat(name.constData(), &jetzt) == 0 &&
      offen.st_dev == jetzt.st_dev && offen.st_ino == jetzt.st_ino) {
    ergebnis = ::unlink(name.constData()) == 0 ? Loeschung::Geloescht : Loeschung::Fehler;
    if (ergebnis == Loeschung::Fehler) fehler = errno;
  }
  ::close(fd);
  return ergebnis;
}

}  // namespace

frmloesch_semaphore* frmloesch_semaphore::geladen() { return instanz_.data(); }

frmloesch_semaphore& frmloesch_semaphore::zeigen() {
  if (!instanz_) instanz_ = new frmloesch_semaphore();
  instanz_->show();
  instanz_->raise();
  return *instanz_;
}

void frmloesch_semaphore::entladen() {
  if (!instanz_) return;
  frmloesch_semaphore* f = instanz_.data();
  instanz_ = nullptr;
  f->hide();
  f->deleteLater();
}

void zeige_frmloesch_semaphore() { frmloesch_semaphore::zeigen(); }

frmloesch_semaphore::frmloesch_semaphore() : QDialog(nullptr) {
  setObjectName(QStringLiteral("frmloesch_semaphore"));
  setWindowTitle(QStringLiteral("Loesche Semaphore"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setModal(false);
  cmddatenbank = new QPushButton(QStringLiteral("Datenbank ensperren"), this);
  cmddatenbank->setObjectName(QStringLiteral("cmddatenbank"));
  cmdENDE = new QPushButton(QStringLiteral("OK"), this);
  cmdENDE->setObjectName(QStringLiteral("cmdENDE"));
  cmdabbruch = new QPushButton(QStringLiteral("Abbruch"), this);
  cmdabbruch->setObjectName(QStringLiteral("cmdabbruch"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(cmddatenbank);
  auto* knoepfe = new QHBoxLayout;
  knoepfe->addStretch(1);
  knoepfe->addWidget(cmdENDE);
  knoepfe->addWidget(cmdabbruch);
  layout->addLayout(knoepfe);
  connect(cmddatenbank, &QPushButton::clicked, this, [this] { cmddatenbank_Click(); });
  connect(cmdENDE, &QPushButton::clicked, this, [this] { cmdENDE_Click(); });
  connect(cmdabbruch, &QPushButton::clicked, this, [this] { cmdabbruch_Click(); });
}

bool frmloesch_semaphore::hole_dbpfad() {
  pfad_aus_ini = dbpfad;
  return !pfad_aus_ini.trimmed().isEmpty();
}

bool frmloesch_semaphore::pruefe_semaphore() {
  return dateivorhanden(datei_im_ordner(pathcomplete(pfad_aus_ini), QStringLiteral("sem.fct")));
}

bool frmloesch_semaphore::loesche_semaphore() {
  const bool da = pruefe_semaphore();
  const QString datei = datei_im_ordner(pathcomplete(pfad_aus_ini), QStringLiteral("sem.fct"));
  int fehler = 0;
  const Loeschung ergebnis = da ? loesche_ungehalten(datei, fehler) : Loeschung::NichtDa;
  if (ergebnis == Loeschung::Geloescht)
    platform::msgBox(
        QStringLiteral("Die Datenbank ist manuell entsperrt. Dies kann zu Inkonsistenzen führen!"),
        platform::MsgButtons::OK, platform::MsgIcon::Critical, kTitel);
  if (ergebnis == Loeschung::Fehler) {
    platform::msgBox(QStringLiteral("Die Sperrdatei ") + datei +
                         QStringLiteral(" konnte nicht gelöscht werden (") +
                         sperrdatei_grund(fehler) + QStringLiteral(")!"),
                     platform::MsgButtons::OK, platform::MsgIcon::Critical, kTitel);
    return false;
  }
  // Success only when a copy could take the lock now, tried as taking it does: a copy may
  // have taken a new file meanwhile, or the file cannot be opened for the lock at all (a
  // folder of that name, a read-only drive, no right).
  const int frei = probiere_sperre(datei, true);
  if (frei == 0) return true;
  if (frei == EAGAIN) {
    platform::msgBox(QStringLiteral("Die Datenbank wird von einem laufenden Programm benutzt "
                                    "und kann nicht entsperrt werden!"),
                     platform::MsgButtons::OK, platform::MsgIcon::Critical, kTitel);
    return false;
  }
  platform::msgBox(QStringLiteral("Die Sperrdatei ") + datei +
                       QStringLiteral(" kann nicht geöffnet werden (") + sperrdatei_grund(frei) +
                       QStringLiteral("). Die Datenbank kann nicht entsperrt werden!"),
                   platform::MsgButtons::OK, platform::MsgIcon::Critical, kTitel);
  return false;
}

void frmloesch_semaphore::cmddatenbank_Click() {
  if (!hole_dbpfad()) {
    platform::msgBox(QStringLiteral("Kein Datenbankpfad gesetzt!"), platform::MsgButtons::OK,
                     platform::MsgIcon::Critical, QStringLiteral("Datenbankpfad?"));
    return;
  }
  if (loesche_semaphore())
    platform::msgBox(QStringLiteral("Datenbank erfolgreich entsperrt!"), platform::MsgButtons::OK,
                     platform::MsgIcon::Exclamation, QStringLiteral("Datenbank entsperren"));
}

void frmloesch_semaphore::cmdENDE_Click() { entladen(); }

void frmloesch_semaphore::cmdabbruch_Click() { entladen(); }
