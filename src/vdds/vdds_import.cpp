#include "vdds/vdds_import.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

#include "datastore/DB_Interface.h"
#include "findings/patientendaten.h"
#include "findings/patientenliste.h"
#include "platform/app.h"
#include "platform/clock.h"
#include "platform/cp1252.h"
#include "platform/messagebox.h"
#include "platform/open_fault.h"
#include "platform/profile.h"
#include "platform/windows_folder.h"
#include "support/helpers.h"
#include "vdds/vdds_ini.h"

namespace {

const QString P = QStringLiteral("PERSON");

std::optional<QStringList>& argumente_ersatz() {
  static std::optional<QStringList> ersatz;
  return ersatz;
}

// Trims blanks only (a TAB stays).
QString trimme_blanks(const QString& text) {
  qsizetype anfang = 0, ende = text.size();
  while (anfang < ende && text[anfang] == QLatin1Char(' ')) ++anfang;
  while (ende > anfang && text[ende - 1] == QLatin1Char(' ')) --ende;
  return text.mid(anfang, ende - anfang);
}

// A day or month piece of mach_datum.
QString zweistellig(const QString& teil) {
  QString t = trimme_blanks(teil);
  if (t.size() == 1) t.prepend(QLatin1Char('0'));
  if (t.isEmpty() || t == QLatin1String("0") || t == QLatin1String("00")) t = QStringLiteral("01");
  return t;
}

bool ist_datei(const QString& name) { return !name.isEmpty() && QFileInfo(name).isFile(); }

// A practice program under Wine names the file with a drive letter, and Wine passes that text
// on unchanged: the file is found through the prefix's drive links. A short (8.3) name such as
// GetShortPathNameA gives ("NEUE~ZCI" for "Neuer Ordner") only Wine can map back.
QString unix_pfad(const QString& name) {
  if (!platform::isDrivePath(name)) return name;
  const QString pfad = platform::unixPath(name);
  if (!ist_datei(pfad) && name.contains(QLatin1Char('~'))) {
    const QString lang = platform::unixPathThroughWine(name);
    if (ist_datei(lang)) return lang;
  }
  return pfad;
}

QString aus_utf16(const QByteArray& bytes, QSysInfo::Endian e) {
  QString text(bytes.size() / 2, Qt::Uninitialized);
  const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
  for (qsizetype i = 0; i < text.size(); ++i)
    text[i] = QChar(e == QSysInfo::LittleEndian ? qFromLittleEndian<quint16>(b + 2 * i)
                                                 : qFromBigEndian<quint16>(b + 2 * i));
  return text;
}

QByteArray in_utf16(const QString& text, QSysInfo::Endian e) {
  QByteArray bytes(text.size() * 2, Qt::Uninitialized);
  auto* b = reinterpret_cast<uchar*>(bytes.data());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (e == QSysInfo::LittleEndian)
      qToLittleEndian<quint16>(text[i].unicode(), b + 2 * i);
    else
      qToBigEndian<quint16>(text[i].unicode(), b + 2 * i);
  }
  return bytes;
}

