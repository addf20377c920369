#include "findings/patientendaten.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <limits>
#include <new>
#include <optional>
#include <set>

#include "datastore/DB_Interface.h"
#include "datastore/dbpfad.h"
#include "datastore/sperrmeldung.h"
#include "findings/datum.h"
#include "mainwindow/form/frmHaupt.h"
#include "platform/app.h"
#include "platform/cp1252.h"
#include "platform/clock.h"
#include "platform/events.h"
#include "platform/messagebox.h"
#include "platform/richtextbox.h"
#include "platform/runtime_error.h"
#include "support/ShowErrMsg.h"
#include "support/helpers.h"

namespace {

const QString kPerson = QStringLiteral("PERSON");
constexpr const char* kSchreibe = "Module1: Sub schreibe_patientendaten_zurueck";
constexpr const char* kFuelle = "Module1: Sub fuelle_patientendaten";
constexpr const char* kLeere = "Module1: Sub leere_felder";

// One step of an operation: a runtime error is reported under the operation's label and
// the operation goes on with its next step.
template <class F>
bool schritt_pd(const char* label, F&& step) {
  return schritt_mit_loesung(QString::fromUtf8(label), QStringLiteral("Programmteil"),
                             std::forward<F>(step));
}

// The path of a notes file whose load failed at the last fill. Saving over it would replace
// notes nobody has seen with whatever the box holds, so the write-back leaves that file
// alone until a fill loads it (or another file) again.
QString& ungeladene_notizdatei() {
  static QString pfad;
  return pfad;
}

// The notes file the box holds for a record set: loaded by a fill or saved by a write-back
// of that set. Only this file may be replaced by a write-back; the set's file, when it came
// into being elsewhere since (saved by another copy), is taken into the box instead. A name
// or date edited into another file's name gets a name of its own (notizdateiname).
struct Notizstand {
  QString pfad;
  QString satz;
};
Notizstand& notizstand() {
  static Notizstand stand;
  return stand;
}

QString& nicht_gespeichert_grund() {
  static QString grund;
  return grund;
}

// Why the notes in the box did not reach their file at the last write-back; empty when they
// did. Kept until a save succeeds or the box is filled anew: the typed notes stay in the box.
QString& notizen_nicht_gespeichert_grund() {
  static QString grund;
  return grund;
}

// The notes as the box showed them after its last fill or save, to tell typed notes.
QString& angezeigte_notizen() {
  static QString text;
  return text;
}

platform::RichTextBox& notizbox() {
  auto* box = qobject_cast<platform::RichTextBox*>(fhauptform->txtnotizen);
  if (!box) throw platform::RuntimeError(91);
  return *box;
}

// Whether the file holds exactly what a save of the notes box would write.
bool schon_gespeichert(const QString& pfad) {
  QFile datei(pfad);
  if (!datei.open(QIODevice::ReadOnly)) return false;
  return datei.readAll() == notizbox().textRTF();
}

QString boxtext(const QComboBox* box) { return box->currentText(); }

// The box text as written to a field: an empty text becomes one blank.
QString feldwert(const QLineEdit* box) {
  QString t = box->text();
  return leer1(t);
}

// The stored value as shown in a text box: one blank when empty or missing.
QString anzeigewert(const QString& feld) {
  QString wert = datenbank().hole_datum(kPerson, feld);
  return leer1(wert);
}

struct Textfeld {
  const char* feld;
  QLineEdit* frmHaupt::*box;
};
// The text boxes in the order the write-back and the fill handle them.
constexpr Textfeld kTextfelder[] = {
    {"Geehrter", &frmHaupt::txt_titel},    {"Vorname", &frmHaupt::txt_vorname},
    {"Nachname", &frmHaupt::txt_nachname}, {"Strasse", &frmHaupt::txt_strasse},
    {"PLZ", &frmHaupt::txt_plz},           {"Ort", &frmHaupt::txt_ort},
    {"Patnr", &frmHaupt::txt_patnr}};

// Day, month and year boxes of one date, its field and its name in a message.
struct Datumsfeld {
  const char* feld;
  QComboBox* frmHaupt::*tag;
  QComboBox* frmHaupt::*monat;
  QComboBox* frmHaupt::*jahr;
  const char* name;
};
constexpr Datumsfeld kGeburt = {"gebdatum", &frmHaupt::cbo_geb_tag, &frmHaupt::cbo_geb_monat,
                                &frmHaupt::cbo_geb_jahr, "das Geburtsdatum"};
constexpr Datumsfeld kUntersuchung = {"untdatum", &frmHaupt::cbo_unt_tag, &frmHaupt::cbo_unt_monat,
                                      &frmHaupt::cbo_unt_jahr, "das Untersuchungsdatum"};

QString datumstext(const Datumsfeld& d) {
  frmHaupt* f = fhauptform;
  return setze_datum_zusammen(boxtext(f->*d.tag), boxtext(f->*d.monat), boxtext(f->*d.jahr));
}

// The stored date as the boxes show it; a blank one is 01.01.1901.
void gespeicherte_teile(const Datumsfeld& d, QString& tag, QString& monat, QString& jahr) {
  tag = QStringLiteral("01");
  monat = QStringLiteral("01");
  jahr = QStringLiteral("1901");
  const QString gespeichert = datenbank().hole_datum(kPerson, QString::fromLatin1(d.feld));
  if (!leer(gespeichert).isEmpty()) zerlege_datum(gespeichert, tag, monat, jahr);
}

void zeige_datum(const Datumsfeld& d) {
  frmHaupt* f = fhauptform;
  QString tag, monat, jahr;
  gespeicherte_teile(d, tag, monat, jahr);
  platform::setComboText(f->*d.tag, tag);
  platform::setComboText(f->*d.monat, monat);
  platform::setComboText(f->*d.jahr, jahr);
}

bool kalenderdatum_in_boxen(const Datumsfeld& d) {
  frmHaupt* f = fhauptform;
  return ist_kalenderdatum(boxtext(f->*d.tag), boxtext(f->*d.monat), boxtext(f->*d.jahr));
}

// All three boxes emptied: the date is taken away.
bool leere_boxen(const Datumsfeld& d) {
  frmHaupt* f = fhauptform;
  return ist_leeres_datum(boxtext(f->*d.tag), boxtext(f->*d.monat), boxtext(f->*d.jahr));
}

// The boxes still show the date as the stored text gives it. Then the stored text stays as it
// is: a blank one (a birth date nobody gave, shown as 01.01.1901) is not made a date, nor is
// a year-less or otherwise malformed one that came from the table. Empty boxes show a blank
// stored date.
bool zeigt_gespeichertes_datum(const Datumsfeld& d) {
  if (leere_boxen(d))
    return leer(datenbank().hole_datum(kPerson, QString::fromLatin1(d.feld))).isEmpty();
  QString tag, monat, jahr;
  gespeicherte_teile(d, tag, monat, jahr);
  return datumstext(d) == setze_datum_zusammen(tag, monat, jahr);
}

void zeige_gespeichertes_datum(const Datumsfeld& d) {
  const bool fuellend = wird_gefuellt;
  wird_gefuellt = true;
  zeige_datum(d);
  wird_gefuellt = fuellend;
}

// How many typed dates were refused since the program started: a command that stores the
// focused field first tells by it whether to go on.
int& abgelehnte_daten() {
  static int anzahl = 0;
  return anzahl;
}

// A typed year that gives no four-digit year ("198", "7", or none beside a day or month), or
// a date the calendar lacks (31.02., month 13, a year before 1901), is not stored: the boxes
// show the stored date again and the user is told, with the date as typed. Three empty boxes
// are a blank date. A malformed date that came from the table is left as it stands, without a
// word at every write-back.
void pruefe_datum(const Datumsfeld& d) {
  frmHaupt* f = fhauptform;
  const QString getippt = boxtext(f->*d.jahr).trimmed();
  const QString falsch =
      getipptes_datum(boxtext(f->*d.tag), boxtext(f->*d.monat), boxtext(f->*d.jahr));
  if (leere_boxen(d)) return;
  if (datumstext(d).isEmpty()) {
    QString s_tag, s_monat, s_jahr;
    gespeicherte_teile(d, s_tag, s_monat, s_jahr);
    if (getippt == s_jahr.trimmed()) return;
    zeige_gespeichertes_datum(d);
    ++abgelehnte_daten();
    platform::msgBox(
        QStringLiteral("\"%1\" ist kein vollständiges Jahr, %2 bleibt %3.%4.%5.\r\n"
                       "Bitte geben Sie das Jahr vierstellig ein.")
            .arg(falsch, QString::fromLatin1(d.name), boxtext(f->*d.tag), boxtext(f->*d.monat),
                 boxtext(f->*d.jahr)),
        platform::MsgButtons::OK, platform::MsgIcon::Exclamation, platform::appTitle());
    return;
  }
  if (kalenderdatum_in_boxen(d) || zeigt_gespeichertes_datum(d)) return;
  const QString hinweis = ist_jahr_vor_1901(getippt)
                              ? QStringLiteral("Bitte prüfen Sie das Jahr.")
                              : QStringLiteral("Bitte prüfen Sie Tag und Monat.");
  zeige_gespeichertes_datum(d);
  ++abgelehnte_daten();
  platform::msgBox(QStringLiteral("\"%1\" ist kein gültiges Datum, %2 bleibt %3.%4.%5.\r\n%6")
                       .arg(falsch, QString::fromLatin1(d.name), boxtext(f->*d.tag),
                            boxtext(f->*d.monat), boxtext(f->*d.jahr), hinweis),
                   platform::MsgButtons::OK, platform::MsgIcon::Exclamation, platform::appTitle());
}

// Whether the controls show what the current PERSON record holds and the notes as loaded or
// saved: nothing typed that a refused write-back would lose.
bool wie_gespeichert() {
  frmHaupt* f = fhauptform;
  DB_Interface& db = datenbank();
  if (f->opt_herrfrau[0]->isChecked() !=
      (db.hole_datum(kPerson, QStringLiteral("Anrede")) == QLatin1String("Frau")))
    return false;
  for (const Textfeld& t : kTextfelder)
    if ((f->*t.box)->text().trimmed() != db.hole_datum(kPerson, QString::fromLatin1(t.feld)))
      return false;
  for (const Datumsfeld* d : {&kGeburt, &kUntersuchung})
    if (!zeigt_gespeichertes_datum(*d)) return false;
  return notizbox().text() == angezeigte_notizen();
}

// Runs pruefe on the record of tabelle as the window read or last stored it: a walk since may
// have left what is on disk now in the buffer. False when that record cannot be put back.
template <class F>
bool mit_gemerktem_satz(const QString& tabelle, F&& pruefe) {
  DB_Interface& db = datenbank();
  dbases* t = db.tabelle(tabelle);
  const auto [satz, inhalt] = db.gemerkter_stand(tabelle);
  if (!t || satz < 1) return pruefe();
  const QByteArray jetzt = t->RecBuf();
  try {
    t->setze_buffer(inhalt);
  } catch (const platform::RuntimeError&) {
    return false;
  }
  const bool ergebnis = pruefe();
  t->setze_buffer(jetzt);
  return ergebnis;
}

// Surname, ", ", title, " ", first name, with runs of blanks collapsed.
QString name_mit_titel(bool leer_als_blank) {
  frmHaupt* f = fhauptform;
  QString nachname = f->txt_nachname->text(), titel = f->txt_titel->text().trimmed(),
          vorname = f->txt_vorname->text();
  if (leer_als_blank) {
    nachname = leer1(nachname);
    titel = leer1(titel);
    vorname = leer1(vorname);
  }
  return nachname + QStringLiteral(", ") + titel + QStringLiteral(" ") + vorname;
}

void setze_notizflagge(const QString& ohne_notizen) {
  fhauptform->sta_linie->setPanelText(2,
                                      notizen_vorhanden() ? QStringLiteral("NOTIZ") : ohne_notizen);
}

// A file name character that could leave the folder or that Windows file systems refuse.
bool verbotenes_zeichen(QChar c) {
  return c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("/\\:*?\"<>|").contains(c);
}

}  // namespace

