#include "vdds/vdds_import.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>

#include "datastore/DB_Interface.h"
#include "findings/patientendaten.h"
#include "findings/patientenliste.h"
#include "platform/app.h"
#include "platform/clock.h"
#include "platform/cp1252.h"
#include "platform/messagebox.h"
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

// The parts of a path that a caller did not quote, split at its runs of blanks, which the
// split leaves no trace of: the one file whose name has one or more blanks at every split.
// Empty when no file fits, or more than one: another patient's file must not be taken.
QString mit_blankfolgen(const QStringList& teile) {
  const QChar luecke(0x01);
  const QString name = trimme_blanks(teile.join(luecke));
  const qsizetype erste = name.indexOf(luecke);
  if (erste < 0) return QString();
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
    if (schnitt < 3) return QString();
    basis = platform::unixPath(vorn);
  } else {
    basis = vorn.isEmpty() ? QStringLiteral(".") : vorn;
  }
  if (basis.isEmpty() || !QFileInfo(basis).isDir()) return QString();

  static const QRegularExpression unix_trenner(QStringLiteral("/"));
  static const QRegularExpression windows_trenner(QStringLiteral("[\\\\/]"));
  QStringList orte{basis};
  for (const QString& glied :
       name.mid(schnitt).split(laufwerk ? windows_trenner : unix_trenner, Qt::SkipEmptyParts)) {
    if (glied == QLatin1String(".") || glied == QLatin1String("..")) return QString();
    QStringList stuecke;
    for (const QString& stueck : glied.split(luecke))
      stuecke << QRegularExpression::escape(stueck);
    const QString muster = QLatin1Char('^') + stuecke.join(QStringLiteral(" +")) + QLatin1Char('$');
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
    if (orte.isEmpty()) return QString();
  }
  QStringList dateien;
  for (const QString& ort : std::as_const(orte))
    if (ist_datei(ort)) dateien << ort;
  return dateien.size() == 1 ? dateien.first() : QString();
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

// BIRTHDAY as the date text DDMMYYYY: given as YYYYMMDD, or as DD.MM.YYYY, and a day of the
// calendar. Anything else is a birth date nobody gave, stored blank (shown as 01.01.1901),
// as a missing BIRTHDAY is.
QString geburtsdatum(const QString& wert) {
  static const QRegularExpression vdds(QStringLiteral("^([0-9]{4})([0-9]{2})([0-9]{2})$"));
  static const QRegularExpression deutsch(
      QStringLiteral("^([0-9]{2})\\.([0-9]{2})\\.([0-9]{4})$"));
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

// Makes current the first PERSON record without a patient number that has these names and
// this birth date; true then. Not found: the tables return to the records current at the
// call.
bool suche_ohne_patnr(const QString& nachname, const QString& vorname, const QString& gebdatum) {
  DB_Interface& db = datenbank();
  const QString n = gestutzt(nachname, QStringLiteral("NACHNAME"));
  const QString v = gestutzt(vorname, QStringLiteral("VORNAME"));
  return suche_person([&] {
    return trimme_blanks(db.hole_datum(P, "Patnr")).isEmpty() &&
           trimme_blanks(db.hole_datum(P, "Nachname")) == n &&
           trimme_blanks(db.hole_datum(P, "Vorname")) == v &&
           trimme_blanks(db.hole_datum(P, "gebdatum")) == gebdatum;
  });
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
  if (trimme_blanks(u.patid).isEmpty() && suche_ohne_patnr(u.nachname, u.vorname, gebdatum))
    return true;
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
  // A practice program that starts us without a shell passes a path with blanks as one
  // argument; the token rule alone would cut it at its first blank.
  if (!argumente.isEmpty()) {
    const QString ganz = unix_pfad(argumente.first());
    if (ist_datei(ganz)) return ganz;
  }
  // One that does not quote such a path (CreateProcessA) has it split into arguments at its
  // blanks: together, as the one command line they were, they name the file.
  for (qsizetype n = argumente.size(); n >= 2; --n) {
    const QString zusammen = unix_pfad(trimme_blanks(argumente.mid(0, n).join(QLatin1Char(' '))));
    if (ist_datei(zusammen)) return zusammen;
  }
  // Where that path had runs of blanks, only the file system knows how many.
  for (qsizetype n = argumente.size(); n >= 2; --n) {
    const QString datei = mit_blankfolgen(argumente.mid(0, n));
    if (!datei.isEmpty()) return datei;
  }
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
  if (uebergeben.isEmpty() || ist_datei(vdds_dateiname(argumente))) return false;
  melde_nicht_uebernommen(QStringLiteral("Die übergebene Patientendatei %1 wurde nicht "
                                         "gefunden, deshalb wird kein Patient übernommen.")
                              .arg(uebergeben));
  return true;
}

bool pruefe_kommandozeile(QString& uebergabe) {
  const QStringList argumente = kommandozeile();
  if (trimme_blanks(argumente.join(QLatin1Char(' '))).isEmpty()) return false;
  const QString name = vdds_dateiname(argumente);
  if (!ist_datei(name)) {
    // The practice program believes it handed a patient over.
    melde_fehlende_patientendatei(argumente);
    uebergabe = QStringLiteral("");
    return false;
  }
  // Absolute, so that the INI functions read this file and not one in the Windows folder.
  const QString datei = QFileInfo(name).absoluteFilePath();
  if (!QFileInfo(datei).isReadable()) {
    quittiere_vdds(datei, false);
    melde_nicht_uebernommen(
        QStringLiteral("Die Patientendatei %1 kann nicht gelesen werden, deshalb wird kein "
                       "Patient übernommen.")
            .arg(QDir::toNativeSeparators(datei)));
    uebergabe = QStringLiteral("");
    return false;
  }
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