// The parts of a path that a caller did not quote, split at its runs of blanks (a shell's
// split at TABs too), which the split leaves no trace of: every file whose name has one or
// more blanks or TABs at every split.
QStringList mit_blankfolgen(const QStringList& teile) {
  const QChar luecke(0x01);
  const QString name = trimme_blanks(teile.join(luecke));
  const qsizetype erste = name.indexOf(luecke);
  if (erste < 0) return {};
  const bool laufwerk = platform::isDrivePath(name);
  const auto trenner = [laufwerk](QChar c) {
    return c == QLatin1Char('/') || (laufwerk && c == QLatin1Char('\\'));
  };
  // The folder before the first split is found as any path is.
  qsizetype schnitt = erste;
  while (schnitt > 0 && !trenner(name[schnitt - 1])) --schnitt;
  const QString vorn = name.left(schnitt);
  QString basis;
  if (laufwerk) {
    if (schnitt < 3) return {};
    basis = platform::unixPath(vorn);
  } else {
    basis = vorn.isEmpty() ? QStringLiteral(".") : vorn;
  }
  if (basis.isEmpty() || !QFileInfo(basis).isDir()) return {};

  static const QRegularExpression unix_trenner(QStringLiteral("/"));
  static const QRegularExpression windows_trenner(QStringLiteral("[\\\\/]"));
  QStringList orte{basis};
  for (const QString& glied :
       name.mid(schnitt).split(laufwerk ? windows_trenner : unix_trenner, Qt::SkipEmptyParts)) {
    if (glied == QLatin1String(".") || glied == QLatin1String("..")) return {};
    QStringList stuecke;
    for (const QString& stueck : glied.split(luecke))
      stuecke << QRegularExpression::escape(stueck);
    const QString muster =
        QLatin1Char('^') + stuecke.join(QStringLiteral("[ \\t]+")) + QLatin1Char('$');
    const QRegularExpression genau(muster);
    const QRegularExpression jede_schreibung(muster, QRegularExpression::CaseInsensitiveOption);
    QStringList weiter;
    for (const QString& ort : std::as_const(orte)) {
      const QDir dir(ort);
      const QStringList eintraege =
          dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
      QStringList treffer;
      for (const QString& e : eintraege)
        if (genau.match(e).hasMatch()) treffer << e;
      // Wine finds a name in another letter case when none is written as given.
      if (treffer.isEmpty() && laufwerk)
        for (const QString& e : eintraege)
          if (jede_schreibung.match(e).hasMatch()) treffer << e;
      for (const QString& t : std::as_const(treffer)) weiter << dir.filePath(t);
    }
    orte = weiter;
    if (orte.isEmpty()) return {};
  }
  QStringList dateien;
  for (const QString& ort : std::as_const(orte))
    if (ist_datei(ort)) dateien << ort;
  return dateien;
}

// Every file the arguments could name: the first one as a whole, or the first ones together
// with one blank or a run of blanks or TABs at each split. Sorted, each file once.
QStringList dateikandidaten(const QStringList& argumente) {
  QStringList kandidaten;
  if (argumente.isEmpty()) return kandidaten;
  const auto dazu = [&](const QString& pfad) {
    if (!ist_datei(pfad)) return;
    const QString absolut = QFileInfo(pfad).absoluteFilePath();
    for (const QString& k : std::as_const(kandidaten))
      if (k == absolut ||
          QFileInfo(k).canonicalFilePath() == QFileInfo(absolut).canonicalFilePath())
        return;
    kandidaten << absolut;
  };
  // A practice program that starts us without a shell passes a path with blanks as one
  // argument; the token rule alone would cut it at its first blank.
  dazu(unix_pfad(argumente.first()));
  // One that does not quote such a path (CreateProcessA) has it split into arguments at its
  // blanks: together, as the one command line they were, they name the file, and where that
  // path had runs of blanks, only the file system knows how many.
  for (qsizetype n = argumente.size(); n >= 2; --n) {
    dazu(unix_pfad(trimme_blanks(argumente.mid(0, n).join(QLatin1Char(' ')))));
    for (const QString& datei : mit_blankfolgen(argumente.mid(0, n))) dazu(datei);
  }
  kandidaten.sort();
  return kandidaten;
}

// Why a patient file cannot be read: the system refuses it, or it is written as UTF-16
// without the byte-order mark that would tell a reader so (such a file reads as no patient
// file at all). Empty when it can be read. utf16 then tells which UTF-16 it is.
QString unlesbar_weil(const QString& datei, std::optional<QSysInfo::Endian>* utf16 = nullptr) {
  QByteArray bytes;
  const int fd = platform::openFile(QFile::encodeName(datei).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int fehler = errno;
    if (fehler == EACCES || fehler == EPERM)
      return QStringLiteral("dieser Benutzer darf sie nicht lesen");
    return QStringLiteral("das System meldet: %1")
        .arg(QString::fromLocal8Bit(std::strerror(fehler)));
  }
  {
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
      ::close(fd);
      return QStringLiteral("sie lässt sich nicht öffnen");
    }
    bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
      return QStringLiteral("der Datenträger meldet einen Lesefehler");
  }
  if (!bytes.contains('\0') || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") ||
      ist_patientendatei(datei))
    return QString();
  for (const QSysInfo::Endian e : {QSysInfo::LittleEndian, QSysInfo::BigEndian}) {
    if (platform::privateProfileTextHasSection(aus_utf16(bytes, e), QStringLiteral("Patient"))) {
      if (utf16) *utf16 = e;
      return QStringLiteral("sie ist in UTF-16 ohne Byte-Order-Mark gespeichert");
    }
  }
  return QString();
}

