#include "datastore/DB_Interface.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextDocument>
#include <QTimer>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

#include "datastore/semaphore.h"
#include "platform/app.h"
#include "platform/messagebox.h"
#include "platform/rtf_reader.h"
#include "platform/runtime_error.h"
#include "support/ShowErrMsg.h"

double satzzeiger_person = 0;
double satzzeiger_cmddat1 = 0;
double satzzeiger_cmddat2 = 0;
bool neu_einlesen_noetig = false;
bool liste_pruefen = false;

namespace {

const char* const kTabellen[7] = {"PERSON", "CMDDAT1", "CMDDAT2", "BOGEN",
                                  "HILFE",  "PRAX",    "DIAG"};

int tabellenindex(const QString& name) {
  const QString gross = name.toUpper();
  for (int i = 0; i < 7; ++i)
    if (gross == QLatin1String(kTabellen[i])) return i;
  return -1;
}

std::unique_ptr<DB_Interface>& instanz() {
  static std::unique_ptr<DB_Interface> db;
  return db;
}

std::function<bool()>& sperrtest() {
  static std::function<bool()> f;
  return f;
}

std::function<void()>& neu_einlesen() {
  static std::function<void()> f;
  return f;
}

QStringList& ersetzte_tabellen() {
  static QStringList pfade;
  return pfade;
}

// Set after the table files were found in place, until control is back in the event loop:
// one check per user action, not one per field written.
bool tabellen_geprueft = false;
// Set after a table that is no longer a table was reported, until the event loop runs again
// outside a dialog: one message per user action, not one per field written.
bool tabellenfehler_gemeldet = false;

void gib_tabellenfehler_frei() {
  if (QApplication::activeModalWidget()) {
    QTimer::singleShot(50, gib_tabellenfehler_frei);
    return;
  }
  tabellenfehler_gemeldet = false;
}

QString tabellenfehler_text(const QString& pfad, const platform::RuntimeError& e) {
  const QFileInfo info(pfad);
  if (info.isDir())
    return QStringLiteral("An der Stelle der Tabellendatei %1 steht jetzt ein Ordner.").arg(pfad);
  if (!info.exists()) return QStringLiteral("Die Tabellendatei %1 fehlt.").arg(pfad);
  // The file is named once.
  const bool nur_wortlaut = e.text() == platform::errorText(e.number(), pfad);
  // A damaged header's text names the file already.
  if (!nur_wortlaut && e.lastSystemError() == 0 && e.text().contains(pfad)) return e.text();
  const QString grund = nur_wortlaut ? platform::errorText(e.number()) : e.text();
  return QStringLiteral("Die Tabellendatei %1 kann nicht geöffnet werden: %2 (Fehler %3).")
      .arg(pfad, grund)
      .arg(e.number());
}

void lies_neu_ein() {
  if (!neu_einlesen_noetig) return;  // the tables were closed meanwhile
  // A dialog open now may be about to use the record set on screen: after it.
  if (QApplication::activeModalWidget()) {
    QTimer::singleShot(50, lies_neu_ein);
    return;
  }
  // The re-read clears it first (aligning the findings tables may append their records) and
  // learns from it that a write was refused.
  if (neu_einlesen()) neu_einlesen()();
  neu_einlesen_noetig = false;
}

}  // namespace

DB_Interface::DB_Interface() = default;
DB_Interface::~DB_Interface() = default;

dbases* DB_Interface::tabelle(const QString& name) {
  const int i = tabellenindex(name);
  if (i < 0) return nullptr;
  if (!tabellen_[size_t(i)]) tabellen_[size_t(i)] = std::make_unique<dbases>(true);
  return tabellen_[size_t(i)].get();
}

