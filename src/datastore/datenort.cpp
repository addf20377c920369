#include "datastore/datenort.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>

#include "datastore/dbpfad.h"
#include "datastore/semaphore.h"
#include "platform/app.h"
#include "platform/cp1252.h"
#include "platform/fileops.h"
#include "platform/messagebox.h"
#include "platform/runtime_error.h"
#include "platform/settings.h"
#include "support/ShowErrMsg.h"
#include "support/helpers.h"

namespace {

const QString kOrdner = QStringLiteral("Morvask_Patientendaten");
const QString kZeiger = QStringLiteral("dbpfad.ini");
const QString kTabellen[] = {QStringLiteral("person"), QStringLiteral("cmddat1"),
                             QStringLiteral("cmddat2")};

QString label(const char* prozedur) {
  return QStringLiteral("Error in y_work_together: ") + QLatin1String(prozedur);
}

std::function<bool()>& konvertierung() {
  static std::function<bool()> f;
  return f;
}
std::function<QString()>& suche_hook() {
  static std::function<QString()> f;
  return f;
}
std::function<QString()>& erste_hook() {
  static std::function<QString()> f;
  return f;
}

QString programmordner() {
  QString p = platform::programFolder();
  return pathcomplete(p);
}

// The leading digits of text as a number; 0 when it does not start with one.
long fuehrende_zahl(const QString& text, qsizetype& pos) {
  long wert = 0;
  while (pos < text.size() && text[pos].isDigit() && text[pos].unicode() < 128) {
    wert = std::min(wert * 10 + (text[pos].unicode() - '0'), 1000000000L);
    ++pos;
  }
  return wert;
}

// Closes a descriptor when the scope ends.
struct Datei {
  int fd = -1;
  ~Datei() {
    if (fd >= 0) ::close(fd);
  }
};

QByteArray lies_datei(const QString& pfad) {
  Datei datei;
  datei.fd = ::open(QFile::encodeName(pfad).constData(), O_RDONLY | O_CLOEXEC);
  if (datei.fd < 0) platform::throwErrno(pfad);
  QByteArray daten;
  char puffer[4096];
  for (;;) {
    const ssize_t n = ::read(datei.fd, puffer, sizeof puffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      platform::throwErrno(pfad);
    }
    if (n == 0) break;
    daten.append(puffer, n);
    if (daten.size() > (1 << 20)) break;  // one line is all that is read
  }
  return daten;
}

// Copies a template into the data folder without ever replacing a table that is there, also
// not one that another workstation creates meanwhile. The copy is readable and writable by
// owner and group, whatever the template's mode.
void kopiere_vorlage(const QString& quelle, const QString& ziel) {
  platform::copyFileNoReplace(quelle, ziel, 0660);
}

}  // namespace

void setze_konvertierung(std::function<bool()> bearbeite_alte_datenbanken) {
  konvertierung() = std::move(bearbeite_alte_datenbanken);
}

void setze_laufwerkssuche(std::function<QString()> suche, std::function<QString()> erste) {
  suche_hook() = std::move(suche);
  erste_hook() = std::move(erste);
}

bool lies_zeigerwert(const QByteArray& daten, QString& wert) {
  qsizetype i = 0;
  while (i < daten.size() && (daten[i] == ' ' || daten[i] == '\t')) ++i;
  if (i >= daten.size()) return false;
  QByteArray roh;
  if (daten[i] == '"') {
    const qsizetype ende = daten.indexOf('"', i + 1);
    roh = daten.mid(i + 1, ende < 0 ? -1 : ende - i - 1);
  } else {
    qsizetype ende = i;
    while (ende < daten.size() && daten[ende] != ',' && daten[ende] != '\r' && daten[ende] != '\n')
      ++ende;
    roh = daten.mid(i, ende - i);
    while (roh.endsWith(' ') || roh.endsWith('\t')) roh.chop(1);
  }
  wert = platform::fromCp1252(roh);
  return true;
}

QString zeigerordner(const QString& wert) {
  if (wert.isEmpty() || wert.startsWith(QLatin1Char('/'))) return wert;
  QString ordner = QDir::cleanPath(programmordner() + wert);
  return wert.endsWith(QLatin1Char('/')) ? pathcomplete(ordner) : ordner;
}

namespace {
// Whether anything is at the pointer file's place: a folder or a file that cannot be read
// there is a pointer that names nothing, not a first start.
bool zeiger_da(const QString& zeiger) {
  struct stat st {};
  return ::lstat(QFile::encodeName(zeiger).constData(), &st) == 0 || errno != ENOENT;
}

// A value with a byte that Windows-1252 does not define, or a control character (a file
// written as UTF-16, say), names no folder anyone chose.
bool lesbarer_wert(const QString& wert) {
  for (QChar c : wert) {
    const char16_t u = c.unicode();
    if (u < 0x20 || u == 0x81 || u == 0x8D || u == 0x8F || u == 0x90 || u == 0x9D) return false;
  }
  return true;
}
}  // namespace