// The acknowledgement "not taken over" in a file written as UTF-16 without byte-order mark,
// in that same form, as its writer reads it back; edited in place. False when it cannot be
// written or would not come back byte for byte.
bool quittiere_utf16(const QString& datei, QSysInfo::Endian e) {
  const int fd = platform::openFile(QFile::encodeName(datei).constData(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  QFile f;
  if (!f.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return false;
  }
  const QByteArray alt = f.readAll();
  if (f.error() != QFileDevice::NoError || alt.size() % 2 != 0) return false;
  const QString text = aus_utf16(alt, e);
  if (in_utf16(text, e) != alt) return false;
  QString neu = platform::setPrivateProfileText(text, QStringLiteral("Patient"),
                                                QStringLiteral("ERRORLEVEL"), QStringLiteral("1"));
  neu = platform::setPrivateProfileText(neu, QStringLiteral("Patient"), QStringLiteral("READY"),
                                        QStringLiteral("1"));
  const QByteArray bytes = in_utf16(neu, e);
  return f.seek(0) && f.write(bytes) == bytes.size() && f.resize(bytes.size()) && f.flush();
}

// A handed-over value as the tables can store and read it: control characters, the bytes
// Windows-1252 leaves undefined (read as the C1 controls of the same value) and characters
// the code page has no byte for become blanks, as they cannot be typed into the fields.
QString lesbar(QString wert) {
  for (QChar& c : wert) {
    const char16_t u = c.unicode();
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || platform::cp1252Byte(u) < 0)
      c = QLatin1Char(' ');
  }
  return trimme_blanks(wert);
}

// Reads the patient file's [Patient] section from now on; a missing key reads empty.
void lies_patientenabschnitt(const QString& datei) {
  vdds_ini.setPath(datei);
  vdds_ini.setSection(QStringLiteral("Patient"));
  vdds_ini.setDefault(QString());
}

// One value of the section lies_patientenabschnitt() chose, made readable.
QString patientenwert(const char* schluessel) {
  vdds_ini.setKey(QString::fromLatin1(schluessel));
  return lesbar(vdds_ini.Value());
}

// The width of a PERSON field; 0 while the table is not open.
int feldbreite(const QString& feld) {
  dbases* p = datenbank().tabelle(P);
  return p ? p->FieldLength(p->feldnummer(feld)) : 0;
}

// A handed-over value as the field stores it, for comparing with what the field holds.
QString gestutzt(const QString& wert, const QString& feld) {
  const int b = feldbreite(feld);
  const QString w = trimme_blanks(wert);
  return trimme_blanks(b > 0 ? w.left(b) : w);
}

// BIRTHDAY as the date text DDMMYYYY: given as YYYYMMDD, or as D.M.YYYY with one or two digits
// for day and month, and a day of the calendar. Anything else is a birth date nobody gave,
// stored blank (shown as 01.01.1901), as a missing BIRTHDAY is.
QString geburtsdatum(const QString& wert) {
  static const QRegularExpression vdds(QStringLiteral("^([0-9]{4})([0-9]{2})([0-9]{2})$"));
  static const QRegularExpression deutsch(
      QStringLiteral("^([0-9]{1,2})\\.([0-9]{1,2})\\.([0-9]{4})$"));
  QString tag, monat, jahr;
  if (const auto m = vdds.match(wert); m.hasMatch()) {
    jahr = m.captured(1), monat = m.captured(2), tag = m.captured(3);
  } else if (const auto m2 = deutsch.match(wert); m2.hasMatch()) {
    tag = m2.captured(1), monat = m2.captured(2), jahr = m2.captured(3);
  } else {
    return QString();
  }
  if (!QDate::isValid(jahr.toInt(), monat.toInt(), tag.toInt())) return QString();
  return mach_datum(tag, monat, jahr);
}

// Makes current the first PERSON record for which passt() holds; true then. Not found: the
// tables return to the records current at the call.
bool suche_person(const std::function<bool()>& passt) {
  DB_Interface& db = datenbank();
  db.speichere_satzzeiger();
  db.erster_satz(P);
  const int32_t anzahl = db.anzahl_datensaetze(P);
  bool gefunden = false;
  for (int32_t i = 1; i <= anzahl && !gefunden; ++i) {
    db.gehe_zu_satz(P, i);
    gefunden = passt();
  }
  if (gefunden) db.speichere_satzzeiger();
  db.setze_satzzeiger_zurueck();
  return gefunden;
}

// The PERSON records without a patient number that have these names and this birth date, or,
// for a blank birth date, these names with any birth date (the user may have completed it
// since). The first of them is made current, unless a blank birth date leaves several, which
// nobody can tell apart. Returns how many there are (for a given birth date: 1 when found);
// without one made current the tables return to the records current at the call.
int suche_ohne_patnr(const QString& nachname, const QString& vorname, const QString& gebdatum) {
  DB_Interface& db = datenbank();
  const QString n = gestutzt(nachname, QStringLiteral("NACHNAME"));
  const QString v = gestutzt(vorname, QStringLiteral("VORNAME"));
  const auto passt = [&] {
    return trimme_blanks(db.hole_datum(P, "Patnr")).isEmpty() &&
           trimme_blanks(db.hole_datum(P, "Nachname")) == n &&
           trimme_blanks(db.hole_datum(P, "Vorname")) == v &&
           (gebdatum.isEmpty() || trimme_blanks(db.hole_datum(P, "gebdatum")) == gebdatum);
  };
  if (!gebdatum.isEmpty()) return suche_person(passt) ? 1 : 0;
  int anzahl = 0;
  suche_person([&] {
    if (passt()) ++anzahl;
    return false;
  });
  if (anzahl == 1) suche_person(passt);
  return anzahl;
}

// What a patient file hands over.
struct Uebergabe {
  QString patid, nachname, vorname, titel, geburtstag, geschlecht, strasse, ort, plz;
};

// "Müller, Hans (Nr. 4712)" for the messages.
QString patientenname(const QString& nachname, const QString& vorname, const QString& patid) {
  QString name = trimme_blanks(nachname);
  if (!trimme_blanks(vorname).isEmpty())
    name += (name.isEmpty() ? QString() : QStringLiteral(", ")) + trimme_blanks(vorname);
  if (!trimme_blanks(patid).isEmpty())
    name += (name.isEmpty() ? QString() : QStringLiteral(" ")) +
            QStringLiteral("(Nr. %1)").arg(trimme_blanks(patid));
  return name.isEmpty() ? QStringLiteral("ohne Namen") : name;
}

void melde_nicht_uebernommen(const QString& text) {
  platform::msgBox(text, platform::MsgButtons::OK, platform::MsgIcon::Exclamation,
                   platform::appTitle());
}

// Makes the handed-over patient's PERSON record current: found by PATID, else a free or new
// record set filled from the file. False when the patient is not current afterwards; meldung
// then says why, for the user once the practice program has its answer.
bool uebernimm_patient(Uebergabe u, QString& meldung) {
  const QString wer = patientenname(u.nachname, u.vorname, u.patid);
  const QString gebdatum = geburtsdatum(u.geburtstag);
  DB_Interface& db = datenbank();
  db.speichere_satzzeiger();
  const int32_t person = satzzeiger_person, c1 = satzzeiger_cmddat1, c2 = satzzeiger_cmddat2;
  // Without a number the patient is known by the names and birth date stored without one:
  // the same file handed over again must not store the patient twice.
  if (trimme_blanks(u.patid).isEmpty()) {
    const int gefunden = suche_ohne_patnr(u.nachname, u.vorname, gebdatum);
    if (gefunden == 1) return true;
    if (gefunden > 1) {
      meldung = QStringLiteral("Die übergebene Patientendatei nennt kein lesbares Geburtsdatum, "
                               "und unter dem Namen %1 sind mehrere Patienten ohne "
                               "Patientennummer gespeichert, deshalb wird kein Patient "
                               "übernommen.")
                    .arg(patientenname(u.nachname, u.vorname, QString()));
      return false;
    }
  }
  if (suche_patnr(u.patid)) {
    // A number longer than the field is found by its first characters only, which another
    // patient's number may share: the names must then be this patient's too.
    const int breite = feldbreite(QStringLiteral("PATNR"));
    const QString nachname = trimme_blanks(db.hole_datum(P, "Nachname"));
    const QString vorname = trimme_blanks(db.hole_datum(P, "Vorname"));
    if (breite <= 0 || trimme_blanks(u.patid).size() <= breite ||
        (nachname == gestutzt(u.nachname, QStringLiteral("NACHNAME")) &&
         vorname == gestutzt(u.vorname, QStringLiteral("VORNAME"))))
      return true;
    satzzeiger_person = person;
    satzzeiger_cmddat1 = c1;
    satzzeiger_cmddat2 = c2;
    db.setze_satzzeiger_zurueck();
    meldung = QStringLiteral("Die übergebene Patientennummer %1 ist länger als %2 Zeichen. "
                             "Unter ihren ersten %2 Zeichen ist schon der Patient %3 "
                             "gespeichert, deshalb wird der übergebene Patient %4 nicht "
                             "übernommen.")
                  .arg(trimme_blanks(u.patid))
                  .arg(breite)
                  .arg(patientenname(nachname, vorname, QString()), wer);
    return false;
  }

  // A free set would be made current without its data: another patient's entry, or an
  // empty one, would then stand for the handed-over patient.
  if (!db.darf_schreiben()) {
    // A table file that is no longer a table refuses the write, not another copy's lock.
    const QString tabellenfehler = db.tabellenfehler();
    meldung = tabellenfehler.isEmpty()
                  ? QStringLiteral("Die Datenbanken sind gesperrt, deshalb kann der übergebene "
                                   "Patient %1 nicht übernommen werden.")
                        .arg(wer)
                  : tabellenfehler +
                        QStringLiteral("\rDeshalb kann der übergebene Patient %1 nicht "
                                       "übernommen werden.")
                            .arg(wer);
    return false;
  }
  if (!db.setze_auf_leeren_datensatz()) {
    meldung =
        QStringLiteral("Der übergebene Patient %1 kann nicht übernommen werden.").arg(wer);
    return false;
  }

  QString anrede = u.geschlecht.toUpper() == QLatin1String("M") ? QStringLiteral("Herr")
                                                                : QStringLiteral("Frau");
  db.schreibe_datum(P, "Anrede", leer1(anrede));
  db.schreibe_datum(P, "Geehrter", leer1(u.titel));
  db.schreibe_datum(P, "Vorname", leer1(u.vorname));
  db.schreibe_datum(P, "Nachname", leer1(u.nachname));
  db.schreibe_datum(P, "Strasse", leer1(u.strasse));
  db.schreibe_datum(P, "PLZ", leer1(u.plz));
  db.schreibe_datum(P, "Ort", leer1(u.ort));
  db.schreibe_datum(P, "Patnr", leer1(u.patid));
  db.schreibe_datum(P, "gebdatum", gebdatum);
  db.schreibe_datum(P, "untdatum",
                    platform::clock().now().date().toString(QStringLiteral("ddMMyyyy")));
  db.schreibe_gesamt(P);
  // A notes file left under these names and dates (a renamed or deleted patient's) is not
  // the new patient's.
  vergib_eigene_notizdatei();
  return true;
}

}  // namespace

