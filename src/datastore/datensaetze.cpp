// Record sets: numbering, new and reused sets, alignment, the walk back to the record memory
// and complete deletion.
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include <QDir>
#include <vector>

#include "datastore/DB_Interface.h"
#include "datastore/dbpfad.h"
#include "platform/app.h"
#include "platform/messagebox.h"
#include "platform/runtime_error.h"
#include "support/ShowErrMsg.h"
#include "support/helpers.h"

namespace {

const QString P = QStringLiteral("PERSON");
const QString C1 = QStringLiteral("CMDDAT1");
const QString C2 = QStringLiteral("CMDDAT2");
const QString kDatnummer = QStringLiteral("DATNUMMER");
const QString kFrei = QStringLiteral("Neuer_Patient");

QString text(const QString& wert) { return wert.isNull() ? QStringLiteral("") : wert; }

// Whether a DATNUMMER text carries this number. A blank text, or one that does not begin
// with a number, belongs to no set.
bool traegt_nummer(const QString& datnummer, int32_t nummer) {
  bool hat_zahl = false;
  const double wert = lies_zahl(datnummer, &hat_zahl);
  return hat_zahl && wert == double(nummer);
}

// A number for a new set: 32 bits, and its text must fit DATNUMMER in all three tables.
int32_t pruefe_nummer(DB_Interface& db, int64_t nummer) {
  if (nummer > std::numeric_limits<int32_t>::max() || nummer < std::numeric_limits<int32_t>::min())
    throw platform::RuntimeError(6);
  const QString t = QString::number(nummer);
  for (const QString& name : {P, C1, C2}) {
    dbases* d = db.tabelle(name);
    if (t.size() > d->FieldLength(d->feldnummer(kDatnummer)))
      throw platform::RuntimeError(
          6, QStringLiteral("Die Datensatznummer %1 passt nicht in das Feld DATNUMMER der Tabelle %2.")
                 .arg(t, name));
  }
  return int32_t(nummer);
}

// A set handed over with a practice's patient number but without names is a patient too.
bool ist_frei(const QString& nachname, const QString& vorname, const QString& patnr) {
  if (!patnr.isEmpty()) return false;
  return nachname == kFrei || (nachname + vorname).isEmpty();
}

// Whether every field of the current record is blank.
bool ist_leer(const dbases& d) {
  for (int k = 1; k <= d.NoFields(); ++k)
    if (!text(d.GetData(k)).isEmpty()) return false;
  return true;
}

// The PERSON fields a walk over the records reads, looked up once.
struct PersonFelder {
  explicit PersonFelder(const dbases& p)
      : dn(p.feldnummer(kDatnummer)),
        nachname(p.feldnummer(QStringLiteral("NACHNAME"))),
        vorname(p.feldnummer(QStringLiteral("VORNAME"))),
        patnr(p.feldnummer(QStringLiteral("PATNR"))) {}
  // Whether the record p stands on is free.
  bool frei(const dbases& p) const {
    return ist_frei(text(p.GetData(nachname)), text(p.GetData(vorname)), text(p.GetData(patnr)));
  }
  Feld dn, nachname, vorname, patnr;
};

// The whole number a DATNUMMER text carries exactly, if any.
std::optional<int32_t> genaue_nummer(const QString& datnummer) {
  bool hat_zahl = false;
  const double wert = lies_zahl(datnummer, &hat_zahl);
  if (!hat_zahl || wert != std::floor(wert) || wert < std::numeric_limits<int32_t>::min() ||
      wert > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return int32_t(wert);
}

// The numbers of new sets no longer fit: told once per attempt, in place of an overflow error.
void melde_nummern_erschoepft() {
  QString ordner = dbpfad;
  ordner = pathcomplete(ordner);
  if (ordner.endsWith(QLatin1Char('/'))) ordner.chop(1);
  platform::msgBox(QStringLiteral("Im Datenordner %1 kann kein weiterer Datensatz angelegt "
                                  "werden: die Datensatznummern sind ausgeschöpft.")
                       .arg(QDir::toNativeSeparators(ordner)),
                   platform::MsgButtons::OK, platform::MsgIcon::Exclamation,
                   platform::appTitle());
}

}  // namespace

bool DB_Interface::schreibe_satz(const QString& name) {
  if (!darf_schreiben()) return false;
  tabelle(name)->UpDate();
  return true;
}

std::optional<int32_t> DB_Interface::erzeuge_neuen_datensatz() {
  // Above every number of all three tables: findings records left without a PERSON record
  // (a copy killed while appending) must not become the new patient's.
  int64_t hoechste = -10;
  bool person_ohne_nummer = false;
  for (const QString& name : {P, C1, C2}) {
    dbases* d = tabelle(name);
    const int32_t anzahl = d->lies_satzanzahl();
    dbases::Stapellesen stapel(*d);
    const Feld dn(d->feldnummer(kDatnummer));
    for (int32_t i = 1; i <= anzahl; ++i) {
      d->Go(i);
      const QString t = text(d->GetData(dn));
      if (t.isEmpty() && name == P) person_ohne_nummer = true;
      hoechste = std::max<int64_t>(hoechste, t.isEmpty() ? -10 : lies_satznummer(t));
    }
  }
  const int32_t nummer = pruefe_nummer(*this, hoechste + 1);
  if (!db_neuer_satz(nummer, !person_ohne_nummer)) return std::nullopt;
  for (const QString& name : {P, C1, C2})
    if (!schreibe_satz(name)) return std::nullopt;
  return nummer;
}

bool DB_Interface::db_neuer_satz(int32_t nummer) { return db_neuer_satz(nummer, false); }

bool DB_Interface::db_neuer_satz(int32_t nummer, bool leere_nehmen) {
  if (!darf_schreiben()) return false;
  // A set is whole in all three tables or in none: an append the disk refuses takes back
  // those already made, so that no PERSON record stands without its findings records.
  std::vector<std::pair<dbases*, dbases::Ende>> enden;
  for (const QString& name : {P, C1, C2})
    enden.emplace_back(tabelle(name), tabelle(name)->merke_ende());
  try {
    for (const QString& name : {P, C1, C2}) neuer_satz_in(name, nummer, leere_nehmen);
  } catch (...) {
    for (auto& [d, ende] : enden) d->setze_ende_zurueck(ende);
    throw;
  }
  bool ok = true;
  for (const QString& name : {P, C1, C2})
    ok = schreibe_datum_intern(name, kDatnummer, QString::number(nummer)) && ok;
  return ok;
}

bool DB_Interface::setze_auf_leeren_datensatz() {
  // The searches move the tables; when no set can be made current, all three go back to the
  // records (and buffers) of the set that was current, so that nothing is written elsewhere.
  struct Stand {
    dbases* tabelle;
    int32_t satz;
    QByteArray puffer;
  };
  std::vector<Stand> vorher;
  for (const QString& name : {P, C1, C2})
    if (dbases* d = tabelle(name)) vorher.push_back({d, d->RecordNumber(), d->RecBuf()});
  bool ok = false;
  schritt_mit_loesung(QStringLiteral("Error in Module2: Sub setze_auf_leeren_datensatz"),
                      QStringLiteral("setze_auf_leeren_datensatz"), [&] {
                        try {
                          ok = suche_leeren_datensatz();
                        } catch (const platform::RuntimeError& e) {
                          if (e.number() != 6) throw;
                          melde_nummern_erschoepft();
                        }
                      });
  if (ok) return true;
  for (const Stand& s : vorher) {
    schritt_mit_loesung(QStringLiteral("Error in Module2: Sub setze_auf_leeren_datensatz"),
                        QStringLiteral("setze_auf_leeren_datensatz"), [&] {
                          if (s.satz >= 1 && s.satz <= s.tabelle->NoRecords())
                            s.tabelle->Go(s.satz);
                          else
                            s.tabelle->kein_satz();
                          s.tabelle->setze_buffer(s.puffer);
                        });
  }
  return false;
}

bool DB_Interface::suche_leeren_datensatz() {
  if (!darf_schreiben()) return false;
  dbases* p = tabelle(P);
  const int32_t anzahl = p->lies_satzanzahl();
  double hoechste = -10;
  int32_t frei = 0;
  int32_t ohne_nummer = 0;  // PERSON records with a blank number
  // How many PERSON records carry each number: a free set whose number another record
  // carries shares its findings records with a living patient and is never reused.
  std::unordered_map<int32_t, int32_t> traeger;
  {
    // The walks only read; the writes below come after the blocks are gone.
    for (const QString& name : {C1, C2}) {
      dbases* d = tabelle(name);
      const int32_t n = d->lies_satzanzahl();
      dbases::Stapellesen stapel(*d);
      const Feld dn(d->feldnummer(kDatnummer));
      for (int32_t i = 1; i <= n; ++i) {
        d->Go(i);
        hoechste = std::max(hoechste, lies_zahl(text(d->GetData(dn))));
      }
    }
    dbases::Stapellesen stapel(*p);
    const PersonFelder felder(*p);
    for (int32_t i = 1; i <= anzahl; ++i) {
      p->Go(i);
      const QString t = text(p->GetData(felder.dn));
      hoechste = std::max(hoechste, lies_zahl(t));
      if (const auto n = genaue_nummer(t)) ++traeger[*n];
      if (t.isEmpty()) ++ohne_nummer;
    }
    for (int32_t i = 1; i <= anzahl && frei == 0; ++i) {
      p->Go(i);
      if (!felder.frei(*p)) continue;
      const QString t = text(p->GetData(felder.dn));
      bool hat_zahl = false;
      lies_zahl(t, &hat_zahl);
      if (hat_zahl) {
        // A number that is no whole number would be rounded into another set's number.
        if (!genaue_nummer(t)) continue;
        const int32_t n = lies_satznummer(t);
        const int32_t eigene = genaue_nummer(t) == n ? 1 : 0;
        if (traeger[n] > eigene) continue;
      }
      frei = i;
    }
  }
  hoechste += 1;

  if (frei == 0) return erzeuge_neuen_datensatz().has_value();

  // PERSON stands on the free record; it keeps its number, or gets the next one.
  bool hat_zahl = false;
  const QString dn = text(p->GetData(kDatnummer));
  lies_zahl(dn, &hat_zahl);
  int32_t nummer = 0;
  if (hat_zahl) {
    nummer = lies_satznummer(dn);
  } else {
    nummer = pruefe_nummer(*this, runde_gerade(hoechste));
    if (!schreibe_datum_intern(P, QStringLiteral("datnummer"), QString::number(nummer)) ||
        !schreibe_satz(P))
      return false;
    --ohne_nummer;
  }
  // The set's findings and notes name start blank, so no patient inherits them.
  for (const QString& name : {C1, C2}) {
    if (richte_aus(name, nummer, true, ohne_nummer == 0) == Ausrichtung::fehlt) return false;
    dbases* d = tabelle(name);
    for (int k = 2; k <= d->NoFields(); ++k) d->WriteData(k, QString());
    if (!schreibe_satz(name)) return false;
  }
  return true;
}

void DB_Interface::neuer_satz_in(const QString& name, int32_t nummer, bool leere_nehmen) {
  dbases* d = tabelle(name);
  int32_t leer_ab = 0;
  if (leere_nehmen && name != P) {
    const int32_t anzahl = d->lies_satzanzahl();
    dbases::Stapellesen stapel(*d);
    // Only records left blank by a copy killed while appending: a number-less record that
    // holds anything (a notes name, findings) is someone's and stays as it is.
    for (int32_t i = anzahl; i >= 1; --i) {
      d->Go(i);
      if (!ist_leer(*d)) break;
      leer_ab = i;
    }
  }
  if (leer_ab > 0) {
    d->Go(leer_ab);
    for (int k = 1; k <= d->NoFields(); ++k) d->WriteData(k, QString());
    d->WriteData(kDatnummer, QString::number(nummer));
    d->UpDate();
    return;
  }
  d->kein_satz();
  d->WriteData(kDatnummer, QString::number(nummer));
  d->haenge_an(d->RecBuf());
}

DB_Interface::Ausrichtung DB_Interface::richte_aus(const QString& name, int32_t nummer,
                                                   bool anhaengen, bool leere_nehmen) {
  dbases* d = tabelle(name);
  const int32_t anzahl = d->lies_satzanzahl();
  {
    dbases::Stapellesen stapel(*d);
    const Feld dn(d->feldnummer(kDatnummer));
    for (int32_t i = 1; i <= anzahl; ++i) {
      d->Go(i);
      if (traegt_nummer(text(d->GetData(dn)), nummer)) return Ausrichtung::gefunden;
    }
  }
  if (name == P) return Ausrichtung::fehlt;
  // CMDDAT1 or CMDDAT2 lacks the set: add its record, never use another set's. A number
  // PERSON does not hold is no set; nothing is added for it.
  if (anhaengen && darf_schreiben()) {
    neuer_satz_in(name, nummer, leere_nehmen);
    if (schreibe_datum_intern(name, kDatnummer, QString::number(nummer)) && schreibe_satz(name))
      return Ausrichtung::angehaengt;
  }
  d->kein_satz();
  d->WriteData(kDatnummer, QString::number(nummer));
  return Ausrichtung::fehlt;
}

bool DB_Interface::synchronisiere_datenbanken(int32_t nummer) {
  bool fehlt = false;
  bool person_hat = false;
  for (const QString& name : {P, C1, C2}) {
    const bool ok = schritt_mit_loesung(
        QStringLiteral("Error in Module2: Sub synchronisiere_datenbanken"),
        QStringLiteral("synchronisiere_datenbanken"), [&] {
          const Ausrichtung a = richte_aus(name, nummer, person_hat);
          if (name == P) person_hat = a == Ausrichtung::gefunden;
          fehlt = a != Ausrichtung::gefunden || fehlt;
        });
    if (!ok) fehlt = true;
  }
  return fehlt;
}

void DB_Interface::setze_satzzeiger_zurueck() {
  const std::pair<QString, double> ziele[] = {
      {P, satzzeiger_person}, {C1, satzzeiger_cmddat1}, {C2, satzzeiger_cmddat2}};
  for (const auto& ziel : ziele) {
    dbases* d = tabelle(ziel.first);
    const double nummer = ziel.second;
    const Feld dn(d->feldnummer(kDatnummer));
    auto passt = [&] { return lies_zahl(text(d->GetData(dn))) == nummer; };
    if (passt()) continue;
    dbases::Stapellesen stapel(*d);
    d->Go(-1);
    while (!passt() && !d->eof()) d->Go(-4);
  }
}

bool DB_Interface::loesche_aktuellen_satz_vollstaendig() {
  bool ok = false;
  schritt_mit_loesung(
      QStringLiteral("Error in Datenbankschnittstelle: Sub loesche_aktuellen_satz_vollstaendig"),
      QStringLiteral("loesche_aktuellen_satz_vollstaendig"), [&] {
        if (!darf_schreiben()) return;
        dbases* p = tabelle(P);
        const int32_t satz = p->RecordNumber();
        if (satz < 1 || satz > p->NoRecords()) return;
        bool hat_zahl = false;
        const double nummer = lies_zahl(text(p->GetData(kDatnummer)), &hat_zahl);
        if (!hat_zahl) return;
        // Findings records numbered like another living patient's set are that patient's too.
        bool geteilt = false;
        for (int32_t r : lebende_traeger(nummer)) geteilt = geteilt || r != satz;
        // A findings table standing on no record has none for this set; one standing on
        // another set's record means the tables are not on one set: nothing is deleted.
        std::vector<dbases*> saetze{p};
        for (const QString& name : {C1, C2}) {
          dbases* d = tabelle(name);
          if (d->RecordNumber() < 1 || d->RecordNumber() > d->NoRecords()) continue;
          bool d_zahl = false;
          const double d_nummer = lies_zahl(text(d->GetData(kDatnummer)), &d_zahl);
          if (!d_zahl || d_nummer != nummer) return;
          if (!geteilt) saetze.push_back(d);
        }
        for (dbases* d : saetze) {
          for (int k = 2; k <= d->NoFields(); ++k) d->WriteData(k, QString());
          if (!darf_schreiben()) return;
          d->UpDate();
        }
        if (!schreibe_datum_intern(P, QStringLiteral("NACHNAME"), kFrei) || !schreibe_satz(P))
          return;
        ok = true;
      });
  return ok;
}

std::vector<int32_t> DB_Interface::lebende_traeger(double nummer) {
  std::vector<int32_t> traeger;
  dbases* p = tabelle(P);
  const int32_t vorher = p->RecordNumber();
  const QByteArray puffer = p->RecBuf();
  const int32_t anzahl = p->lies_satzanzahl();
  {
    dbases::Stapellesen stapel(*p);
    const PersonFelder felder(*p);
    for (int32_t i = 1; i <= anzahl; ++i) {
      p->Go(i);
      bool hat_zahl = false;
      if (lies_zahl(text(p->GetData(felder.dn)), &hat_zahl) != nummer || !hat_zahl) continue;
      if (!felder.frei(*p)) traeger.push_back(i);
    }
  }
  if (vorher >= 1 && vorher <= p->NoRecords())
    p->Go(vorher);
  else
    p->kein_satz();
  p->setze_buffer(puffer);
  return traeger;
}

bool DB_Interface::aktueller_satz_schreibbar() {
  if (!darf_schreiben()) return true;
  dbases* p = tabelle(P);
  bool hat_zahl = false;
  const QString dn = text(p->GetData(kDatnummer));
  const double nummer = lies_zahl(dn, &hat_zahl);
  // No record at all (an empty table): an error of the caller, reported as such.
  if (p->RecordNumber() < 1 || p->RecordNumber() > p->NoRecords())
    throw platform::RuntimeError(63);
  bool passt = hat_zahl;
  for (const QString& name : {C1, C2}) {
    dbases* d = tabelle(name);
    bool d_zahl = false;
    const double d_nummer = lies_zahl(text(d->GetData(kDatnummer)), &d_zahl);
    passt = passt && d->RecordNumber() >= 1 && d->RecordNumber() <= d->NoRecords() && d_zahl &&
            d_nummer == nummer;
  }
  if (passt) return true;
  QString ordner = dbpfad;
  ordner = pathcomplete(ordner);
  if (ordner.endsWith(QLatin1Char('/'))) ordner.chop(1);
  platform::msgBox(QStringLiteral("Zum Patienten mit der Datensatznummer \"%1\" gibt es in "
                                  "cmddat1.fct und cmddat2.fct im Datenordner %2 keine eigenen "
                                  "Befunddatensätze. Damit kein anderer Patient überschrieben "
                                  "wird, wurde nichts gespeichert.")
                       .arg(dn, QDir::toNativeSeparators(ordner)),
                   platform::MsgButtons::OK, platform::MsgIcon::Exclamation,
                   platform::appTitle());
  return false;
}