QString notizdateiname(const QString& nachname, const QString& geb_tag, const QString& geb_monat,
                       const QString& geb_jahr, const QString& unt_tag, const QString& unt_monat,
                       const QString& unt_jahr) {
  // Each part as the stored date text has it, so that the file found by a fill (boxes split
  // from the stored date) is the one the write-back saved (boxes as the user typed them).
  // The stored text is the three parts side by side; the neutral parts "01" and "2000" are
  // cut off again.
  auto teile = [](const QString& t, const QString& m, const QString& j) {
    const QString jahr = jahresteil(j);
    const QString monat =
        setze_datum_zusammen(QStringLiteral("01"), m, QStringLiteral("2000")).mid(2).chopped(4);
    const QString tag =
        setze_datum_zusammen(t, QStringLiteral("01"), QStringLiteral("2000")).chopped(6);
    return jahr + monat + tag;
  };
  QString name = nachname.trimmed() + teile(geb_tag, geb_monat, geb_jahr) +
                 teile(unt_tag, unt_monat, unt_jahr) + QStringLiteral(".rtf");
  for (QChar& c : name)
    if (verbotenes_zeichen(c)) c = QLatin1Char('_');
  // With those characters gone the name is one entry of the folder; refuse anything else.
  if (name == QLatin1String(".") || name == QLatin1String("..") ||
      QFileInfo(name).fileName() != name ||
      QDir::cleanPath(QStringLiteral("d/") + name) != QStringLiteral("d/") + name)
    return QString();
  return name;
}

