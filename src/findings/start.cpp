#include "findings/start.h"

#include <QChar>
#include <climits>
#include <cmath>
#include <vector>

#include "datastore/DB_Interface.h"
#include "datastore/dbpfad.h"
#include "datastore/semaphore.h"
#include "findings/patientenliste.h"
#include "platform/app.h"
#include "platform/messagebox.h"
#include "support/ShowErrMsg.h"
#include "support/ShowOpenDialog.h"
#include "support/helpers.h"

namespace {

const QString P = QStringLiteral("PERSON");
const QString C1 = QStringLiteral("CMDDAT1");
const QString C2 = QStringLiteral("CMDDAT2");
const QString kLoesung = QStringLiteral("Programmteil");

QString text(const QString& wert) { return wert.isNull() ? QStringLiteral("") : wert; }

QString datnummer(const QString& tabelle) {
  return text(datenbank().hole_datum(tabelle, "Datnummer")).trimmed();
}

bool tabellen_vorhanden(const QString& ordner) {
  // All three are tested, as a missing one may be reported by the file system late.
  const bool person = dateivorhanden(datei_im_ordner(ordner, QStringLiteral("person.fct")));
  const bool cmddat1 = dateivorhanden(datei_im_ordner(ordner, QStringLiteral("cmddat1.fct")));
  const bool cmddat2 = dateivorhanden(datei_im_ordner(ordner, QStringLiteral("cmddat2.fct")));
  return person && cmddat1 && cmddat2;
}

// The walk of the patient selection: from the first record forward until the Datnummer
// text equals PERSON's or the last record is reached.
void gehe_zu_datnummer(const QString& tabelle, const QString& nummer) {
  DB_Interface& db = datenbank();
  dbases* t = db.tabelle(tabelle);
  if (!t) return;
  dbases::Stapellesen stapel(*t);
  // The field is looked up once, not for each of perhaps 100,000 records.
  const Feld feld(t->feldnummer(QStringLiteral("Datnummer")));
  const auto dn = [&] { return text(db.hole_datum(tabelle, feld)).trimmed(); };
  db.erster_satz(tabelle);
  while (dn() != nummer && !db.end_of_file(tabelle)) db.naechster_satz(tabelle);
}

}  // namespace

void richte_befundtabellen_aus() {
  DB_Interface& db = datenbank();
  const QString nummer = datnummer(P);
  dbases* person = db.tabelle(P);
  const int32_t satz = person->RecordNumber();
  bool hat_zahl = false;
  const double wert = lies_zahl(nummer, &hat_zahl);
  if (hat_zahl && satz >= 1 && satz <= person->NoRecords()) {
    // Two PERSON records with one number: the findings records are the first living one's.
    const std::vector<int32_t> traeger = db.lebende_traeger(wert);
    if (!traeger.empty() && traeger.front() != satz) {
      db.tabelle(C1)->kein_satz();
      db.tabelle(C2)->kein_satz();
      return;
    }
  }
  gehe_zu_datnummer(C1, nummer);
  gehe_zu_datnummer(C2, nummer);
  const bool c1_fehlt = datnummer(C1) != nummer;
  const bool c2_fehlt = datnummer(C2) != nummer;
  if (!c1_fehlt && !c2_fehlt) return;

  // Only a whole number names findings records to add; another one is never rounded.
  if (satz >= 1 && satz <= person->NoRecords() && hat_zahl && wert == std::floor(wert) &&
      wert >= INT32_MIN && wert <= INT32_MAX) {
    // Adds the missing findings records (or stands on none when this copy may not write),
    // then puts PERSON back on its record in case another one carries the same number.
    db.synchronisiere_datenbanken(int32_t(wert));
    db.gehe_zu_satz(P, satz);
    return;
  }
  // No PERSON record, or one without a number: nothing to tie findings to.
  if (c1_fehlt) db.tabelle(C1)->kein_satz();
  if (c2_fehlt) db.tabelle(C2)->kein_satz();
}

bool open_database() {
  const QString label = QStringLiteral("Module2: Sub open_database");
  const auto schritt = [&](auto&& f) { return schritt_mit_loesung(label, kLoesung, f); };
  bool vorhanden = true;
  QString ordner_vorher = dbpfad;
  const bool hielt = semaphore_gesetzt;
  schritt([&] { vorhanden = ueberpruefe_datenbanken(dbpfad); });
  if (!vorhanden) return false;
  // A folder picked by the check has a lock of its own; the old one is given up.
  if (pathcomplete(ordner_vorher) != dbpfad)
    schritt([&] { nimm_sperre_des_datenordners(hielt); });
  DB_Interface& db = datenbank();
  schritt([&] {
    pathcomplete(dbpfad);
    db.oeffne_datenbank(P, datei_im_ordner(dbpfad, QStringLiteral("person.fct")));
  });
  schritt([&] { db.erster_satz(P); });
  schritt([&] { db.oeffne_datenbank(C1, datei_im_ordner(dbpfad, QStringLiteral("cmddat1.fct"))); });
  schritt([&] { db.oeffne_datenbank(C2, datei_im_ordner(dbpfad, QStringLiteral("cmddat2.fct"))); });
  schritt([&] { richte_befundtabellen_aus(); });
  schritt([&] { merke_satznummern(); });
  return true;
}

bool ueberpruefe_datenbanken(QString& ordner) {
  const QString label = QStringLiteral("Module2: Sub ueberpruefe_datenbanken");
  bool vorhanden = false;
  schritt_mit_loesung(label, kLoesung, [&] {
    pathcomplete(ordner);
    vorhanden = tabellen_vorhanden(ordner);
  });
  if (vorhanden) return true;
  schritt_mit_loesung(label, kLoesung, [&] { hole_datenbankname(ordner); });
  schritt_mit_loesung(label, kLoesung, [&] { vorhanden = tabellen_vorhanden(ordner); });
  if (vorhanden) return true;
  schritt_mit_loesung(label, kLoesung, [] {
    platform::msgBox(QStringLiteral("Das Programm kann die drei Datenbanken person, cmddat1 und "
                                    "cmddat2 nicht finden. Deshalb bricht es jetzt ab."),
                     platform::MsgButtons::OK, platform::MsgIcon::None, platform::appTitle());
  });
  programm_abbrechen();
  return false;
}

void hole_datenbankname(QString& ordner) {
  schritt_mit_loesung(QStringLiteral("Module2: Sub hole_datenbankname"), kLoesung, [&] {
    const QChar nul(u'\0');
    QString filter = QStringLiteral("Trelvano Datenbank (per*.fct)") + nul +
                     QStringLiteral("per*.fct") + nul + QStringLiteral("All Files (*.*)") + nul +
                     QStringLiteral("*.*") + nul;
    int32_t flags = 5;
    QString anfang = platform::programFolder();
    QString titel = QStringLiteral("Bitte wählen Sie die Datenbank") + QStringLiteral("person") +
                    QStringLiteral(" aus");
    const QString gewaehlt = ShowOpenDialog(filter, flags, anfang, titel);
    if (!gewaehlt.trimmed().isEmpty()) ordner = nurpfad(gewaehlt);
  });
}
