#include "vdds/vdds_registrierung.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QFile>
#include <QStringList>
#include <cerrno>
#include <cstdio>

#include "mainwindow/form/frmHaupt.h"
#include "platform/app.h"
#include "platform/messagebox.h"
#include "platform/profile.h"
#include "platform/runtime_error.h"
#include "platform/windows_folder.h"
#include "support/helpers.h"
#include "vdds/vdds_ini.h"

namespace {

// The name under which practice programs list this program; it does not follow the name of
// the executable.
const QString programmname = QStringLiteral("Trelvano");
const QString abschnitt = QStringLiteral("Morv_") + programmname;
const QString bvs = QStringLiteral("BVS");
const QString titel = QStringLiteral("VDDS- Schnittstelle");

QString statusdatei() {
  QString ordner = platform::programFolder();
  return pathcomplete(ordner) + QStringLiteral("VDDS_status.ini");
}

QString windowsordner() {
  QString w = hole_windowsverzeichnis();
  return pathcomplete(w);
}

QString registrierungsdatei() { return windowsordner() + QStringLiteral("VDDS_MMI.INI"); }

QString sicherungsdatei() {
  return windowsordner() + QStringLiteral("VDDS_MMI_B_") + programmname.left(4) +
         QStringLiteral(".INI");
}

struct Datei {
  int fd = -1;
  ~Datei() {
    if (fd >= 0) ::close(fd);
  }
};

bool schreibe_alles(int fd, const char* daten, size_t laenge) {
  while (laenge > 0) {
    const ssize_t w = ::write(fd, daten, laenge);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    daten += w;
    laenge -= size_t(w);
  }
  return true;
}

// The one-time backup of the registration file. It is written under a temporary name and only
// then given its name, so that a failed copy leaves no half backup behind that would count as
// made, and a backup that exists (or that another program makes meanwhile) is never replaced.
void sichere_einmal(const QString& quelle, const QString& ziel) {
  if (dateivorhanden(ziel)) return;
  const QByteArray q = QFile::encodeName(quelle);
  const QByteArray z = QFile::encodeName(ziel);
  Datei ein;
  ein.fd = ::open(q.constData(), O_RDONLY | O_CLOEXEC);
  if (ein.fd < 0) platform::throwErrno(quelle);

  QByteArray tmp = z + ".XXXXXX";
  Datei aus;
  aus.fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (aus.fd < 0) platform::throwErrno(ziel);
  struct Aufraeumen {
    const QByteArray& name;
    bool aktiv = true;
    ~Aufraeumen() {
      if (aktiv) ::unlink(name.constData());
    }
  } aufraeumen{tmp};

  char puffer[65536];
  for (;;) {
    const ssize_t n = ::read(ein.fd, puffer, sizeof puffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      platform::throwErrno(quelle);
    }
    if (n == 0) break;
    if (!schreibe_alles(aus.fd, puffer, size_t(n))) platform::throwErrno(ziel);
  }
  const mode_t maske = ::umask(0);
  ::umask(maske);
  if (::fchmod(aus.fd, 0666 & ~maske) != 0) platform::throwErrno(ziel);
  const int fd = aus.fd;
  aus.fd = -1;
  if (::close(fd) != 0) platform::throwErrno(ziel);

  if (::renameat2(AT_FDCWD, tmp.constData(), AT_FDCWD, z.constData(), RENAME_NOREPLACE) == 0) {
    aufraeumen.aktiv = false;
    return;
  }
  if (errno == EEXIST) return;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) platform::throwErrno(ziel);
  // A file system without that flag: a hard link refuses an existing name as well.
  if (::link(tmp.constData(), z.constData()) != 0 && errno != EEXIST) platform::throwErrno(ziel);
}

// The marker file with its one line; an existing one is left as it is.
void schreibe_statusdatei(const QString& pfad) {
  static const QByteArray zeile = "\"Schnittstelle VDDS initialisiert!\"\r\n";
  const QByteArray name = QFile::encodeName(pfad);
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return;
    platform::throwErrno(pfad);
  }
  int fehler = 0;
  if (!schreibe_alles(fd, zeile.constData(), size_t(zeile.size()))) fehler = errno;
  if (::close(fd) != 0 && fehler == 0) fehler = errno;
  if (fehler != 0) {
    // A marker that could not be written whole is no marker.
    ::unlink(name.constData());
    throw platform::RuntimeError::fromErrno(fehler, pfad);
  }
}

void loesche_statusdatei(const QString& pfad) {
  if (::unlink(QFile::encodeName(pfad).constData()) != 0 && errno != ENOENT)
    platform::throwErrno(pfad);
}

// The private-profile functions refuse a write without saying why.
void pruefe_schreiben() {
  if (!vdds_ini.Success()) platform::throwError(75);
}

void schreibe(const QString& schluessel, const QString& wert) {
  vdds_ini.setKey(schluessel);
  vdds_ini.setValue(wert);
  pruefe_schreiben();
}

