#include "findings/patientenliste.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QFile>
#include <QHash>
#include <QListView>
#include <QPushButton>
#include <algorithm>
#include <climits>
#include <cmath>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include "datastore/DB_Interface.h"
#include "datastore/sperrmeldung.h"
#include "support/ShowErrMsg.h"
#include "findings/befund.h"
#include "findings/datum.h"
#include "findings/patientendaten.h"
#include "findings/start.h"
#include "mainwindow/form/frmHaupt.h"
#include "platform/app.h"
#include "platform/events.h"
#include "platform/messagebox.h"
#include "platform/runtime_error.h"
#include "support/helpers.h"

namespace {

const QString P = QStringLiteral("PERSON");

QString namensteil(const QString& nachname, const QString& vorname) {
  return (nachname + QStringLiteral(", ") + vorname).left(28);
}

// Reads the entries of PERSON records by field number: a large list is walked record by
// record without looking field names up again.
class Personleser {
 public:
  Personleser() : p_(datenbank().tabelle(P)) {
    nachname_ = p_->feldnummer(QStringLiteral("NACHNAME"));
    vorname_ = p_->feldnummer(QStringLiteral("VORNAME"));
    sernr_ = p_->feldnummer(QStringLiteral("SERNR"));
    datnummer_ = p_->feldnummer(QStringLiteral("DATNUMMER"));
  }

  dbases* tabelle() const { return p_; }
  QString nachname() const { return leer(p_->GetData(Feld(nachname_))); }
  QString vorname() const { return leer(p_->GetData(Feld(vorname_))); }

  // The entry of the record PERSON stands on, from its names as read.
  QString eintrag(const QString& nachname, const QString& vorname) {
    return namensteil(nachname, vorname) + suffix();
  }

  // The number of the record set; empty when its DATNUMMER is no whole 32-bit number (a
  // rounded one could name another set).
  std::optional<int32_t> nummer() const {
    bool hat_zahl = false;
    const double wert = lies_zahl(leer(p_->GetData(Feld(datnummer_))), &hat_zahl);
    if (!hat_zahl || wert < INT32_MIN || wert > INT32_MAX || wert != std::floor(wert))
      return std::nullopt;
    return int32_t(wert);
  }

 private:
  // The suffix depends on the SERNR text alone: work it out once per text.
  QString suffix() {
    const QString sernr = leer(p_->GetData(Feld(sernr_)));
    auto it = suffixe_.constFind(sernr);
    if (it == suffixe_.constEnd()) it = suffixe_.insert(sernr, hole_usz_fuer_patientenbox());
    return *it;
  }

  dbases* p_;
  int nachname_ = 0, vorname_ = 0, sernr_ = 0, datnummer_ = 0;
  QHash<QString, QString> suffixe_;
};

struct Eintrag {
  QString text;
  std::optional<int32_t> nummer;
};

// The list of the patient box: the entries as text (display and edit role) with their
// record-set numbers (Qt::UserRole). It is replaced as a whole; a hundred thousand entries
// cost neither an item object nor a signal each.
class Patienteneintraege : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& eltern = QModelIndex()) const override {
    return eltern.isValid() ? 0 : int(eintraege_.size());
  }

  QVariant data(const QModelIndex& index, int rolle) const override {
    if (!index.isValid() || index.row() >= int(eintraege_.size())) return QVariant();
    const Eintrag& e = eintraege_[size_t(index.row())];
    if (rolle == Qt::DisplayRole || rolle == Qt::EditRole) return e.text;
    if (rolle == Qt::UserRole && e.nummer) return *e.nummer;
    return QVariant();
  }

  // QComboBox::clear().
  bool removeRows(int zeile, int anzahl, const QModelIndex& eltern) override {
    if (eltern.isValid() || zeile < 0 || anzahl < 1 || zeile + anzahl > rowCount()) return false;
    beginRemoveRows(eltern, zeile, zeile + anzahl - 1);
    eintraege_.erase(eintraege_.begin() + zeile, eintraege_.begin() + zeile + anzahl);
    endRemoveRows();
    return true;
  }

  // The row of the entry `text` of record set `nummer`, or -1.
  int zeile(const QString& text, int32_t nummer) const {
    for (size_t i = 0; i < eintraege_.size(); ++i)
      if (eintraege_[i].nummer == nummer && eintraege_[i].text == text) return int(i);
    return -1;
  }

  void setze(std::vector<Eintrag> eintraege) {
    beginResetModel();
    eintraege_ = std::move(eintraege);
    endResetModel();
  }

 private:
  std::vector<Eintrag> eintraege_;
};