QStringList kommandozeile() {
  if (argumente_ersatz()) return *argumente_ersatz();
  return QCoreApplication::arguments().mid(1);
}

void setze_kommandozeile(std::optional<QStringList> argumente) {
  argumente_ersatz() = std::move(argumente);
}

QString vdds_dateiname(const QStringList& argumente) {
  // Where the parts could name several files, another patient's file must not be taken.
  const QStringList kandidaten = dateikandidaten(argumente);
  if (kandidaten.size() == 1) return kandidaten.first();
  if (kandidaten.size() > 1) return QString();
  QString text = trimme_blanks(argumente.join(QLatin1Char(' ')));
  if (text.isEmpty()) return QString();
  text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('"'), QLatin1Char(' '));
  text = trimme_blanks(text);
  return unix_pfad(text.section(QLatin1Char(' '), 0, 0));
}

QString vdds_patientendatei(const QStringList& argumente) {
  if (trimme_blanks(argumente.join(QLatin1Char(' '))).isEmpty()) return QString();
  const QString name = vdds_dateiname(argumente);
  if (!ist_datei(name)) return QString();
  const QString datei = QFileInfo(name).absoluteFilePath();
  return ist_patientendatei(datei) ? datei : QString();
}

bool ist_patientendatei(const QString& datei) {
  vdds_ini.setPath(datei);
  QStringList abschnitte;
  int32_t anzahl = 0;
  vdds_ini.EnumerateAllSections(abschnitte, anzahl);
  for (const QString& a : abschnitte)
    if (a.toUpper() == QLatin1String("PATIENT")) return true;
  return false;
}