bool DB_Interface::darf_schreiben() {
  if (neu_einlesen_noetig) return false;
  if (!pruefe_tabellendateien()) return false;
  // A lock lost since the last write (file replaced, folder switched) is not held any more.
  const bool hielt = sperrtest() ? semaphore_gesetzt : haelt_sperre();
  bool darf = hielt && !sperrtest();  // checked just now: the lock file is still ours
  if (!darf) darf = sperrtest() ? sperrtest()() : darf_schreiben_sperre();
  if (!darf) return false;
  if ((!hielt && semaphore_gesetzt) || fremde_sperre_gesehen) {
    // Just became the writer: the copy that held the lock before may have appended.
    liste_pruefen = true;
    for (auto& t : tabellen_) {
      if (!t || !t->istOffen()) continue;
      try {
        t->lies_satzanzahl();
      } catch (const platform::RuntimeError&) {
        // Reported by the next count or append, which read the header again.
      }
    }
  }
  // What is on screen was read while another copy could write: writing it back over that
  // copy's changes would undo them. Only when the tables changed does the window read the
  // record set again first, outside this write.
  if (std::exchange(fremde_sperre_gesehen, false) && neu_einlesen() && stand_geaendert()) {
    neu_einlesen_noetig = true;
    QTimer::singleShot(0, lies_neu_ein);
    return false;
  }
  return true;
}

namespace {

// A file's bytes; nothing when it is missing or cannot be read.
std::optional<QByteArray> dateiinhalt(const QString& pfad) {
  QFile f(pfad);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  return f.readAll();
}

// The text a notes file shows; a missing file shows none.
QString notiztext(const std::optional<QByteArray>& inhalt) {
  if (!inhalt) return QString();
  QTextDocument doc;
  platform::readRtf(*inhalt, &doc);
  return doc.toPlainText();
}

}  // namespace

void DB_Interface::merke_stand(const QString& name) {
  const int i = tabellenindex(name);
  if (i < 0 || i > 2) return;
  dbases* t = tabelle(name);
  stand_[size_t(i)] = t->istOffen() && t->RecordNumber() >= 1
                          ? Satzstand{t->RecordNumber(), t->RecBuf()}
                          : Satzstand{};
}

std::pair<int32_t, QByteArray> DB_Interface::gemerkter_stand(const QString& name) const {
  const int i = tabellenindex(name);
  if (i < 0 || i > 2) return {};
  return {stand_[size_t(i)].satz, stand_[size_t(i)].inhalt};
}

// The test seam stands for the write test only, with no other copy behind it.
bool DB_Interface::allein_schreibend() { return sperrtest() || haelt_sperre(); }

void DB_Interface::merke_dateistand(const QString& pfad) {
  if (pfad.isEmpty()) {
    dateistand_.reset();
    return;
  }
  dateistand_ = Dateistand{pfad, dateiinhalt(pfad)};
}

bool DB_Interface::stand_geaendert() {
  for (size_t i = 0; i < stand_.size(); ++i) {
    const Satzstand& s = stand_[i];
    dbases* t = tabellen_[i].get();
    if (s.satz < 1 || !t || !t->istOffen()) continue;
    // Read on a file object of its own: the table's position and buffer stay as they are.
    try {
      dbases leser;
      leser.FileOpen(t->pfad());
      if (s.satz > leser.NoRecords()) return true;
      leser.Go(s.satz);
      if (leser.RecBuf() != s.inhalt) return true;
    } catch (...) {
      return true;  // cannot be read as it was: read again, which reports
    }
  }
  if (dateistand_) {
    // Another copy's write-back saves the notes it shows: the same text in a new file (or
    // an empty one where there was none) is no change.
    const std::optional<QByteArray> jetzt = dateiinhalt(dateistand_->pfad);
    if (jetzt != dateistand_->inhalt && notiztext(jetzt) != notiztext(dateistand_->inhalt))
      return true;
  }
  return false;
}

bool DB_Interface::pruefe_tabellendateien() {
  if (tabellen_geprueft) return true;
  QStringList ersetzt;
  bool kaputt = false;
  for (size_t i = 0; i < tabellen_.size(); ++i) {
    dbases* t = tabellen_[i].get();
    if (!t || !t->istOffen() || t->ist_datei_am_pfad()) {
      tabellenfehler_[i].clear();
      continue;
    }
    // Nothing more goes into the old file: the table is what is at the path now.
    const QString pfad = t->pfad();
    const int32_t satz = t->RecordNumber();
    try {
      t->FileOpen(pfad);
    } catch (const platform::RuntimeError& e) {
      tabellenfehler_[i] = tabellenfehler_text(pfad, e);
      kaputt = true;
      continue;
    } catch (const std::bad_alloc&) {
      tabellenfehler_[i] = tabellenfehler_text(pfad, platform::RuntimeError(7));
      kaputt = true;
      continue;
    }
    tabellenfehler_[i].clear();
    ersetzt << pfad;
    try {
      if (satz >= 1 && satz <= t->NoRecords())
        t->Go(satz);
      else
        t->kein_satz();
    } catch (const platform::RuntimeError&) {
      t->kein_satz();  // the re-read moves and reports
    }
  }
  // What is on screen came from the old files: read again, then the user makes the last entry
  // again.
  if (!ersetzt.isEmpty() && neu_einlesen()) {
    ersetzte_tabellen() << ersetzt;
    neu_einlesen_noetig = true;
    QTimer::singleShot(0, lies_neu_ein);
  }
  if (kaputt && !std::exchange(tabellenfehler_gemeldet, true)) {
    platform::msgBox(tabellenfehler() + QStringLiteral("\rÄnderungen werden nicht gespeichert, bis "
                                                       "die Datei wiederhergestellt ist."),
                     platform::MsgButtons::OK, platform::MsgIcon::Critical, platform::appTitle());
    QTimer::singleShot(0, gib_tabellenfehler_frei);
  }
  if (kaputt || !ersetzt.isEmpty()) return false;
  tabellen_geprueft = true;
  QTimer::singleShot(0, [] { tabellen_geprueft = false; });
  return true;
}