namespace {

// Surname, birth date and examination date name a notes file, and two record sets can share
// all three (twins seen together, a follow-up on the same day) or come to share them when a
// name or date is changed. A file belongs to the set whose TWWW11 names it; a set that finds
// its name taken uses the name with its record-set number added, and after that numbered
// names counted on, so that it never takes a file another set wrote or one it left behind
// under an earlier name.

const QString kCmddat1 = QStringLiteral("CMDDAT1");
const QString kTwww11 = QStringLiteral("TWWW11");
const QString kDatnummer = QStringLiteral("DATNUMMER");

QString feldtext(const dbases& d, const Feld& feld) {
  const QString t = d.GetData(feld);
  return t.isNull() ? QStringLiteral("") : t;
}

// A name as a field of this width holds it: in the table's code page, cut, trimmed.
QString im_feld(const QString& name, int breite) {
  return platform::fromCp1252(platform::toCp1252(name).left(breite)).trimmed();
}

// The record-set number as it goes into a file name: the number itself, so that "07" and
// "7" name the same set.
QString nummerntext(double nummer) { return QString::number(nummer, 'g', 16); }

// "Muster1950030520100201.rtf" of set 7: "Muster1950030520100201_7.rtf".
QString name_mit_nummer(const QString& name, double nummer) {
  QString n = nummerntext(nummer);
  for (QChar& c : n)
    if (verbotenes_zeichen(c)) c = QLatin1Char('_');
  return name.chopped(4) + QLatin1Char('_') + n + name.right(4);
}

// The names a set may use, in the order tried: the name itself, then for set 7
// "…_7.rtf", "…_7_2.rtf", "…_7_3.rtf" and on. A set without a number has only the first.
constexpr int kNamen = 1000;
QString kandidat(const QString& name, bool hat_nummer, double nummer, int k) {
  if (k == 0) return name;
  if (!hat_nummer) return QString();
  const QString n = name_mit_nummer(name, nummer);
  if (k == 1) return n;
  return n.chopped(4) + QLatin1Char('_') + QString::number(k) + n.right(4);
}

// The notes file name a set's surname and stored dates give, as after a fill of that set.
QString name_aus_feldern(const QString& nachname, const QString& gebdatum,
                         const QString& untdatum) {
  QString teile[2][3];
  const QString daten[2] = {gebdatum, untdatum};
  for (int i = 0; i < 2; ++i) {
    teile[i][0] = QStringLiteral("01");
    teile[i][1] = QStringLiteral("01");
    teile[i][2] = QStringLiteral("1901");
    if (!leer(daten[i]).isEmpty()) zerlege_datum(daten[i], teile[i][0], teile[i][1], teile[i][2]);
  }
  return notizdateiname(nachname, teile[0][0], teile[0][1], teile[0][2], teile[1][0],
                        teile[1][1], teile[1][2]);
}

// Walks every record of a table of the facade, as long as schritt returns true, and puts the
// table back on its record with its buffer as it was.
template <class F>
void jeder_satz(dbases& t, F&& schritt) {
  const int32_t vorher = t.RecordNumber();
  const QByteArray puffer = t.RecBuf();
  auto zurueck = [&] {
    if (vorher >= 1 && vorher <= t.NoRecords())
      t.Go(vorher);
    else
      t.kein_satz();
    t.setze_buffer(puffer);
  };
  try {
    const int32_t anzahl = t.lies_satzanzahl();
    dbases::Stapellesen stapel(t);
    for (int32_t i = 1; i <= anzahl; ++i) {
      t.Go(i);
      if (!schritt(t)) break;
    }
  } catch (...) {
    try {
      zurueck();
    } catch (...) {
    }
    throw;
  }
  zurueck();
}

// What the CMDDAT1 records other than the current one name: each name, as the field holds
// it, with the first record that names it; and the numbers of the sets whose record names a
// file.
struct Benannt {
  QHash<QString, int32_t> erster;
  std::set<double> nummern;
};
Benannt benannte_namen(dbases& c1, int32_t hier) {
  Benannt b;
  const Feld feld(c1.feldnummer(kTwww11)), dn(c1.feldnummer(kDatnummer));
  jeder_satz(c1, [&](dbases& d) {
    if (d.RecordNumber() == hier) return true;
    const QString name = feldtext(d, feld).trimmed();
    if (name.isEmpty()) return true;
    if (!b.erster.contains(name)) b.erster.insert(name, d.RecordNumber());
    bool hat_nummer = false;
    const double nummer = lies_zahl(feldtext(d, dn), &hat_nummer);
    if (hat_nummer) b.nummern.insert(nummer);
    return true;
  });
  return b;
}

// Whether the current set is the first PERSON record, as the file holds it, whose surname
// and dates give `name` and whose findings record names no file: the set an older program
// wrote that file for, without recording its name. The record as stored counts, not the
// boxes: a set whose surname or date was just changed has no claim to a file of its new name.
bool erster_mit_diesem_namen(const QString& name, const std::set<double>& benannt) {
  dbases* p = datenbank().tabelle(kPerson);
  const int32_t hier = p->RecordNumber();
  const Feld nn(p->feldnummer(QStringLiteral("NACHNAME"))),
      gd(p->feldnummer(QStringLiteral("GEBDATUM"))), ud(p->feldnummer(QStringLiteral("UNTDATUM"))),
      dn(p->feldnummer(kDatnummer));
  int32_t erster = 0;
  jeder_satz(*p, [&](dbases& d) {
    bool hat_nummer = false;
    const double nummer = lies_zahl(feldtext(d, dn), &hat_nummer);
    if (hat_nummer && benannt.count(nummer)) return true;
    if (name_aus_feldern(feldtext(d, nn), feldtext(d, gd), feldtext(d, ud)) != name) return true;
    erster = d.RecordNumber();
    return false;
  });
  return erster >= 1 && erster == hier;
}

struct Namenslage {
  QString ordner;
  int breite = 0;
  bool hat_nummer = false;
  double nummer = 0;
  int32_t hier = 0;  // the current CMDDAT1 record
  Benannt benannt;
};

// The record set the tables stand on, for naming its notes file; nullopt when CMDDAT1 has no
// TWWW11 to tell the sets apart by.
std::optional<Namenslage> namenslage() {
  DB_Interface& db = datenbank();
  dbases* c1 = db.tabelle(kCmddat1);
  const int feld = c1 && c1->istOffen() ? c1->feldnummer(kTwww11) : 0;
  if (feld == 0) return std::nullopt;
  Namenslage l;
  l.ordner = pathcomplete(dbpfad);
  l.breite = c1->FieldLength(feld);
  l.nummer = lies_zahl(db.hole_datum(kPerson, kDatnummer), &l.hat_nummer);
  l.hier = c1->RecordNumber();
  // A set standing on no findings record comes after every record that names a file.
  if (l.hier < 1 || l.hier > c1->NoRecords()) l.hier = std::numeric_limits<int32_t>::max();
  l.benannt = benannte_namen(*c1, l.hier);
  return l;
}

// Whether TWWW11 holds the name whole. A name cut by the field's width tells only its start,
// which the numbered names of a series share: among those, the file is what counts.
bool ganz_im_feld(const Namenslage& l, const QString& n) { return im_feld(n, l.breite) == n; }

// The first name of the set's series that no file and no other set has.
QString freier_name(const Namenslage& l, const QString& name) {
  for (int k = 0; k < kNamen; ++k) {
    const QString n = kandidat(name, l.hat_nummer, l.nummer, k);
    if (n.isEmpty()) break;
    if (dateivorhanden(l.ordner + n)) continue;
    if ((k == 0 || ganz_im_feld(l, n)) && l.benannt.erster.contains(im_feld(n, l.breite)))
      continue;
    return n;
  }
  return QString();
}

// The notes file the current record set uses under the name the boxes give: the one of its
// series its TWWW11 names, unless an earlier record names that too; for a set whose TWWW11
// is blank (tables an older program wrote), the file of that name that no set names, when the
// set is the first whose stored surname and dates give it; otherwise a name no file and no
// other set has. Empty when none is left.
QString notizdateiname_des_satzes(const QString& name) {
  const std::optional<Namenslage> l = namenslage();
  if (!l) return name;  // no record of names to tell the sets apart
  const QString eigener = im_feld(datenbank().hole_datum(kCmddat1, kTwww11), l->breite);
  if (!eigener.isEmpty()) {
    auto erster_der_ihn_nennt = [&] {
      const int32_t vorher = l->benannt.erster.value(eigener, 0);
      return vorher == 0 || vorher > l->hier;
    };
    // The numbered names first: cut short by the field, they start like the name itself.
    for (int k = 1; k < kNamen; ++k) {
      const QString n = kandidat(name, l->hat_nummer, l->nummer, k);
      if (n.isEmpty()) break;
      if (im_feld(n, l->breite) != eigener) continue;
      if (ganz_im_feld(*l, n)) {
        if (erster_der_ihn_nennt()) return n;
      } else if (dateivorhanden(l->ordner + n)) {
        return n;  // cut short: this set's file once it exists
      }
      break;
    }
    if (im_feld(name, l->breite) == eigener && erster_der_ihn_nennt()) return name;
  } else if (!l->benannt.erster.contains(im_feld(name, l->breite)) &&
             dateivorhanden(l->ordner + name) &&
             erster_mit_diesem_namen(name, l->benannt.nummern)) {
    return name;
  }
  return freier_name(*l, name);
}

}  // namespace