bool melde_fehlende_patientendatei(const QStringList& argumente) {
  const QString uebergeben = trimme_blanks(argumente.join(QLatin1Char(' ')));
  if (uebergeben.isEmpty()) return false;
  const QString name = vdds_dateiname(argumente);
  if (ist_datei(name)) return melde_unlesbare_patientendatei(QFileInfo(name).absoluteFilePath());
  const QStringList kandidaten = dateikandidaten(argumente);
  if (kandidaten.size() > 1) {
    QStringList namen;
    for (const QString& k : kandidaten) namen << QDir::toNativeSeparators(k);
    melde_nicht_uebernommen(
        QStringLiteral("Die übergebene Patientendatei %1 ist nicht eindeutig, sie kann jede "
                       "dieser Dateien meinen:\r%2\rDeshalb wird kein Patient übernommen.")
            .arg(uebergeben, namen.join(QLatin1Char('\r'))));
    return true;
  }
  melde_nicht_uebernommen(QStringLiteral("Die übergebene Patientendatei %1 wurde nicht "
                                         "gefunden, deshalb wird kein Patient übernommen.")
                              .arg(uebergeben));
  return true;
}

bool melde_unlesbare_patientendatei(const QString& datei) {
  std::optional<QSysInfo::Endian> utf16;
  const QString grund = unlesbar_weil(datei, &utf16);
  if (grund.isEmpty()) return false;
  // The practice program waits for an answer in the file: it gets one where the file can
  // be written without harm.
  bool beantwortet = false;
  if (utf16) {
    beantwortet = quittiere_utf16(datei, *utf16);
  } else if (platform::writePrivateProfileString(QStringLiteral("Patient"),
                                                 QStringLiteral("ERRORLEVEL"),
                                                 QStringLiteral("1"), datei)) {
    beantwortet = platform::writePrivateProfileString(
        QStringLiteral("Patient"), QStringLiteral("READY"), QStringLiteral("1"), datei);
  }
  melde_nicht_uebernommen(
      QStringLiteral("Die Patientendatei %1 kann nicht gelesen werden, %2, deshalb wird kein "
                     "Patient übernommen%3")
          .arg(QDir::toNativeSeparators(datei), grund,
               beantwortet ? QStringLiteral(".")
                           : QStringLiteral(", und das Praxisprogramm erhält darin keine "
                                            "Antwort.")));
  return true;
}