bool hole_dbpfad_datei(QString& pfad, QString* unbrauchbar) {
  bool ergebnis = false;
  schritt(label("Function hole_dbpfad_datei"), [&] {
    const QString zeiger = programmordner() + kZeiger;
    if (!zeiger_da(zeiger)) return;
    QString grund;
    QString wert;
    try {
      if (!lies_zeigerwert(lies_datei(zeiger), wert) || wert.isEmpty())
        grund = QStringLiteral("ist leer und nennt keinen Datenordner.");
      // Only a quoted value without its closing quote runs past the line end.
      else if (wert.contains(QLatin1Char('\r')) || wert.contains(QLatin1Char('\n')))
        grund = QStringLiteral("hat in der ersten Zeile kein schließendes Anführungszeichen und "
                               "nennt deshalb keinen Datenordner.");
      else if (!lesbarer_wert(wert))
        grund = QStringLiteral("ist nicht in Windows-1252 geschrieben (sie enthält Zeichen, die "
                               "es dort nicht gibt) und nennt deshalb keinen Datenordner.");
    } catch (const platform::RuntimeError& e) {
      if (!unbrauchbar) throw;
      grund = QStringLiteral("kann nicht gelesen werden (") + platform::errorText(e.number()) +
              QStringLiteral("), deshalb ist der Datenordner nicht bekannt.");
    }
    if (!grund.isEmpty()) {
      if (!unbrauchbar) throw platform::RuntimeError::about(62, zeiger);
      *unbrauchbar = grund;
      return;
    }
    pfad = zeigerordner(wert);
    pathcomplete(pfad);
    ergebnis = dateivorhanden(datei_im_ordner(pfad, QStringLiteral("person.fct")));
  });
  return ergebnis;
}

void schreibe_dbpfad_datei() {
  schritt(label("Sub schreibe_dbpfad_datei"), [] {
    const QString zeiger = programmordner() + kZeiger;
    if (zeiger_da(zeiger)) return;
    // A folder the quoted line cannot carry would be read back as another folder.
    for (QChar c : dbpfad)
      if (c == QLatin1Char('"') || platform::cp1252Byte(c.unicode()) < 0)
        throw platform::RuntimeError::about(52, zeiger);
    const QByteArray zeile = '"' + platform::toCp1252(dbpfad) + "\"\r\n";
    // One that appeared meanwhile stays: another workstation's start was quicker.
    platform::writeNewFile(zeiger, zeile);
  });
}

namespace {
// The folder above the pointer's folder: the data folder is the one of our name in it.
QString basisordner(QString ordner) {
  QString hoch = Pfad_hoch(pathcomplete(ordner));
  return pathcomplete(hoch);
}
}  // namespace

QString hole_eigene_dateien(QString* zeigerordner_ohne_tabellen, QString* zeiger_unbrauchbar) {
  QString ergebnis;
  schritt(label("Function hole_eigene_dateien"), [&] {
    QString x;
    if (!hole_dbpfad_datei(x, zeiger_unbrauchbar)) {
      // A value was read, but its folder holds no tables (a share not mounted, say).
      if (!x.isEmpty() && zeigerordner_ohne_tabellen) *zeigerordner_ohne_tabellen = x;
      x = programmordner();
    }
    ergebnis = basisordner(x);
  });
  return ergebnis;
}

QString datenordner_fuer_zeiger(const QString& ordner) {
  return basisordner(ordner) + kOrdner + QLatin1Char('/');
}

bool ist_neuere_version(const QString& gespeichert, int major, int minor) {
  const QString t = gespeichert.trimmed();
  qsizetype pos = 0;
  const long alt_major = fuehrende_zahl(t, pos);
  long alt_minor = 0;
  if (pos < t.size() && t[pos] == QLatin1Char('.')) {
    ++pos;
    alt_minor = fuehrende_zahl(t, pos);
  }
  if (major != alt_major) return major > alt_major;
  return minor > alt_minor;
}

bool ich_bin_neuer() {
  bool ergebnis = false;
  schritt(label("Function ich_bin_neuer"), [&] {
    const QString gespeichert =
        platform::getSetting(QStringLiteral("Morvask"), QStringLiteral("Settings"),
                             QStringLiteral("TRELVANO"), QStringLiteral("0"));
    ergebnis = ist_neuere_version(gespeichert, platform::versionMajor(), platform::versionMinor());
  });
  return ergebnis;
}