QString DB_Interface::tabellenfehler() const {
  for (const QString& f : tabellenfehler_)
    if (!f.isEmpty()) return f;
  return QString();
}

void DB_Interface::oeffne_datenbank(const QString& tabelle_, const QString& datei) {
  dbases* t = tabelle(tabelle_);
  if (!t) return;
  auto melde = [](const platform::RuntimeError& e) {
    platform::msgBox(e.text() + QStringLiteral("\r\r(Error #") + QString::number(e.number()) +
                         QStringLiteral(")"),
                     platform::MsgButtons::OK, platform::MsgIcon::None,
                     QStringLiteral("Error in DB_Interface: Sub oeffne_datenbank"));
  };
  try {
    t->FileOpen(datei);
  } catch (const platform::RuntimeError& e) {
    melde(e);
    throw;
  } catch (const std::bad_alloc&) {
    platform::RuntimeError e(7);
    melde(e);
    throw e;
  }
}

void DB_Interface::erster_satz(const QString& tabelle_) {
  dbases* t = tabelle(tabelle_);
  if (!t) return;
  schritt(QStringLiteral("DB Interface:Sub erster_satz"), [&] { t->Go(-1); });
}

void DB_Interface::naechster_satz(const QString& tabelle_) {
  dbases* t = tabelle(tabelle_);
  if (!t) return;
  schritt(QStringLiteral("DB Interface:Sub naechster_satz"), [&] { t->Go(-4); });
}

void DB_Interface::gehe_zu_satz(const QString& tabelle_, int32_t nummer) {
  dbases* t = tabelle(tabelle_);
  if (!t) return;
  schritt_mit_loesung(QStringLiteral("Error in Module2: Sub gehe_zu_satz"),
                      QStringLiteral("gehe_zu_satz"), [&] {
                        if (nummer >= 1 && nummer <= t->NoRecords()) t->Go(nummer);
                      });
}

bool DB_Interface::end_of_file(const QString& tabelle_) {
  dbases* t = tabelle(tabelle_);
  if (!t) return false;
  bool ergebnis = true;
  schritt(QStringLiteral("DB Interface:Function end_of_file"), [&] { ergebnis = t->eof(); });
  return ergebnis;
}

bool DB_Interface::begin_of_file(const QString& tabelle_) {
  dbases* t = tabelle(tabelle_);
  if (!t) return false;
  bool ergebnis = true;
  schritt(QStringLiteral("DB Interface:Function begin_of_file"), [&] { ergebnis = t->bof(); });
  return ergebnis;
}

int32_t DB_Interface::anzahl_datensaetze(const QString& tabelle_) {
  dbases* t = tabelle(tabelle_);
  if (!t) return 0;
  int32_t anzahl = 0;
  schritt_mit_loesung(QStringLiteral("Error in Module2: Function anzahl_datensaetze"),
                      QStringLiteral("anzahl_datensaetze"),
                      [&] { anzahl = t->lies_satzanzahl(); });
  return anzahl;
}

QString DB_Interface::hole_datum(const QString& tabelle_, const Feld& feld) {
  dbases* t = tabelle(tabelle_);
  if (!t) return QString();
  QString wert;
  schritt(QStringLiteral("DB Interface:Function hole_datum"), [&] { wert = t->GetData(feld); });
  return wert;
}