QString notizdateiname() {
  frmHaupt* f = fhauptform;
  const QString name = notizdateiname(
      f->txt_nachname->text(), boxtext(f->cbo_geb_tag), boxtext(f->cbo_geb_monat),
      boxtext(f->cbo_geb_jahr), boxtext(f->cbo_unt_tag), boxtext(f->cbo_unt_monat),
      boxtext(f->cbo_unt_jahr));
  if (name.isEmpty()) return name;
  return notizdateiname_des_satzes(name);
}

QString notizdatei() {
  const QString name = notizdateiname();
  if (name.isEmpty()) return QString();
  return pathcomplete(dbpfad) + name;
}

void vergib_eigene_notizdatei() {
  DB_Interface& db = datenbank();
  const QString name =
      name_aus_feldern(db.hole_datum(kPerson, QStringLiteral("NACHNAME")),
                       db.hole_datum(kPerson, QStringLiteral("GEBDATUM")),
                       db.hole_datum(kPerson, QStringLiteral("UNTDATUM")));
  if (name.isEmpty()) return;
  const std::optional<Namenslage> l = namenslage();
  if (!l) return;
  const QString frei = freier_name(*l, name);
  if (frei.isEmpty()) return;
  db.schreibe_datum(kCmddat1, kTwww11, frei);
  db.schreibe_gesamt(kCmddat1);
}