bool pruefe_kommandozeile(QString& uebergabe) {
  const QStringList argumente = kommandozeile();
  if (trimme_blanks(argumente.join(QLatin1Char(' '))).isEmpty()) return false;
  // No file, several or one that cannot be read: the practice program believes it handed a
  // patient over, and the user learns why none is.
  if (melde_fehlende_patientendatei(argumente)) {
    uebergabe = QStringLiteral("");
    return false;
  }
  // Absolute, so that the INI functions read this file and not one in the Windows folder.
  const QString datei = QFileInfo(vdds_dateiname(argumente)).absoluteFilePath();
  if (!ist_patientendatei(datei)) return false;

  uebergabe = lies_vdds_patientendatei(datei) ? pateintrag() : QStringLiteral("");
  return false;
}

bool quittiere_vdds(const QString& datei, bool uebernommen) {
  vdds_ini.setPath(datei);
  vdds_ini.setSection(QStringLiteral("Patient"));
  // ERRORLEVEL first: a practice program that sees READY reads the final ERRORLEVEL; READY
  // without it would leave the practice program guessing.
  vdds_ini.setKey(QStringLiteral("ERRORLEVEL"));
  vdds_ini.setValue(uebernommen ? QStringLiteral("0") : QStringLiteral("1"));
  if (vdds_ini.Success()) {
    vdds_ini.setKey(QStringLiteral("READY"));
    vdds_ini.setValue(QStringLiteral("1"));
    if (vdds_ini.Success()) return true;
  }
  // Nobody else can tell the user that the practice program waits in vain.
  melde_nicht_uebernommen(QStringLiteral("Die Patientendatei %1 kann nicht beschrieben werden, "
                                         "deshalb erhält das Praxisprogramm keine Antwort zum "
                                         "übergebenen Patienten %2.")
                              .arg(QDir::toNativeSeparators(datei), vdds_patientenname(datei)));
  return false;
}