void DB_Interface::schreibe_datum(const QString& tabelle_, const Feld& feld,
                                  const QString& wert) {
  schreibe_datum_intern(tabelle_, feld, wert);
}

bool DB_Interface::schreibe_datum_intern(const QString& tabelle_, const Feld& feld,
                                         const QString& wert) {
  if (!darf_schreiben()) return false;
  const QString label = QStringLiteral("DB Interface:Sub schreibe_datum");
  schritt(label, [&] { speichere_satzzeiger(); });
  dbases* t = tabelle(tabelle_);
  if (!t) return true;
  schritt(label, [&] { t->WriteData(feld, wert); });
  return true;
}

void DB_Interface::schreibe_datum(const QString& tabelle_, const Feld& feld, int64_t wert) {
  schreibe_datum(tabelle_, feld, QString::number(wert));
}

bool DB_Interface::update_db(const QString& tabelle_) {
  if (!darf_schreiben()) return false;
  dbases* t = tabelle(tabelle_);
  if (!t) return false;
  const bool geschrieben =
      schritt(QStringLiteral("DB Interface:Sub update_db"), [&] { t->UpDate(); });
  // The record on screen holds what was written now.
  const int i = tabellenindex(tabelle_);
  if (geschrieben && i >= 0 && i <= 2 && stand_[size_t(i)].satz == t->RecordNumber())
    merke_stand(tabelle_);
  return geschrieben;
}

bool DB_Interface::schreibe_gesamt(const QString& tabelle_) { return update_db(tabelle_); }

QByteArray DB_Interface::hole_buffer(const QString& tabelle_) {
  dbases* t = tabelle(tabelle_);
  return t ? t->RecBuf() : QByteArray();
}

void DB_Interface::setze_buffer(const QString& tabelle_, const QByteArray& satz) {
  if (dbases* t = tabelle(tabelle_)) t->setze_buffer(satz);
}

void DB_Interface::speichere_satzzeiger() {
  const QString feld = QStringLiteral("datnummer");
  satzzeiger_person = lies_zahl(hole_datum(QStringLiteral("PERSON"), feld));
  satzzeiger_cmddat1 = lies_zahl(hole_datum(QStringLiteral("CMDDAT1"), feld));
  satzzeiger_cmddat2 = lies_zahl(hole_datum(QStringLiteral("CMDDAT2"), feld));
}

DB_Interface& datenbank() {
  if (!instanz()) instanz() = std::make_unique<DB_Interface>();
  return *instanz();
}

void setze_datenbank_zurueck() {
  instanz().reset();
  neu_einlesen_noetig = false;
  liste_pruefen = false;
  ersetzte_tabellen().clear();
  tabellen_geprueft = tabellenfehler_gemeldet = false;
  satzzeiger_person = satzzeiger_cmddat1 = satzzeiger_cmddat2 = 0;
}

QStringList nimm_ersetzte_tabellen() { return std::exchange(ersetzte_tabellen(), {}); }

void setze_neu_einlesen(std::function<void()> lies_neu) { neu_einlesen() = std::move(lies_neu); }

void setze_sperrtest(std::function<bool()> darf_schreiben) {
  sperrtest() = std::move(darf_schreiben);
}

double lies_zahl(const QString& text, bool* hat_zahl) {
  if (hat_zahl) *hat_zahl = false;
  QString zahl;
  bool ziffern = false, punkt = false;
  for (QChar c : text) {
    if (c == u' ' || c == u'\t' || c == u'\n') continue;
    if ((c == u'+' || c == u'-') && zahl.isEmpty()) {
      zahl += c;
    } else if (c >= u'0' && c <= u'9') {
      zahl += c;
      ziffern = true;
    } else if (c == u'.' && !punkt) {
      zahl += c;
      punkt = true;
    } else {
      break;
    }
  }
  if (!ziffern) return 0.0;
  if (hat_zahl) *hat_zahl = true;
  return zahl.toDouble();
}

int64_t runde_gerade(double wert) { return int64_t(std::nearbyint(wert)); }

int32_t lies_satznummer(const QString& text) {
  const double w = std::nearbyint(lies_zahl(text));
  if (w < std::numeric_limits<int32_t>::min() || w > std::numeric_limits<int32_t>::max())
    throw platform::RuntimeError(6);
  return int32_t(w);
}