void trage_mich_ein() {
  const QString l = label("Sub trage_mich_ein");
  const QString app = QStringLiteral("Morvask"), abschnitt = QStringLiteral("Settings");
  schritt(l, [&] {
    platform::saveSetting(app, abschnitt, QStringLiteral("TRELVANO"),
                          QString::number(platform::versionMajor()) + QLatin1Char('.') +
                              QString::number(platform::versionMinor()));
  });
  schritt(l, [&] {
    platform::saveSetting(app, abschnitt, QStringLiteral("TRELVANONAME"), platform::appTitle());
  });
  schritt(l, [&] {
    platform::saveSetting(app, abschnitt, QStringLiteral("TRELVANOPATH"),
                          platform::programFolder());
  });
}

void erstelle_datenverzeichnis(QString& pfad) {
  const QString l = label("Sub erstelle_datenverzeichnis");
  schritt(l, [&] { pathcomplete(pfad); });
  schritt(l, [&] {
    QString ordner = pfad + kOrdner;
    MakeDIR(ordner);
  });
  schritt(l, [&] { dbpfad = pfad + kOrdner; });
}

void setze_archivattribut() {
  try {
    const QString ordner = pathcomplete(dbpfad);
    for (const QString& name : kTabellen) {
      const QByteArray datei =
          QFile::encodeName(datei_im_ordner(ordner, name + QStringLiteral(".fct")));
      struct stat st {};
      if (::stat(datei.constData(), &st) == 0 && S_ISREG(st.st_mode))
        (void)::chmod(datei.constData(), (st.st_mode & 07777) | 0660);
    }
  } catch (...) {
  }
}

void komplettiere_datenbanken() {
  const QString l = label("Sub komplettiere_datenbanken");
  schritt(l, [] { setze_archivattribut(); });
  for (const QString& name : kTabellen) {
    schritt(l, [&] {
      // A table of any letter case counts; only then is the lower-case name created.
      const QString ziel = datei_im_ordner(pathcomplete(dbpfad), name + QStringLiteral(".fct"));
      if (dateivorhanden(ziel)) return;
      const QString quelle = programmordner() + name + QStringLiteral(".fct");
      // The copy's own failures carry the copy's label, as the plain copy helper's do.
      schritt(label("Sub CopyFile"), [&] { kopiere_vorlage(quelle, ziel); });
    });
  }
}

namespace {
bool gleicher_ordner(const QString& a, const QString& b) {
  return QDir::cleanPath(a) == QDir::cleanPath(b);
}

// Asks whether to go on with ordner; "Nein", the default, ends the program instead, so that
// nothing is typed into tables that are not the practice's.
bool mit_ordner_weiter(const QString& l, const QString& anlass, const QString& ordner) {
  platform::MsgResult antwort = platform::MsgResult::No;
  schritt(l, [&] {
    const QString nl = QStringLiteral("\r\n");
    antwort = platform::msgBox(
        anlass + nl + nl + QStringLiteral("Mit dem Datenordner") + nl + ordner + nl +
            QStringLiteral("weiterarbeiten? \"Nein\" beendet das Programm."),
        platform::MsgButtons::YesNo, platform::MsgIcon::Exclamation, platform::appTitle(), 2);
  });
  return antwort == platform::MsgResult::Yes;
}
}  // namespace

