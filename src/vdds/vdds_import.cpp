#include "vdds/vdds_import.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "datastore/DB_Interface.h"
#include "findings/patientenliste.h"
#include "platform/app.h"
#include "platform/clock.h"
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

// Trims blanks only, as the classic Trim does (a TAB stays).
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
// on unchanged: the file is found through the prefix's drive links.
QString unix_pfad(const QString& name) {
  return platform::isDrivePath(name) ? platform::unixPath(name) : name;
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
  if (!argumente.isEmpty() && ist_datei(unix_pfad(argumente.first())))
    return unix_pfad(argumente.first());
  QString text = trimme_blanks(argumente.join(QLatin1Char(' ')));
  if (text.isEmpty()) return QString();
  text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('"'), QLatin1Char(' '));
  text = trimme_blanks(text);
  return unix_pfad(text.section(QLatin1Char(' '), 0, 0));
}

bool pruefe_kommandozeile(QString& uebergabe) {
  const QStringList argumente = kommandozeile();
  if (trimme_blanks(argumente.join(QLatin1Char(' '))).isEmpty()) return false;
  const QString name = vdds_dateiname(argumente);
  if (!ist_datei(name)) {
    uebergabe = QStringLiteral("");
    return false;
  }
  // Absolute, so that the INI functions read this file and not one in the Windows folder.
  const QString datei = QFileInfo(name).absoluteFilePath();
  vdds_ini.setPath(datei);
  QStringList abschnitte;
  int32_t anzahl = 0;
  vdds_ini.EnumerateAllSections(abschnitte, anzahl);
  bool ist_patientendatei = false;
  for (const QString& a : abschnitte)
    if (a.toUpper() == QLatin1String("PATIENT")) ist_patientendatei = true;
  if (!ist_patientendatei) return false;

  uebergabe = lies_vdds_patientendatei(datei) ? pateintrag() : QStringLiteral("");
  return false;
}

bool lies_vdds_patientendatei(const QString& datei) {
  vdds_ini.setPath(datei);
  vdds_ini.setSection(QStringLiteral("Patient"));
  vdds_ini.setDefault(QString());
  const auto lies = [](const char* schluessel) {
    vdds_ini.setKey(QString::fromLatin1(schluessel));
    return vdds_ini.Value();
  };
  QString patid = lies("PATID");
  QString nachname = lies("LASTNAME");
  QString vorname = lies("FIRSTNAME");
  QString titel = lies("TITLE");
  const QString geburtstag = lies("BIRTHDAY");
  const QString geschlecht = lies("SEX");
  lies("SALUTATION");
  QString strasse = lies("STREET");
  QString ort = lies("CITY");
  QString plz = lies("ZIP");

  // The practice program waits for the acknowledgement whatever becomes of the patient.
  vdds_ini.setKey(QStringLiteral("READY"));
  vdds_ini.setValue(QStringLiteral("1"));
  vdds_ini.setKey(QStringLiteral("ERRORLEVEL"));
  vdds_ini.setValue(QStringLiteral("0"));

  if (suche_patnr(patid)) return true;

  // A free set would be made current without its data: another patient's entry, or an
  // empty one, would then stand for the handed-over patient.
  DB_Interface& db = datenbank();
  if (!db.darf_schreiben()) {
    platform::msgBox(QStringLiteral("Die Datenbanken sind gesperrt, deshalb kann der "
                                    "übergebene Patient nicht übernommen werden."),
                     platform::MsgButtons::OK, platform::MsgIcon::Exclamation,
                     platform::appTitle());
    return false;
  }
  if (!db.setze_auf_leeren_datensatz()) return false;

  QString anrede = geschlecht.toUpper() == QLatin1String("M") ? QStringLiteral("Herr")
                                                              : QStringLiteral("Frau");
  db.schreibe_datum(P, "Anrede", leer1(anrede));
  db.schreibe_datum(P, "Geehrter", leer1(titel));
  db.schreibe_datum(P, "Vorname", leer1(vorname));
  db.schreibe_datum(P, "Nachname", leer1(nachname));
  db.schreibe_datum(P, "Strasse", leer1(strasse));
  db.schreibe_datum(P, "PLZ", leer1(plz));
  db.schreibe_datum(P, "Ort", leer1(ort));
  db.schreibe_datum(P, "Patnr", leer1(patid));
  QString tag = geburtstag.mid(6, 2), monat = geburtstag.mid(4, 2), jahr = geburtstag.left(4);
  db.schreibe_datum(P, "gebdatum", mach_datum(leer1(tag), leer1(monat), leer1(jahr)));
  db.schreibe_datum(P, "untdatum",
                    platform::clock().now().date().toString(QStringLiteral("ddMMyyyy")));
  db.schreibe_gesamt(P);
  return true;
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
  db.speichere_satzzeiger();
  db.erster_satz(P);
  const int32_t n = db.anzahl_datensaetze(P);
  bool gefunden = false;
  for (int32_t i = 1; i <= n && !gefunden; ++i) {
    db.gehe_zu_satz(P, i);
    gefunden = trimme_blanks(db.hole_datum(P, "Patnr")) == gesucht;
  }
  if (gefunden) db.speichere_satzzeiger();
  db.setze_satzzeiger_zurueck();
  return gefunden;
}

QString mach_datum(const QString& tag, const QString& monat, const QString& jahr) {
  QString j = jahr;
  if (j.size() > 4) j = j.right(4);
  if (j.isEmpty()) j = QStringLiteral("1983");
  return zweistellig(tag) + zweistellig(monat) + j;
}
