#include "vdds/vdds_registrierung.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QStringList>
#include <cerrno>
#include <cstdio>

#include "mainwindow/form/frmHaupt.h"
#include "platform/app.h"
#include "platform/cp1252.h"
#include "platform/fileops.h"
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

// Windows programs under Wine may have created it in any letter case.
QString registrierungsdatei() {
  return datei_im_ordner(windowsordner(), QStringLiteral("VDDS_MMI.INI"));
}

QString sicherungsdatei() {
  return datei_im_ordner(windowsordner(), QStringLiteral("VDDS_MMI_B_") +
                                              programmname.left(4) + QStringLiteral(".INI"));
}

// The one-time backup of the registration file. It is written under a temporary name and only
// then given its name, so that a failed copy leaves no half backup behind that would count as
// made, and a backup that exists (or that another program makes meanwhile) is never replaced.
void sichere_einmal(const QString& quelle, const QString& ziel) {
  if (dateivorhanden(ziel)) return;
  platform::copyFileNoReplace(quelle, ziel);
}

// The marker file with its one line; an existing one is left as it is.
void schreibe_statusdatei(const QString& pfad) {
  platform::writeNewFile(pfad, QByteArrayLiteral("\"Schnittstelle VDDS initialisiert!\"\r\n"));
}

void loesche_statusdatei(const QString& pfad) {
  if (::unlink(QFile::encodeName(pfad).constData()) != 0 && errno != ENOENT)
    platform::throwErrno(pfad);
}

// The private-profile functions refuse a write without saying why.
void pruefe_schreiben() {
  if (!vdds_ini.Success()) throw platform::RuntimeError::about(75, vdds_ini.Path());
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

// A program-list value names this program when it is our section's name, in any letter case;
// another program's name may well contain ours.
bool ist_eigener_eintrag(const QString& wert) {
  return wert.compare(abschnitt, Qt::CaseInsensitive) == 0;
}

// Backs the registration file up once, opens its program list and reads the list's keys;
// false when there is no registration file.
bool oeffne_liste(QString& datei, QStringList& schluessel) {
  datei = registrierungsdatei();
  if (!dateivorhanden(datei)) return false;
  sichere_einmal(datei, sicherungsdatei());
  vdds_ini.setPath(datei);
  vdds_ini.setSection(bvs);
  int32_t anzahl = 0;
  vdds_ini.EnumerateCurrentSection(schluessel, anzahl);
  return true;
}

// A path as it names a file here: the file itself when it exists, else the cleaned path.
QString echter_pfad(const QString& pfad) {
  const QFileInfo info(pfad);
  const QString echt = info.canonicalFilePath();
  return echt.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : echt;
}

// Whether a practice program in the Wine prefix reaches this file by its Windows path: read as
// the registration file holds it (Windows-1252) and mapped back through the prefix's drive
// links. A prefix without drive links gets Wine's own at its first start: there the path must
// be the one that windowsPath gives the executable.
bool fuehrt_zu(const QString& windowspfad, const QString& programm) {
  const QString gelesen = platform::fromCp1252(platform::toCp1252(windowspfad));
  const QString ziel = platform::unixPath(gelesen);
  if (ziel.isEmpty())
    return !QFileInfo(platform::winePrefix() + QStringLiteral("/dosdevices")).isDir() &&
           gelesen.compare(platform::windowsPath(programm), Qt::CaseInsensitive) == 0;
  return echter_pfad(ziel) == echter_pfad(programm);
}

// The characters of a file or folder name that a Windows path cannot hold, as the user reads
// them; a name ending in a dot or blank loses it on Windows.
QString ungueltige_zeichen(const QString& name) {
  QStringList zeichen;
  const auto dazu = [&](const QString& z) {
    if (!zeichen.contains(z)) zeichen << z;
  };
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char16_t c = name[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < name.size()) {
      dazu(name.mid(i, 2));
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      dazu(QStringLiteral("Steuerzeichen"));
    } else if (QStringLiteral("<>:\"/\\|?*").contains(QChar(c)) ||
               platform::cp1252Byte(c) < 0) {
      dazu(QString(QChar(c)));
    }
  }
  if (name.endsWith(QLatin1Char('.'))) dazu(QStringLiteral("Punkt am Ende"));
  if (name.endsWith(QLatin1Char(' '))) dazu(QStringLiteral("Leerzeichen am Ende"));
  return zeichen.join(QLatin1Char(' '));
}

// Why the practice program could not start this executable by that path; empty when it can.
QString warum_nicht_startbar(const QString& windowspfad, const QString& programm) {
  // The names that make up the Windows path, outermost first.
  QStringList namen;
  for (QString d = echter_pfad(programm); platform::windowsPath(d).size() > 3;) {
    namen.prepend(QFileInfo(d).fileName());
    const QString oben = QFileInfo(d).absolutePath();
    if (oben == d) break;
    d = oben;
  }
  for (const QString& name : std::as_const(namen)) {
    const QString zeichen = ungueltige_zeichen(name);
    if (!zeichen.isEmpty())
      return QStringLiteral("Der Ordnername \"%1\" enthält Zeichen, die Windows nicht "
                            "verwenden kann: %2")
          .arg(name, zeichen);
  }
  if (!fuehrt_zu(windowspfad, programm))
    return QStringLiteral("Der Pfad führt in der Wine-Umgebung nicht zu diesem Programm.");
  return QString();
}

}  // namespace