bool initialisiere_work_together() {
  const QString l = label("Sub initialisiere_work_together");
  const QString datenordner = kOrdner + QLatin1Char('/');
  const QString nl = QStringLiteral("\r\n");
  QString base;
  QString zeigerordner_ohne_tabellen;
  QString zeiger_unbrauchbar;

  schritt(l, [] { meldetext(QStringLiteral("init_work_together")); });
  schritt(l, [] {
    if (ich_bin_neuer()) trage_mich_ein();
  });
  schritt(l, [] { meldetext(QStringLiteral("Erstelle_Datenverzeichnis")); });
  schritt(l, [&] {
    QString eigene = hole_eigene_dateien(&zeigerordner_ohne_tabellen, &zeiger_unbrauchbar);
    base = pathcomplete(eigene).trimmed();
    meldetext(QStringLiteral("Verzeichnis Eigene Dateien ") + base);
  });
  schritt(l, [&] {
    if (base.endsWith(QLatin1Char('/'))) base.chop(1);
    meldetext(QStringLiteral("Pfad redigiert ") + base);
  });
  schritt(l, [&] {
    const QString voll = pathcomplete(base);
    meldetext(QStringLiteral("Pfad zu prüfen:") + voll + datenordner);
  });
  // The pointer leads elsewhere than where the data would now go: the user decides before
  // anything is created.
  if (!zeigerordner_ohne_tabellen.isEmpty() &&
      !gleicher_ordner(base + datenordner, datenordner_fuer_zeiger(zeigerordner_ohne_tabellen))) {
    const QString anlass =
        QStringLiteral("Der Datenordner") + nl + zeigerordner_ohne_tabellen + nl +
        QStringLiteral("aus der Datei ") + programmordner() + kZeiger +
        QStringLiteral(" ist nicht erreichbar: Dort liegt keine person.fct (ist das "
                       "Netzlaufwerk verbunden?).");
    if (!mit_ordner_weiter(l, anlass, base + datenordner)) {
      programm_abbrechen();
      return false;
    }
  }
  // The pointer file is there but names no folder (emptied, say, by a copy cut short): the
  // shared folder it should name is unknown, so nothing is created before the user agrees.
  if (!zeiger_unbrauchbar.isEmpty() &&
      !mit_ordner_weiter(l, QStringLiteral("Die Datei") + nl + programmordner() + kZeiger + nl +
                                zeiger_unbrauchbar,
                         base + datenordner)) {
    programm_abbrechen();
    return false;
  }
  schritt(l, [&] {
    if (dateivorhanden(base + datenordner)) return;
    meldetext(QStringLiteral("nicht da"));
    meldetext(QStringLiteral("Ich lege das Verzeichnis an:  ") + base + datenordner);
    QString neu = base + kOrdner;
    MakeDIR(neu);
  });
  bool angelegt = true;
  schritt(l, [&] { angelegt = dateivorhanden(base + datenordner); });
  if (!angelegt) {
    QString eigener_base = base;
    bool nichts_gefunden = true;
    schritt(l, [&] { base = suche_hook() ? suche_hook()() : QString(QLatin1String("")); });
    schritt(l, [&] { meldetext(QStringLiteral("Pfad redigiert Morvask_patientendaten ") + base); });
    const QString nicht_anlegbar = pathcomplete(eigener_base) + datenordner;
    schritt(l, [&] { nichts_gefunden = base.trimmed().isEmpty(); });
    // Another installation's data: used only when the user agrees.
    if (!nichts_gefunden &&
        !mit_ordner_weiter(l,
                           QStringLiteral("Der Datenordner") + nl + nicht_anlegbar + nl +
                               QStringLiteral("kann nicht angelegt werden. Gefunden wurde "
                                              "der Datenordner einer anderen Installation."),
                           pathcomplete(base))) {
      programm_abbrechen();
      return false;
    }
    schritt(l, [&] { dbpfad = pathcomplete(base); });
    if (nichts_gefunden) {
      schritt(l, [&] {
        base = erste_hook() ? erste_hook()() : QStringLiteral("/");
        erstelle_datenverzeichnis(base);
      });
    }
  } else {
    schritt(l, [&] {
      dbpfad = base + datenordner;
      meldetext(QStringLiteral("DBPFAD  ") + dbpfad);
    });
  }
  schritt(l, [] { schreibe_dbpfad_datei(); });
  schritt(l, [] { komplettiere_datenbanken(); });
  schritt(l, [] { meldetext(QStringLiteral("Prüfung auf Konvertierung")); });
  bool konvertieren = false;
  schritt(l, [&] {
    konvertieren = dateivorhanden(programmordner() + QStringLiteral("firsttime.ini"));
    if (!konvertieren) return;
    meldetext(QStringLiteral("Konvertierung angefordert"));
  });
  if (!konvertieren) return true;
  // The conversion writes into the shared tables, so only as the holder of their lock. While
  // another copy holds it, nothing is converted and the marker stays for a later start.
  bool gesperrt = true;
  schritt(l, [&] { gesperrt = !darf_schreiben_sperre(); });
  if (gesperrt) {
    schritt(l, [] {
      platform::msgBox(
          QStringLiteral("Die Datenbanken sind gesperrt, deshalb können die Daten einer "
                         "früheren Vorelin-Version jetzt nicht übernommen werden. Die Übernahme "
                         "wird beim nächsten Programmstart nachgeholt."),
          platform::MsgButtons::OK, platform::MsgIcon::Exclamation,
          QStringLiteral("Datenbanken konvertieren"));
    });
    return true;
  }
  bool ganz = true;
  schritt(l, [&] {
    if (konvertierung()) ganz = konvertierung()();
  });
  // A conversion that did not end whole is offered again at the next start.
  if (!ganz) return true;
  schritt(l, [] {
    const QString marke = programmordner() + QStringLiteral("firsttime.ini");
    if (::unlink(QFile::encodeName(marke).constData()) != 0) platform::throwErrno(marke);
  });
  return true;
}