QString patientenzeile() {
  QString zeile = (fhauptform->opt_herrfrau[1]->isChecked() ? QStringLiteral("Patient: ")
                                                            : QStringLiteral("Patientin: ")) +
                  name_mit_titel(true);
  return doppelt(zeile);
}

void setze_notizueberschrift() {
  QLabel* l = fhauptform->lblueberschrift_notizen;
  l->setText(QStringLiteral(" Notizen zu ") + name_mit_titel(false));
  QString caption = l->text();
  l->setText(doppelt(caption));
}

bool notizen_vorhanden() { return !notizbox().text().trimmed().isEmpty(); }

QString satzkennung() {
  DB_Interface& db = datenbank();
  return db.hole_datum(kPerson, QStringLiteral("DATNUMMER")) + QLatin1Char('@') +
         QString::number(db.tabelle(kPerson)->RecordNumber());
}

bool fenster_wie_gespeichert() {
  if (!mit_gemerktem_satz(kPerson, wie_gespeichert)) return false;
  return mit_gemerktem_satz(QStringLiteral("CMDDAT2"), [] {
    for (int k = 0; k < 6; ++k) {
      QString ja = datenbank().hole_datum(QStringLiteral("CMDDAT2"),
                                                QStringLiteral("T%1").arg(1341 + 2 * k));
      if (fhauptform->chkmnu[size_t(k)]->isChecked() != leer1(ja).startsWith(QLatin1Char('J')))
        return false;
    }
    return true;
  });
}