// Ascending by UTF-16 code units (capitals before small letters, umlauts after "z", comma and
// blank before letters); equal entries keep their file order.
void sortiere_patientenbox(std::vector<Eintrag>& eintraege) {
  std::stable_sort(eintraege.begin(), eintraege.end(), [](const Eintrag& a, const Eintrag& b) {
    return std::u16string_view(reinterpret_cast<const char16_t*>(a.text.utf16()),
                               size_t(a.text.size())) <
           std::u16string_view(reinterpret_cast<const char16_t*>(b.text.utf16()),
                               size_t(b.text.size()));
  });
}

void lies_eintraege(std::vector<Eintrag>& eintraege) {
  const int32_t anzahl = datenbank().anzahl_datensaetze(P);
  Personleser leser;
  dbases* p = leser.tabelle();
  eintraege.reserve(size_t(std::max(anzahl, 0)));
  const int32_t vorher = p->RecordNumber();
  {
    dbases::Stapellesen stapel(*p);
    for (int32_t r = 1; r <= anzahl; ++r) {
      p->Go(r);
      const QString nachname = leser.nachname();
      if (nachname.isEmpty() || nachname == QLatin1String("Neuer_Patient")) continue;
      const QString vorname = leser.vorname();
      if (vorname.isEmpty()) continue;
      eintraege.push_back({leser.eintrag(nachname, vorname), leser.nummer()});
    }
  }
  // Back where it stood, so that the walk back to the remembered set has nothing to do.
  if (vorher >= 1 && vorher <= p->NoRecords()) p->Go(vorher);
}

void setze_eintraege(QComboBox* box, std::vector<Eintrag> eintraege) {
  auto* liste = dynamic_cast<Patienteneintraege*>(box->model());
  if (!liste) {
    liste = new Patienteneintraege(box);
    box->setModel(liste);
  }
  liste->setze(std::move(eintraege));
}

// What tells the patient of a set from another one: its number, names and dates. A reused
// set keeps its number.
QStringList kennung(dbases* p) {
  QStringList k;
  for (const char* feld : {"DATNUMMER", "NACHNAME", "VORNAME", "GEBDATUM", "UNTDATUM"})
    k << leer(p->GetData(QString::fromLatin1(feld)));
  return k;
}

// The same for a record's bytes; PERSON's buffer stays as it is.
QStringList kennung(dbases* p, const QByteArray& satz) {
  const QByteArray jetzt = p->RecBuf();
  if (satz == jetzt) return kennung(p);
  try {
    p->setze_buffer(satz);
  } catch (const platform::RuntimeError&) {
    return kennung(p);  // a record of another layout: the table was replaced
  }
  const QStringList k = kennung(p);
  p->setze_buffer(jetzt);
  return k;
}

// The state of the PERSON file when the list was read: another copy's write changes it.
struct Dateistempel {
  dev_t geraet = 0;
  ino_t knoten = 0;
  off_t groesse = -1;
  int64_t geaendert_ns = 0;
  bool operator==(const Dateistempel&) const = default;
};