// Whether the key is in the file; the key list of a huge section may have been cut short.
bool schluessel_vorhanden(const QString& datei, const QString& sektion, const QString& name) {
  const QString fehlt = QStringLiteral("\x01");
  QString wert;
  platform::getPrivateProfileString(sektion, name, fehlt, wert, 255, datei);
  return wert != fehlt;
}

}  // namespace

void trage_in_vdds_ein() {
  const QString datei = registrierungsdatei();
  if (!dateivorhanden(datei)) return;
  sichere_einmal(datei, sicherungsdatei());

  vdds_ini.setPath(datei);
  vdds_ini.setSection(bvs);
  QStringList schluessel;
  int32_t anzahl = 0;
  vdds_ini.EnumerateCurrentSection(schluessel, anzahl);
  QString alle;
  for (const QString& k : std::as_const(schluessel)) {
    alle += k;
    vdds_ini.setKey(k);
    // Registered already, perhaps by an older version under another spelling.
    if (vdds_ini.Value().toUpper().contains(programmname.toUpper())) return;
  }
  // The first NAME<k> that is no part of any key name: it can never replace another
  // program's entry.
  alle = alle.toUpper();
  QString neu;
  for (int k = 1;; ++k) {
    neu = QStringLiteral("NAME") + QString::number(k);
    if (!alle.contains(neu) && !schluessel_vorhanden(datei, bvs, neu)) break;
  }
  schreibe(neu, abschnitt);

  try {
    vdds_ini.setSection(abschnitt);
    schreibe(QStringLiteral("NAME"), programmname);
    QString ordner = kurzer_pfadname(platform::programFolder());
    schreibe(QStringLiteral("PATDATIMPORT"),
             pathcomplete(ordner) + programmname + QStringLiteral(".EXE"));
    schreibe(QStringLiteral("PVSLIMIT"), QStringLiteral(""));
    schreibe(QStringLiteral("PATDATIMPORT_OS"), QStringLiteral("1"));
    schreibe(QStringLiteral("VERSION"), QString::number(platform::versionMajor()) +
                                            QLatin1Char('.') +
                                            QString::number(platform::versionMinor()) +
                                            QString::number(platform::versionRevision()));
  } catch (...) {
    // A listed program without its section would be offered and fail to start; and the next
    // registration would count the half entry as done.
    vdds_ini.setSection(bvs);
    vdds_ini.setKey(neu);
    vdds_ini.DeleteKey();
    vdds_ini.setSection(abschnitt);
    vdds_ini.DeleteSection();
    throw;
  }
}

void trage_aus_vdds_aus() {
  const QString datei = registrierungsdatei();
  if (!dateivorhanden(datei)) return;
  sichere_einmal(datei, sicherungsdatei());

  vdds_ini.setPath(datei);
  vdds_ini.setSection(bvs);
  QStringList schluessel;
  int32_t anzahl = 0;
  vdds_ini.EnumerateCurrentSection(schluessel, anzahl);
  // Only entries naming this program's own section: a value that merely contains the program
  // name may belong to another program, whose entry and section must stay.
  QStringList eigene;
  for (const QString& k : std::as_const(schluessel)) {
    vdds_ini.setKey(k);
    if (vdds_ini.Value().compare(abschnitt, Qt::CaseInsensitive) == 0) eigene << k;
  }
  if (eigene.isEmpty()) return;
  for (const QString& k : std::as_const(eigene)) {
    vdds_ini.setKey(k);
    vdds_ini.DeleteKey();
    pruefe_schreiben();
  }
  vdds_ini.setSection(abschnitt);
  vdds_ini.DeleteSection();
  pruefe_schreiben();
}

void vdds_schnittstelle_umschalten() {
  if (!fhauptform) platform::throwError(91);
  QAction* eintrag = fhauptform->vdds_schnittstelle;
  const bool austragen = eintrag->isChecked();
  const QString status = statusdatei();
  const bool markiert = dateivorhanden(status);
  if (austragen && markiert) loesche_statusdatei(status);
  if (!austragen && !markiert) schreibe_statusdatei(status);
  try {
    if (austragen)
      trage_aus_vdds_aus();
    else
      trage_in_vdds_ein();
  } catch (...) {
    // The marker sets the check mark at the next start: it keeps telling what the check mark
    // shows now.
    try {
      if (austragen && markiert) schreibe_statusdatei(status);
      if (!austragen && !markiert) loesche_statusdatei(status);
    } catch (...) {
    }
    throw;
  }
  eintrag->setChecked(!austragen);
  platform::msgBox(austragen
                       ? QStringLiteral("Das Programm hat sich aus der VDDS-Datei ausgetragen!")
                       : QStringLiteral("Das Programm hat sich in die VDDS-Datei eingetragen!"),
                   platform::MsgButtons::OK, platform::MsgIcon::Exclamation, titel);
}