QStringList fensterinhalt() {
  frmHaupt* f = fhauptform;
  QStringList inhalt{f->cbopatienten->currentText(),
                     f->opt_herrfrau[0]->isChecked() ? QStringLiteral("Frau") : QString()};
  for (const Textfeld& t : kTextfelder) inhalt << (f->*t.box)->text();
  for (const Datumsfeld* d : {&kGeburt, &kUntersuchung})
    for (QComboBox* frmHaupt::*box : {d->tag, d->monat, d->jahr}) inhalt << (f->*box)->currentText();
  for (QCheckBox* c : f->chkmnu) inhalt << (c->isChecked() ? QStringLiteral("J") : QString());
  inhalt << notizbox().text();
  return inhalt;
}

void schreibe_patientendaten_zurueck() {
  frmHaupt* f = fhauptform;
  // Judged even where the record is not stored for want of a name: a command must not go on
  // to print or show a date the calendar lacks.
  for (const Datumsfeld* d : {&kGeburt, &kUntersuchung})
    schritt_pd(kSchreibe, [&] { pruefe_datum(*d); });
  bool leer_name = false;
  schritt_pd(kSchreibe, [&] {
    leer_name =
        f->txt_vorname->text().trimmed().isEmpty() || f->txt_nachname->text().trimmed().isEmpty();
  });
  if (leer_name) {
    // A record nobody changed (the templates' blank set, a freed set) loses nothing.
    bool verloren = true;
    schritt_pd(kSchreibe, [&] { verloren = !wie_gespeichert(); });
    if (verloren)
      nicht_gespeichert_grund() = QStringLiteral(
          "Die Patientendaten sind nicht gespeichert: Nachname und Vorname müssen eingetragen "
          "sein.");
    else
      nicht_gespeichert_grund().clear();
    return;
  }
  nicht_gespeichert_grund().clear();

  DB_Interface& db = datenbank();
  // A set without findings records of its own is not written at all, lest its notes name or
  // findings land in another patient's records.
  bool schreibbar = false;
  schritt_pd(kSchreibe, [&] { schreibbar = db.aktueller_satz_schreibbar(); });
  if (!schreibbar) return;
  schritt_pd(kSchreibe, [&] {
    db.schreibe_datum(
        kPerson, QStringLiteral("Anrede"),
        f->opt_herrfrau[0]->isChecked() ? QStringLiteral("Frau") : QStringLiteral("Herr"));
  });
  for (const Textfeld& t : kTextfelder)
    schritt_pd(kSchreibe, [&] {
      db.schreibe_datum(kPerson, QString::fromLatin1(t.feld), feldwert(f->*t.box));
    });
  for (const Datumsfeld* d : {&kGeburt, &kUntersuchung})
    schritt_pd(kSchreibe, [&] {
      if (leere_boxen(*d)) {
        // A blank date, shown as the fill shows one (a write another copy's lock dropped
        // shows the date still stored): the notes file gets the name the next fill looks for.
        db.schreibe_datum(kPerson, QString::fromLatin1(d->feld), QString());
        zeige_gespeichertes_datum(*d);
        return;
      }
      const QString datum = datumstext(*d);
      if (datum.isEmpty() || !kalenderdatum_in_boxen(*d)) return;
      if (!zeigt_gespeichertes_datum(*d))
        db.schreibe_datum(kPerson, QString::fromLatin1(d->feld), datum);
      // The boxes show the date as stored (an empty day as 01, "20" as 2020): the printouts
      // and the notes header read it from there.
      const bool fuellend = wird_gefuellt;
      wird_gefuellt = true;
      const std::pair<QComboBox* frmHaupt::*, QString> teile[] = {
          {d->tag, datum.left(2)}, {d->monat, datum.mid(2, 2)}, {d->jahr, datum.mid(4)}};
      for (const auto& [box, text] : teile)
        if ((f->*box)->currentText().trimmed() != text) platform::setComboText(f->*box, text);
      wird_gefuellt = fuellend;
    });

  QString name;
  const bool name_gueltig = schritt_pd(kSchreibe, [&] {
    name = notizdateiname();
    if (name.isEmpty()) throw platform::RuntimeError(52);  // bad file name
  });
  if (name_gueltig) {
    schritt_pd(kSchreibe, [&] {
      db.schreibe_datum(QStringLiteral("CMDDAT1"), QStringLiteral("TWWW11"), name.trimmed());
    });
    schritt_pd(kSchreibe, [&] {
      // Like the tables, the notes are written only by the copy that may write; the box
      // saves through a temporary file and a rename.
      const QString pfad = pathcomplete(dbpfad) + name;
      if (pfad == ungeladene_notizdatei()) return;
      if (!db.darf_schreiben()) return;
      const QString satz = satzkennung();
      Notizstand& stand = notizstand();
      if (dateivorhanden(pfad) && (stand.pfad != pfad || stand.satz != satz)) {
        stand = {};
        ungeladene_notizdatei() = pfad;
        notizbox().loadFile(pfad);
        ungeladene_notizdatei().clear();
        stand = {pfad, satz};
        angezeigte_notizen() = notizbox().text();
        notizen_nicht_gespeichert_grund().clear();
        db.merke_dateistand(pfad);
        return;
      }
      try {
        notizbox().saveFile(pfad);
      } catch (const platform::RuntimeError& e) {
        // Reported by the error routine; "Speichern" and "Beenden" must not call them saved.
        // Nothing is lost when the file already holds what the box would write, or when the
        // box is empty and there is no file: the next fill shows the same.
        if (dateivorhanden(pfad) ? schon_gespeichert(pfad)
                                 : !notizen_vorhanden()) {
          notizen_nicht_gespeichert_grund().clear();
          throw;
        }
        notizen_nicht_gespeichert_grund() =
            QStringLiteral("Die Notizen sind nicht gespeichert: Die Datei %1 kann nicht "
                           "geschrieben werden (%2).")
                .arg(pfad, e.lastSystemError() ? sperrdatei_grund(e.lastSystemError())
                                               : e.text());
        throw;
      }
      stand = {pfad, satz};
      angezeigte_notizen() = notizbox().text();
      notizen_nicht_gespeichert_grund().clear();
      db.merke_dateistand(pfad);
    });
  }
  schritt_pd(kSchreibe, [&] { setze_notizflagge(QString(QLatin1String(""))); });
  schritt_pd(kSchreibe, [&] { f->sta_linie->setPanelText(1, patientenzeile()); });
  schritt_pd(kSchreibe, [] { speichere_zeitpunkt(); });
  bool geschrieben = true;
  for (const char* tabelle : {"PERSON", "CMDDAT1", "CMDDAT2"})
    schritt_pd(kSchreibe, [&] {
      if (!db.schreibe_gesamt(QString::fromLatin1(tabelle))) geschrieben = false;
    });
  if (!geschrieben)
    nicht_gespeichert_grund() =
        QStringLiteral("Die Patientendaten konnten nicht gespeichert werden.");
}