QString vdds_patientenname(const QString& datei) {
  lies_patientenabschnitt(datei);
  const QString patid = patientenwert("PATID");
  return patientenname(patientenwert("LASTNAME"), patientenwert("FIRSTNAME"), patid);
}

bool lies_vdds_patientendatei(const QString& datei) {
  lies_patientenabschnitt(datei);
  Uebergabe u;
  u.patid = patientenwert("PATID");
  u.nachname = patientenwert("LASTNAME");
  u.vorname = patientenwert("FIRSTNAME");
  u.titel = patientenwert("TITLE");
  u.geburtstag = patientenwert("BIRTHDAY");
  u.geschlecht = patientenwert("SEX");
  patientenwert("SALUTATION");
  u.strasse = patientenwert("STREET");
  u.ort = patientenwert("CITY");
  u.plz = patientenwert("ZIP");

  // A section that names nobody would store a patient nobody can find again.
  if (u.nachname.isEmpty() && u.vorname.isEmpty()) {
    quittiere_vdds(datei, false);
    melde_nicht_uebernommen(QStringLiteral("Die übergebene Patientendatei %1 nennt weder "
                                           "Nachnamen noch Vornamen, deshalb wird kein Patient "
                                           "übernommen.")
                                .arg(QDir::toNativeSeparators(datei)));
    return false;
  }

  // The practice program waits for the acknowledgement whatever becomes of the patient; it
  // says whether the patient was taken over. It comes before any message: the practice
  // program must not wait for the user's click.
  // Boxes the takeover raises on its way (no set could be numbered, say) wait for it too.
  bool uebernommen = false;
  QString meldung;
  {
    platform::InfoBoxesHeldBack danach;
    try {
      uebernommen = uebernimm_patient(u, meldung);
    } catch (...) {
      quittiere_vdds(datei, false);
      throw;
    }
    quittiere_vdds(datei, uebernommen);
  }
  if (!meldung.isEmpty()) melde_nicht_uebernommen(meldung);
  return uebernommen;
}

bool suche_patnr(const QString& patnr) {
  DB_Interface& db = datenbank();
  QString gesucht = trimme_blanks(patnr);
  // Stored cut to the field's width: a longer number is found by what the field holds.
  if (dbases* p = db.tabelle(P)) {
    const int breite = p->FieldLength(p->feldnummer(QStringLiteral("PATNR")));
    if (breite > 0 && gesucht.size() > breite) gesucht = trimme_blanks(gesucht.left(breite));
  }
  // An empty number would pick the first patient stored without one.
  if (gesucht.isEmpty()) return false;
  return suche_person([&] { return trimme_blanks(db.hole_datum(P, "Patnr")) == gesucht; });
}

QString mach_datum(const QString& tag, const QString& monat, const QString& jahr) {
  QString j = jahr;
  if (j.size() > 4) j = j.right(4);
  if (j.isEmpty()) j = QStringLiteral("1983");
  return zweistellig(tag) + zweistellig(monat) + j;
}