bool trage_in_vdds_ein(VddsEintrag* ergebnis) {
  VddsEintrag leer;
  VddsEintrag& e = ergebnis ? *ergebnis : leer;
  e = VddsEintrag();
  if (!dateivorhanden(registrierungsdatei())) return false;
  // The practice programs run under Wine: they start us by the drive path their prefix gives
  // the executable.
  QString ordner = kurzer_pfadname(platform::programFolder());
  const QString programm = pathcomplete(ordner) + platform::exeName();
  const QString importpfad = platform::windowsPath(programm);
  e.importpfad = platform::fromCp1252(platform::toCp1252(importpfad));
  e.grund = warum_nicht_startbar(importpfad, programm);
  if (!e.grund.isEmpty()) {
    e.art = VddsEintrag::Unmoeglich;
    return true;
  }

  QString datei;
  QStringList schluessel;
  if (!oeffne_liste(datei, schluessel)) return false;
  QString alle;
  for (const QString& k : std::as_const(schluessel)) {
    alle += k;
    vdds_ini.setKey(k);
    const QString wert = vdds_ini.Value();
    if (!ist_eigener_eintrag(wert)) continue;
    // Registered already; by another copy of the program, hand-overs would go there.
    vdds_ini.setSection(wert);
    vdds_ini.setKey(QStringLiteral("PATDATIMPORT"));
    e.bisher = vdds_ini.Value();
    // An entry without a start path stays as it is, as any entry of ours did before.
    if (e.bisher.isEmpty() || fuehrt_zu(e.bisher, programm)) {
      e.art = VddsEintrag::Vorhanden;
      return true;
    }
    vdds_ini.setValue(importpfad);
    pruefe_schreiben();
    e.art = VddsEintrag::Umgeschrieben;
    return true;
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
    schreibe(QStringLiteral("PATDATIMPORT"), importpfad);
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
  e.art = VddsEintrag::Neu;
  return true;
}

bool trage_aus_vdds_aus() {
  QString datei;
  QStringList schluessel;
  if (!oeffne_liste(datei, schluessel)) return false;
  QStringList eigene;
  for (const QString& k : std::as_const(schluessel)) {
    vdds_ini.setKey(k);
    if (ist_eigener_eintrag(vdds_ini.Value())) eigene << k;
  }
  if (eigene.isEmpty()) return true;
  for (const QString& k : std::as_const(eigene)) {
    vdds_ini.setKey(k);
    vdds_ini.DeleteKey();
    pruefe_schreiben();
  }
  vdds_ini.setSection(abschnitt);
  vdds_ini.DeleteSection();
  pruefe_schreiben();
  return true;
}

namespace {

// Without the registration file the program is registered nowhere: no marker, no check mark,
// and the user learns where the file was looked for.
void melde_datei_fehlt(QAction* eintrag, const QString& status, bool austragen) {
  if (dateivorhanden(status)) loesche_statusdatei(status);
  eintrag->setChecked(false);
  platform::msgBox(QStringLiteral("Die VDDS-Datei wurde nicht gefunden:\r\n") +
                       registrierungsdatei() + QStringLiteral("\r\n\r\n") +
                       (austragen ? QStringLiteral("Das Programm ist dort nicht eingetragen.")
                                  : QStringLiteral("Das Programm wurde nicht eingetragen.")),
                   platform::MsgButtons::OK, platform::MsgIcon::Exclamation, titel);
}

}  // namespace

void vdds_schnittstelle_umschalten() {
  if (!fhauptform) platform::throwError(91);
  QAction* eintrag = fhauptform->vdds_schnittstelle;
  const bool austragen = eintrag->isChecked();
  const QString status = statusdatei();
  if (!dateivorhanden(registrierungsdatei())) return melde_datei_fehlt(eintrag, status, austragen);
  const bool markiert = dateivorhanden(status);
  if (austragen && markiert) loesche_statusdatei(status);
  if (!austragen && !markiert) schreibe_statusdatei(status);
  bool gefunden = false;
  VddsEintrag eintragung;
  try {
    gefunden = austragen ? trage_aus_vdds_aus() : trage_in_vdds_ein(&eintragung);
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
  // Gone since the look above.
  if (!gefunden) return melde_datei_fehlt(eintrag, status, austragen);
  if (eintragung.art == VddsEintrag::Unmoeglich) {
    if (dateivorhanden(status)) loesche_statusdatei(status);
    eintrag->setChecked(false);
    platform::msgBox(QStringLiteral("Das Programm wurde nicht in die VDDS-Datei eingetragen: "
                                    "Die Praxisverwaltung könnte es unter\r\n") +
                         eintragung.importpfad + QStringLiteral("\r\nnicht starten.\r\n\r\n") +
                         eintragung.grund,
                     platform::MsgButtons::OK, platform::MsgIcon::Exclamation, titel);
    return;
  }
  eintrag->setChecked(!austragen);
  QString text = austragen
                     ? QStringLiteral("Das Programm hat sich aus der VDDS-Datei ausgetragen!")
                     : QStringLiteral("Das Programm hat sich in die VDDS-Datei eingetragen!");
  if (eintragung.art == VddsEintrag::Umgeschrieben)
    text += QStringLiteral("\r\n\r\nDer Eintrag führte bisher zu einer anderen "
                           "Programmkopie:\r\n") +
            eintragung.bisher + QStringLiteral("\r\nJetzt führt er zu dieser:\r\n") +
            eintragung.importpfad;
  platform::msgBox(text, platform::MsgButtons::OK, platform::MsgIcon::Exclamation, titel);
}