int abgelehnte_datumseingaben() { return abgelehnte_daten(); }

QString patientendaten_nicht_gespeichert() {
  QStringList gruende;
  for (const QString& g : {nicht_gespeichert_grund(), notizen_nicht_gespeichert_grund()})
    if (!g.isEmpty()) gruende << g;
  return gruende.join(QLatin1Char('\r'));
}

bool notizen_nicht_gespeichert() { return !notizen_nicht_gespeichert_grund().isEmpty(); }

bool notizen_aufgeben(const QString& folge, const QString& frage) {
  if (!notizen_nicht_gespeichert()) return true;
  return platform::msgBox(notizen_nicht_gespeichert_grund() + QStringLiteral("\r\r") + folge +
                              QStringLiteral("\r") + frage,
                          platform::MsgButtons::YesNo, platform::MsgIcon::Exclamation,
                          platform::appTitle(), 2) == platform::MsgResult::Yes;
}

UngespeicherteNotizen ungespeicherte_notizen() {
  if (!notizen_nicht_gespeichert()) return {};
  return {notizbox().textRTF(), notizen_nicht_gespeichert_grund(), angezeigte_notizen()};
}

bool behalte_ungespeicherte_notizen(const UngespeicherteNotizen& notizen) {
  if (notizen.grund.isEmpty()) return false;
  // A file the fill could not read is left alone by the write-back: they could not go there.
  if (!ungeladene_notizdatei().isEmpty() || angezeigte_notizen() != notizen.gelesen)
    return false;
  const bool fuellend = wird_gefuellt;
  wird_gefuellt = true;
  notizbox().setTextRTF(notizen.rtf);
  wird_gefuellt = fuellend;
  notizen_nicht_gespeichert_grund() = notizen.grund;
  return true;
}