std::optional<Dateistempel> stempel(const QString& pfad) {
  struct stat st {};
  if (pfad.isEmpty() || ::stat(QFile::encodeName(pfad).constData(), &st) != 0)
    return std::nullopt;
  return Dateistempel{st.st_dev, st.st_ino, st.st_size,
                      int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::optional<Dateistempel>& listenstempel() {
  static std::optional<Dateistempel> s;
  return s;
}

void merke_listenstempel() {
  liste_pruefen = false;
  dbases* p = datenbank().tabelle(P);
  listenstempel() = p->istOffen() ? stempel(p->pfad()) : std::nullopt;
}

// Whether another copy may have written since the list was read. While this copy alone may
// write, only it changes the files, and it refills the list itself.
bool andere_kopie_konnte_schreiben() {
  return liste_pruefen || !datenbank().allein_schreibend();
}

// Whether another copy changed PERSON since the list was read.
bool liste_veraltet() {
  if (!andere_kopie_konnte_schreiben()) return false;
  dbases* p = datenbank().tabelle(P);
  if (!p->istOffen()) return false;
  return stempel(p->pfad()) != listenstempel();
}

// The entry of a PERSON record's bytes; PERSON's buffer stays as it is.
QString eintrag_von(dbases* p, const QByteArray& satz) {
  const QByteArray jetzt = p->RecBuf();
  try {
    p->setze_buffer(satz);
  } catch (const platform::RuntimeError&) {
    return QString();
  }
  const QString eintrag = pateintrag();
  p->setze_buffer(jetzt);
  return eintrag;
}

// Whether a patient of these names is listed (a deleted set is not).
bool gelistet(const QString& nachname, const QString& vorname) {
  return !nachname.isEmpty() && nachname != QLatin1String("Neuer_Patient") && !vorname.isEmpty();
}

// PERSON on the record whose entry comes first in the list; it stays where it is when no
// patient is listed.
void gehe_zum_ersten_gelisteten() {
  Personleser leser;
  dbases* p = leser.tabelle();
  const int32_t vorher = p->RecordNumber();
  const int32_t anzahl = p->lies_satzanzahl();
  int32_t erster = 0;
  std::vector<Eintrag> bester;
  {
    dbases::Stapellesen stapel(*p);
    for (int32_t r = 1; r <= anzahl; ++r) {
      p->Go(r);
      const QString nachname = leser.nachname(), vorname = leser.vorname();
      if (!gelistet(nachname, vorname)) continue;
      std::vector<Eintrag> paar{{leser.eintrag(nachname, vorname), {}}};
      if (!bester.empty()) {
        paar.insert(paar.begin(), bester.front());
        sortiere_patientenbox(paar);
        if (paar.front().text == bester.front().text) continue;  // file order among equals
      }
      bester = {paar.front()};
      erster = r;
    }
  }
  if (erster >= 1)
    p->Go(erster);
  else if (vorher >= 1 && vorher <= p->NoRecords())
    p->Go(vorher);
}

// Set while the re-read runs: its own refill of the list is no occasion for another.
bool liest_neu = false;

}  // namespace

QString pateintrag() {
  DB_Interface& db = datenbank();
  return namensteil(leer(db.hole_datum(P, QStringLiteral("NACHNAME"))),
                    leer(db.hole_datum(P, QStringLiteral("VORNAME")))) +
         hole_usz_fuer_patientenbox();
}

QString aktueller_eintrag() {
  dbases* p = datenbank().tabelle(P);
  return p->RecordNumber() >= 1 ? pateintrag() : QStringLiteral("");
}

void fuelle_patientenbox() {
  const QString label = QStringLiteral("Module2: Sub fuelle_patientenbox");
  const QString loesung = QStringLiteral("Programmteil");
  auto schritt = [&](auto&& f) { return schritt_mit_loesung(label, loesung, f); };
  QComboBox* box = fhauptform->cbopatienten;
  // The box text is read from the file: when another copy changed the patient on screen, the
  // fields must show that change too, and the user learns of it.
  bool neu_lesen = false;
  schritt([&] {
    neu_lesen = !liest_neu && andere_kopie_konnte_schreiben() && datenbank().stand_geaendert();
  });
  if (neu_lesen) {
    lies_aktuellen_satz_neu();
    return;
  }

  patientenbox_wird_gefuellt = true;
  schritt([] { merke_satznummern(); });
  std::vector<Eintrag> eintraege;
  // Before the walk: a change made while it reads shows at the next check.
  schritt([] { merke_listenstempel(); });
  schritt([&] { lies_eintraege(eintraege); });
  schritt([&] { sortiere_patientenbox(eintraege); });
  schritt([&] { setze_eintraege(box, std::move(eintraege)); });
  // Aligning on the first entry's set first would change nothing here (the tables go back to
  // the remembered set at once) except appending findings records for a set that lacks them.
  schritt([] { gehe_zu_gemerkten_saetzen(); });
  schritt([&] {
    platform::setComboText(box, QStringLiteral(""));
    platform::setComboText(box, aktueller_eintrag());
  });
  schritt([] { markiere_aktuellen_satz(); });
  patientenbox_wird_gefuellt = false;
}

void markiere_aktuellen_satz() {
  frmHaupt* f = fhauptform;
  f->gewaehlte_zeile = -1;
  auto* liste = dynamic_cast<Patienteneintraege*>(f->cbopatienten->model());
  if (!liste || datenbank().tabelle(P)->RecordNumber() < 1) return;
  const std::optional<int32_t> nummer = Personleser().nummer();
  if (!nummer) return;
  const int zeile = liste->zeile(f->cbopatienten->currentText(), *nummer);
  if (zeile < 0) return;
  f->gewaehlte_zeile = zeile;
  f->gewaehlte_nummer = *nummer;
}

bool suche_patienteneintrag(const QString& eintrag, std::optional<int32_t> nummer) {
  const int32_t anzahl = datenbank().anzahl_datensaetze(P);
  Personleser leser;
  dbases* p = leser.tabelle();
  const int32_t vorher = p->RecordNumber();
  std::optional<dbases::Stapellesen> stapel(std::in_place, *p);
  for (int32_t r = 1; r <= anzahl; ++r) {
    p->Go(r);
    // The entry begins with the surname (cut like the name part): most records end here.
    const QString nachname = leser.nachname();
    if (!eintrag.startsWith(QStringView(nachname).left(28))) continue;
    if (nummer && leser.nummer() != nummer) continue;
    if (leser.eintrag(nachname, leser.vorname()) == eintrag) return true;
  }
  stapel.reset();  // the record it stood on as the file has it now
  if (vorher >= 1 && vorher <= p->NoRecords())
    p->Go(vorher);
  else if (anzahl > 0)
    p->kein_satz();
  return false;
}

void lege_folgeuntersuchung_an() {
  DB_Interface& db = datenbank();
  fhauptform->cmd_OK->click();
  const int16_t z = hole_usz_zahl();
  if (z >= 15) {
    // A 16th follow-up would be stored as time point 16, which reads as 0.
    platform::msgBox(QStringLiteral("Es sind höchstens 15 Folgeuntersuchungen möglich."),
                     platform::MsgButtons::OK, platform::MsgIcon::None, platform::appTitle());
    return;
  }
  if (!db.darf_schreiben()) {
    zeige_sperrmeldung(platform::appTitle());
    return;
  }
  const QByteArray puffer = db.hole_buffer(P);
  // No free or new set: write nothing, least of all over the set that is current.
  if (!db.setze_auf_leeren_datensatz()) return;
  const int32_t d = lies_satznummer(db.hole_datum(P, QStringLiteral("DATNUMMER")));
  merke_satznummern();
  dbases* p = db.tabelle(P);
  const int32_t satz = p->RecordNumber();
  db.setze_buffer(P, puffer);
  db.schreibe_datum(P, QStringLiteral("Datnummer"), QString::number(d));
  db.schreibe_datum(P, QStringLiteral("SERNR"), QString::number(z + 1));
  db.schreibe_gesamt(P);
  // The buffer shows what the file holds, also when the lock refused the writes.
  db.gehe_zu_satz(P, satz);
  // The follow-up starts with its own, empty notes file, not the first examination's.
  vergib_eigene_notizdatei();

  const QString eintrag = pateintrag();
  fuelle_patientendaten();
  fuelle_patientenbox();
  fhauptform->cmdfocus->click();
  patientenbox_text_gesetzt = true;
  struct Zurueck {
    ~Zurueck() { patientenbox_text_gesetzt = false; }
  } zurueck;
  platform::setComboText(fhauptform->cbopatienten, eintrag);
}

void lies_aktuellen_satz_neu() {
  if (!fhauptform) return;
  const QString label = QStringLiteral("Module2: Sub lies_aktuellen_satz_neu");
  auto schritt = [&](auto&& f) {
    return schritt_mit_loesung(label, QStringLiteral("Programmteil"), f);
  };
  liest_neu = true;
  // Whether a write of the window was refused, or the user typed or ticked something the
  // tables do not hold: only then is there a change to make again.
  bool getippt = neu_einlesen_noetig;
  neu_einlesen_noetig = false;  // one queued after a refused write has nothing left to do
  struct Zurueck {
    ~Zurueck() { liest_neu = false; }
  } zurueck;
  DB_Interface& db = datenbank();
  dbases* p = db.tabelle(P);
  if (!getippt) schritt([&] { getippt = !fenster_wie_gespeichert(); });
  // What the window showed: a re-read that shows nothing new has nothing to tell.
  QStringList gezeigt;
  schritt([&] { gezeigt = fensterinhalt(); });
  // The patient shown until now, as the window read it: a reused set keeps its number, and a
  // restore from a backup may have put other sets, or fewer, in the file.
  int32_t satz = 0;
  QStringList vorher;
  // Notes a full disk refused are not the tables' to replace: they stay when the set is the
  // same, and are named when they cannot.
  UngespeicherteNotizen notizen;
  schritt([&] { notizen = ungespeicherte_notizen(); });
  QString eintrag_vorher;
  schritt([&] {
    const auto [gemerkt, inhalt] = db.gemerkter_stand(P);
    satz = gemerkt >= 1 ? gemerkt : p->RecordNumber();
    vorher = kennung(p, gemerkt >= 1 ? inhalt : p->RecBuf());
    eintrag_vorher = eintrag_von(p, gemerkt >= 1 ? inhalt : p->RecBuf());
  });
  schritt([&] {
    const int32_t anzahl = p->lies_satzanzahl();
    if (satz >= 1 && satz <= anzahl) {
      p->Go(satz);
      if (kennung(p) == vorher) return;
    }
    {
      dbases::Stapellesen stapel(*p);
      for (int32_t r = 1; r <= anzahl; ++r) {
        p->Go(r);
        if (kennung(p) == vorher) return;
      }
    }
    bool hat_zahl = false;
    const double nummer = lies_zahl(vorher.value(0), &hat_zahl);
    const std::vector<int32_t> traeger =
        hat_zahl ? db.lebende_traeger(nummer) : std::vector<int32_t>{};
    if (std::find(traeger.begin(), traeger.end(), satz) != traeger.end())
      p->Go(satz);
    else if (!traeger.empty())
      p->Go(traeger.front());
    else if (satz >= 1 && satz <= anzahl)
      p->Go(satz);
    else
      p->Go(-1);  // the first record, as at start-up; none in an empty table
  });
  // Deleted elsewhere: the freed set is nobody's. The patient first in the list is shown.
  bool geloescht = false;
  schritt([&] {
    if (!gelistet(vorher.value(1), vorher.value(2))) return;
    if (p->RecordNumber() >= 1 && gelistet(leer(p->GetData(QStringLiteral("NACHNAME"))),
                                           leer(p->GetData(QStringLiteral("VORNAME")))))
      return;
    geloescht = true;
    gehe_zum_ersten_gelisteten();
  });
  schritt([] { richte_befundtabellen_aus(); });
  schritt([] { merke_satznummern(); });
  schritt([] { fuelle_patientendaten(); });
  bool derselbe = false;
  schritt([&] { derselbe = p->RecordNumber() >= 1 && kennung(p) == vorher; });
  bool notizen_behalten = false;
  schritt([&] { notizen_behalten = derselbe && behalte_ungespeicherte_notizen(notizen); });
  schritt([] { fuelle_befund(); });
  schritt([] { fuelle_patientenbox(); });
  schritt([&] {
    const QStringList ersetzt = nimm_ersetzte_tabellen();
    const bool lebend = p->RecordNumber() >= 1 &&
                        gelistet(leer(p->GetData(QStringLiteral("NACHNAME"))),
                                 leer(p->GetData(QStringLiteral("VORNAME"))));
    // Another patient: another record, or other names. The same set with other dates is
    // the same patient, corrected there.
    const QStringList jetzt = p->RecordNumber() >= 1 ? kennung(p) : QStringList();
    const bool anderer = geloescht || p->RecordNumber() < 1 ||
                         (jetzt != vorher && (p->RecordNumber() != satz ||
                                              jetzt.mid(0, 3) != vorher.mid(0, 3)));
    // Nothing typed is lost and nothing new shows: the user has nothing to learn.
    if (!getippt && !anderer && ersetzt.isEmpty() && fensterinhalt() == gezeigt) return;
    QString text = QStringLiteral(
        "Die Daten wurden inzwischen an einem anderen Arbeitsplatz bearbeitet und neu "
        "eingelesen.");
    if (ersetzt.size() == 1)
      text = QStringLiteral(
                 "Die Datei %1 wurde außerhalb des Programms geändert, die Daten wurden neu "
                 "eingelesen.")
                 .arg(ersetzt[0]);
    else if (ersetzt.size() > 1)
      text = QStringLiteral(
                 "Die Dateien %1 wurden außerhalb des Programms geändert, die Daten wurden neu "
                 "eingelesen.")
                 .arg(ersetzt.join(QStringLiteral(", ")));
    if (geloescht) {
      // The change typed was for that patient: nobody to type it again for.
      text += (ersetzt.isEmpty() ? QStringLiteral("\r%1 wurde dort gelöscht")
                                 : QStringLiteral("\r%1 ist darin nicht mehr enthalten"))
                  .arg(eintrag_vorher);
      text += getippt ? QStringLiteral("; Ihre letzte Änderung ist nicht gespeichert.")
                      : QStringLiteral(".");
    } else if (getippt) {
      text += QStringLiteral(" Bitte geben Sie Ihre letzte Änderung noch einmal ein.");
    }
    // Landed on another patient: the user must not take it for the one edited before.
    if (anderer && lebend)
      text += QStringLiteral("\rAngezeigt wird jetzt: %1.").arg(aktueller_eintrag());
    if (notizen_behalten)
      text += QStringLiteral("\rDie noch nicht gespeicherten Notizen stehen weiter im "
                             "Notizfeld.");
    else if (!notizen.grund.isEmpty())
      text += QStringLiteral("\r%1\rDiese Notizen sind verworfen.").arg(notizen.grund);
    platform::msgBox(text, platform::MsgButtons::OK, platform::MsgIcon::Exclamation,
                     platform::appTitle());
  });
}

bool nimm_fremde_aenderungen_auf() {
  if (!fhauptform || !liste_veraltet()) return false;
  // The patient on screen changed too: read again and say so, as before a write.
  if (datenbank().stand_geaendert()) {
    lies_aktuellen_satz_neu();
    return true;
  }
  fuelle_patientenbox();
  return false;
}

void merke_satznummern() { datenbank().speichere_satzzeiger(); }

void gehe_zu_gemerkten_saetzen() {
  DB_Interface& db = datenbank();
  dbases::Stapellesen person(*db.tabelle(P));
  dbases::Stapellesen cmddat1(*db.tabelle(QStringLiteral("CMDDAT1")));
  dbases::Stapellesen cmddat2(*db.tabelle(QStringLiteral("CMDDAT2")));
  db.setze_satzzeiger_zurueck();
}