void fuelle_patientendaten() {
  frmHaupt* f = fhauptform;
  DB_Interface& db = datenbank();
  wird_gefuellt = true;
  nicht_gespeichert_grund().clear();  // the controls show the record now
  notizen_nicht_gespeichert_grund().clear();
  // What the window shows from now on: a write after a time without the lock compares the
  // tables with it.
  for (const char* t : {"PERSON", "CMDDAT1", "CMDDAT2"})
    schritt_pd(kFuelle, [&] { db.merke_stand(QString::fromLatin1(t)); });
  schritt_pd(kFuelle, [&] {
    meldetext(QStringLiteral("fuelle_patientendaten"));
    meldetext(QStringLiteral("Herr / Frau"));
    meldetext(QStringLiteral("Ein Datenbankzugriff aud PERSON"));
    meldetext(QStringLiteral("Anrede ist:...") + db.hole_datum(kPerson, QStringLiteral("Anrede")));
    meldetext(QStringLiteral("Der Datensatz ist:") +
              db.hole_datum(kPerson, QStringLiteral("Nachname")));
    meldungen_an = false;
  });
  schritt_pd(kFuelle, [&] {
    // Only "Frau" exactly; anything else, a blank included, is "Herr".
    if (anzeigewert(QStringLiteral("Anrede")) == QLatin1String("Frau"))
      f->opt_herrfrau[0]->setChecked(true);
    else
      f->opt_herrfrau[1]->setChecked(true);
  });
  for (const Textfeld& t : kTextfelder)
    schritt_pd(kFuelle, [&] { (f->*t.box)->setText(anzeigewert(QString::fromLatin1(t.feld))); });
  schritt_pd(kFuelle, [&] { f->sta_linie->setPanelText(1, patientenzeile()); });
  schritt_pd(kFuelle, [] { zeige_datum(kGeburt); });
  schritt_pd(kFuelle, [] { zeige_datum(kUntersuchung); });
  schritt_pd(kFuelle, [] { setze_notizueberschrift(); });
  schritt_pd(kFuelle, [] {
    // Emptied first: a file that cannot be read must not leave the last patient's notes
    // in the box, where the next write-back would save them under this patient's name.
    platform::RichTextBox& box = notizbox();
    box.setText(QString());
    angezeigte_notizen() = box.text();
    ungeladene_notizdatei().clear();
    notizstand() = {};
    const QString pfad = notizdatei();
    datenbank().merke_dateistand(pfad);
    if (pfad.isEmpty() || !dateivorhanden(pfad)) return;
    ungeladene_notizdatei() = pfad;
    box.loadFile(pfad);
    ungeladene_notizdatei().clear();
    notizstand() = {pfad, satzkennung()};
    angezeigte_notizen() = box.text();
  });
  schritt_pd(kFuelle, [] { setze_notizflagge(QStringLiteral("     ")); });
  schritt_pd(kFuelle, [&] { setze_zeitpunkt(f->lstzeitpunkt); });
  meldungen_an = false;
  wird_gefuellt = false;
}

void leere_felder() {
  frmHaupt* f = fhauptform;
  DB_Interface& db = datenbank();
  wird_gefuellt = true;
  bool mitte = false;
  schritt_pd(kLeere, [&] { mitte = !db.end_of_file(kPerson) && !db.begin_of_file(kPerson); });
  if (mitte) {
    schritt_pd(kLeere, [&] { platform::clearOptions({f->opt_herrfrau[0], f->opt_herrfrau[1]}); });
    for (const Textfeld& t : kTextfelder)
      schritt_pd(kLeere, [&] { (f->*t.box)->setText(QString()); });
    schritt_pd(kLeere, [&] {
      platform::setComboText(f->cbo_geb_tag, QStringLiteral("01"));
      platform::setComboText(f->cbo_geb_monat, QStringLiteral("01"));
      platform::setComboText(f->cbo_geb_jahr, QStringLiteral("1901"));
    });
    schritt_pd(kLeere, [&] {
      const QDate heute = platform::clock().now().date();
      platform::setComboText(f->cbo_unt_tag, QString::number(heute.day()));
      platform::setComboText(f->cbo_unt_monat, QString::number(heute.month()));
      platform::setComboText(f->cbo_unt_jahr, QString::number(heute.year()));
    });
  }
  for (QCheckBox* c : f->chkmnu) schritt_pd(kLeere, [c] { c->setChecked(false); });
  schritt_pd(kLeere, [] {
    notizbox().setText(QString());
    angezeigte_notizen() = notizbox().text();
    notizen_nicht_gespeichert_grund().clear();
    ungeladene_notizdatei().clear();
    notizstand() = {};
  });
  schritt_pd(kLeere, [&] { f->sta_linie->setPanelText(1, QString(QLatin1String(""))); });
  wird_gefuellt = false;
}
