// Two copies on one data folder: this process runs the real start-up and main window (copy
// A), another process runs the data store of a second copy (copy B, tests/fixtures/
// zweite_kopie). Whatever happens to the lock file, never do both write, and the tables hold
// only the values of the copy that was allowed to write.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonObject>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <algorithm>
#include <functional>
#include <optional>

#include "app/programmstart.h"
#include "fixtures/dateien.h"
#include "fixtures/kopie_prozess.h"
#include "datastore/DB_Interface.h"
#include "datastore/dbpfad.h"
#include "datastore/semaphore.h"
#include "findings/patientendaten.h"
#include "fixtures/platform_doubles.h"
#include "fixtures/start_harness.h"
#include "mainwindow/form/frmHaupt.h"
#include "mainwindow/frmSplash.h"
#include "platform/drives.h"
#include "platform/richtextbox.h"
#include "platform/rtf_writer.h"
#include "support/frmError.h"

[[maybe_unused]] static void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace {

const char* const kHalter = TRELVANO_SOURCE_DIR "/tests/fixtures/lock_holder.py";
const QString kGesperrt = QStringLiteral(
    "Die Datenbanken sind gesperrt, bitte beenden Sie erst die weitere Instanz. Speichern neuer "
    "Werte ist nicht möglich.");

using Prozess = KopieProzess;

// Whether a copy could take the lock of the folder now; the file is not created.
bool frei(const QString& sem) {
  if (!QFile::exists(sem)) return true;
  Prozess halter(QStringLiteral("/usr/bin/python3"), {QString::fromUtf8(kHalter), sem});
  const bool ok = halter.zeile() == "gesperrt";
  halter.beenden();
  return ok;
}

enum class Schreiber { A, B, keiner };

struct Fall {
  const char* name;
  // What happens to the lock while both copies run.
  enum Art { OrdnerGewechselt, Geloescht, Ersetzt, ErsetztAZuerst, Halter } art;
  Schreiber darf;
};

// The real start-up of copy A in a temporary program folder, with the real lock file.
class Kopien : public StartHarness {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartHarness::SetUp());
    boxen.allowAny();
  }
  void TearDown() override {
    b.reset();
    if (halter) halter->beenden();
    halter.reset();
    StartHarness::TearDown();
  }

  // One patient without findings: every yes field "N", every no field "J".
  static void schreibe(const QString& ordner, const QString& nachname = "Albers",
                       const QStringList& namen = {"person.fct", "cmddat1.fct", "cmddat2.fct"}) {
    Satz s = satz("1", nachname, "Anna");
    s.patnr = "100";
    s.befund = befund({});
    schreibeTabellen(ordner, {s}, {s}, {s}, namen);
  }

  void starte_b(const QString& ordner) {
    ASSERT_TRUE(QDir().mkpath(b_programm.path()));
    b.emplace(QStringLiteral(ZWEITE_KOPIE), QStringList{b_programm.path()});
    ASSERT_EQ(b->befehl("ordner " + ordner), "ok");
  }

  // The file-open dialog of the data-file check picks a table of ordner; error dialogs
  // before it (the template that could not be copied) are closed.
  void ordnerwahl(const QString& ordner) {
    for (int i = 0; i < 4; ++i)
      dialoge.then([ordner](QDialog& d) {
        if (auto* fehler = qobject_cast<frmError*>(&d)) {
          fehler->cmdOK->click();
          return;
        }
        auto* f = qobject_cast<QFileDialog*>(&d);
        ASSERT_NE(f, nullptr) << d.windowTitle().toStdString();
        f->selectFile(ordner + "person.fct");
        static_cast<QDialog*>(f)->accept();
      });
  }

  // Replaces the lock file by another file, as a copy tool or a restore from a backup does.
  void ersetze(const QString& sem) {
    const QString neu = sem + ".neu";
    QFile f(neu);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_EQ(::rename(QFile::encodeName(neu).constData(), QFile::encodeName(sem).constData()),
              0);
  }

  QTemporaryDir b_programm;
  std::optional<Prozess> b, halter;
};

class ZweiKopien : public Kopien, public ::testing::WithParamInterface<Fall> {};

TEST_P(ZweiKopien, NeverBothWrite) {
  const Fall fall = GetParam();
  QString ordner = datenordner();  // the folder both copies use
  const QString alt = datenordner();

  if (fall.art == Fall::OrdnerGewechselt) {
    // A's data folder lacks its tables; A takes its lock, then picks B's folder.
    QFile::remove(programmordner() + "/person.fct");
    ordner = QDir::cleanPath(programmordner() + "/../anders") + "/";
    ASSERT_TRUE(QDir().mkpath(ordner));
    ordnerwahl(ordner);
  } else {
    schreibe(programmordner() + "/");  // templates
  }
  schreibe(ordner);
  const QString sem = ordner + "sem.fct";

  if (fall.art == Fall::OrdnerGewechselt) {
    starte_b(ordner);
    ASSERT_EQ(b->befehl("sperre"), "1");
  }
  if (fall.art == Fall::Halter) {
    halter.emplace(QStringLiteral("/usr/bin/python3"),
                   QStringList{QString::fromUtf8(kHalter), sem});
    ASSERT_EQ(halter->zeile(), "gesperrt");
  }

  ASSERT_TRUE(Main(0));
  ASSERT_EQ(dbpfad, ordner);
  const bool gemeldet = !boxen.requests().empty() && boxen.requests().back().text == kGesperrt;
  // Told at the start when the folder in use is locked then.
  EXPECT_EQ(gemeldet, fall.art == Fall::OrdnerGewechselt || fall.art == Fall::Halter);
  const size_t boxen_nach_start = boxen.requests().size();

  switch (fall.art) {
    case Fall::OrdnerGewechselt:
      EXPECT_TRUE(frei(alt + "sem.fct")) << "the old folder's lock is given up";
      break;
    case Fall::Geloescht:
      ASSERT_TRUE(QFile::remove(sem));
      starte_b(ordner);
      EXPECT_EQ(b->befehl("sperre"), "1");
      break;
    case Fall::Ersetzt:
      ersetze(sem);
      starte_b(ordner);
      EXPECT_EQ(b->befehl("sperre"), "1");
      break;
    case Fall::ErsetztAZuerst:
      ersetze(sem);
      starte_b(ordner);
      break;
    case Fall::Halter:
      starte_b(ordner);
      EXPECT_EQ(b->befehl("sperre"), "0");
      break;
  }

  // Each copy writes its own fields, by turns; after every write the file holds the values
  // of the copy allowed to write and nothing of the other.
  const QString cmddat2 = QDir(datenordner()).relativeFilePath(ordner + "cmddat2.fct");
  QMap<QString, QString> erwartet = lies(cmddat2).at(0);
  frmHaupt& f = *fhauptform;
  auto pruefe = [&](const char* schritt) {
    const auto saetze = lies(cmddat2);
    ASSERT_EQ(saetze.size(), 1u) << schritt;
    EXPECT_EQ(saetze[0], erwartet) << schritt;
  };
  auto a_tickt = [&](int k) {
    klick(f.chkmnu[k]);
    ASSERT_TRUE(f.chkmnu[k]->isChecked());
    if (fall.darf == Schreiber::A) {
      erwartet[QStringLiteral("T%1").arg(1341 + 2 * k)] = "J";
      erwartet[QStringLiteral("T%1").arg(1342 + 2 * k)] = "N";
    }
    pruefe("A ticks");
  };
  auto b_schreibt = [&](int k) {
    const QString feld = QStringLiteral("T%1").arg(1341 + 2 * k);
    EXPECT_EQ(b->befehl("schreibe CMDDAT2 " + feld + " B"),
              fall.darf == Schreiber::B ? "1" : "0");
    if (fall.darf == Schreiber::B) erwartet[feld] = "B";
    pruefe("B writes");
  };

  a_tickt(0);
  b_schreibt(2);
  b_schreibt(3);
  a_tickt(1);

  // A copy that wrote and lost its lock file to another copy is told once, at its first
  // refused write; other refused writes stay silent, the user having been told at the start.
  const auto gemeldet_danach =
      std::count_if(boxen.requests().begin() + long(boxen_nach_start), boxen.requests().end(),
                    [](const platform::MsgRequest& r) { return r.text == kGesperrt; });
  EXPECT_EQ(gemeldet_danach, fall.art == Fall::Geloescht || fall.art == Fall::Ersetzt ? 1 : 0);

  const QJsonArray gelesen = dbfread_saetze(ordner + "cmddat2.fct");
  ASSERT_EQ(gelesen.size(), 1);
  const QJsonObject satz = gelesen[0].toObject();
  for (auto it = erwartet.begin(); it != erwartet.end(); ++it)
    EXPECT_EQ(satz.value(it.key()).toString().trimmed(), it.value()) << it.key().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Sperre, ZweiKopien,
    ::testing::Values(Fall{"OrdnerGewechselt", Fall::OrdnerGewechselt, Schreiber::B},
                      Fall{"SemGeloescht", Fall::Geloescht, Schreiber::B},
                      Fall{"SemErsetzt", Fall::Ersetzt, Schreiber::B},
                      Fall{"SemErsetztAZuerst", Fall::ErsetztAZuerst, Schreiber::A},
                      Fall{"LockHolder", Fall::Halter, Schreiber::keiner}),
    [](const ::testing::TestParamInfo<Fall>& i) { return std::string(i.param.name); });

// A copy that started while another held the lock shows what the tables held then. When it
// becomes the writer later, its first write must not carry that old state over what the other
// copy stored meanwhile: the write is refused, the window reads the record set again and the
// user is told once; the edit made again is stored.
struct Uebernahme {
  const char* name;
  enum Art { Feld, Haekchen, Notizen } art;
};
void PrintTo(const Uebernahme& u, std::ostream* os) { *os << u.name; }

class SperreUebernommen : public Kopien, public ::testing::WithParamInterface<Uebernahme> {
 protected:
  static void tippe(const QString& text) {
    for (QChar c : text) taste(0, Qt::NoModifier, QString(c));
  }
  static QString rtf(const char* text) {
    return QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 %1\\par}")
        .arg(QString::fromLatin1(text));
  }
};

TEST_P(SperreUebernommen, StaleWindowIsReadAgainBeforeItsEditsAreStored) {
  const Uebernahme fall = GetParam();
  const QString kNeu = QStringLiteral(
      "Die Daten wurden inzwischen an einem anderen Arbeitsplatz bearbeitet und neu "
      "eingelesen. Bitte geben Sie Ihre letzte Änderung noch einmal ein.");
  Satz s = satz("1", "Albers", "Anna");
  s.patnr = "100";
  s.plz = "50667";
  s.ort = "Köln";
  s.befund = befund({});
  schreibe(programmordner() + "/");  // templates
  schreibeTabellen(datenordner(), {s}, {s}, {s});
  const QString notizen = datenordner() + notizdateiname("Albers", "05", "03", "1960", "01",
                                                         "02", "2010");
  ASSERT_TRUE(schreibe_dateiinhalt(notizen, rtf("Alte Notiz").toLatin1()));

  // B holds the lock when A starts: A may not write and says so.
  starte_b(datenordner());
  ASSERT_EQ(b->befehl("sperre"), "1");
  ASSERT_TRUE(Main(0));
  ASSERT_FALSE(boxen.requests().empty());
  EXPECT_EQ(boxen.requests().back().text, kGesperrt);
  const size_t boxen_nach_start = boxen.requests().size();
  frmHaupt& f = *fhauptform;
  ASSERT_EQ(f.txt_ort->text(), "Köln");

  // A's user goes to the part to edit (the patient box left while the copies agree).
  switch (fall.art) {
    case Uebernahme::Feld:
      fokus(f.txt_plz);
      break;
    case Uebernahme::Haekchen:
      fokus(f.mstmenu->tabBar());
      f.mstmenu->setCurrentIndex(1);
      break;
    case Uebernahme::Notizen:
      fokus(f.mstmenu->tabBar());
      f.mstmenu->setCurrentIndex(2);  // the caret below the date header
      break;
  }
  warte();

  // B changes the patient, then lets the lock go.
  switch (fall.art) {
    case Uebernahme::Feld:
      ASSERT_EQ(b->befehl("schreibe PERSON ORT Bonn"), "1");
      break;
    case Uebernahme::Haekchen:
      ASSERT_EQ(b->befehl("schreibe CMDDAT2 T1345 J"), "1");
      ASSERT_EQ(b->befehl("schreibe CMDDAT2 T1346 N"), "1");
      break;
    case Uebernahme::Notizen:  // B's notes saved while B holds the lock
      ASSERT_TRUE(schreibe_dateiinhalt(notizen, rtf("Notiz von B").toLatin1()));
      break;
  }
  ASSERT_EQ(b->befehl("frei"), "1");

  // A edits another part of the same patient and leaves it; later once more.
  auto a_aendert = [&](const char* text, bool nochmal) {
    switch (fall.art) {
      case Uebernahme::Feld:
        if (nochmal) {
          f.mstmenu->setCurrentIndex(0);
          fokus(f.txt_plz);
        }
        f.txt_plz->selectAll();
        tippe(QString::fromLatin1(text));
        f.mstmenu->setCurrentIndex(1);
        break;
      case Uebernahme::Haekchen:
        klick(f.chkmnu[0]);
        break;
      case Uebernahme::Notizen:
        if (nochmal) {
          fokus(f.mstmenu->tabBar());
          f.mstmenu->setCurrentIndex(2);
        }
        tippe(QString::fromLatin1(text));
        f.mstmenu->setCurrentIndex(0);
        break;
    }
    warte();
  };
  auto gemeldet = [&] {
    return std::count_if(boxen.requests().begin() + long(boxen_nach_start),
                         boxen.requests().end(),
                         [&](const platform::MsgRequest& r) { return r.text == kNeu; });
  };
  auto person = [&] { return dbfread_saetze(datenordner() + "person.fct")[0].toObject(); };
  auto cmddat2 = [&] { return dbfread_saetze(datenordner() + "cmddat2.fct")[0].toObject(); };
  auto feld = [](const QJsonObject& satz, const char* name) {
    return satz.value(QString::fromLatin1(name)).toString().trimmed().toStdString();
  };
  auto notiztext = [&] { return QString::fromLatin1(dateiinhalt(notizen)); };

  a_aendert("53111", false);
  EXPECT_EQ(gemeldet(), 1) << "told once";
  EXPECT_EQ(boxen.requests().back().text, kNeu) << "and nothing else";
  // B's change is on disk and on screen; A's first edit is not stored.
  EXPECT_EQ(feld(person(), "ORT"), fall.art == Uebernahme::Feld ? "Bonn" : "Köln");
  EXPECT_EQ(feld(person(), "PLZ"), "50667");
  EXPECT_EQ(feld(cmddat2(), "T1341"), "N");
  EXPECT_EQ(feld(cmddat2(), "T1345"), fall.art == Uebernahme::Haekchen ? "J" : "N");
  EXPECT_EQ(f.txt_plz->text().toStdString(), "50667");
  EXPECT_EQ(f.txt_ort->text().toStdString(), fall.art == Uebernahme::Feld ? "Bonn" : "Köln");
  EXPECT_FALSE(f.chkmnu[0]->isChecked());
  EXPECT_EQ(f.chkmnu[2]->isChecked(), fall.art == Uebernahme::Haekchen);
  if (fall.art == Uebernahme::Notizen) {
    EXPECT_TRUE(notiztext().contains("Notiz von B")) << notiztext().toStdString();
    EXPECT_FALSE(notiztext().contains("53111"));
    EXPECT_TRUE(f.txtnotizen->text().contains("Notiz von B"));
    EXPECT_FALSE(f.txtnotizen->text().contains("53111"));
  }

  // Made again, the edit is stored beside B's change.
  a_aendert("53112", true);
  EXPECT_EQ(gemeldet(), 1);
  switch (fall.art) {
    case Uebernahme::Feld:
      EXPECT_EQ(feld(person(), "PLZ"), "53112");
      EXPECT_EQ(feld(person(), "ORT"), "Bonn");
      break;
    case Uebernahme::Haekchen:
      EXPECT_EQ(feld(cmddat2(), "T1341"), "J");
      EXPECT_EQ(feld(cmddat2(), "T1342"), "N");
      EXPECT_EQ(feld(cmddat2(), "T1345"), "J");
      break;
    case Uebernahme::Notizen:
      EXPECT_TRUE(notiztext().contains("Notiz von B")) << notiztext().toStdString();
      EXPECT_TRUE(notiztext().contains("53112")) << notiztext().toStdString();
      break;
  }
  EXPECT_TRUE(semaphore_gesetzt);
}

INSTANTIATE_TEST_SUITE_P(
    Sperre, SperreUebernommen,
    ::testing::Values(Uebernahme{"Patientenfeld", Uebernahme::Feld},
                      Uebernahme{"Haekchen", Uebernahme::Haekchen},
                      Uebernahme{"Notizen", Uebernahme::Notizen}),
    [](const ::testing::TestParamInfo<Uebernahme>& i) { return std::string(i.param.name); });

// The tables as dbfread reads them: a field of record satz (1-based), trimmed.
std::string feld_in(const QString& datei, const char* name, int satz = 1) {
  const QJsonArray saetze = dbfread_saetze(datei);
  if (saetze.size() < satz) return "<kein Satz>";
  return saetze[satz - 1]
      .toObject()
      .value(QString::fromLatin1(name))
      .toString()
      .trimmed()
      .toStdString();
}

const QString kNeuEingelesen = QStringLiteral(
    "Die Daten wurden inzwischen an einem anderen Arbeitsplatz bearbeitet und neu "
    "eingelesen. Bitte geben Sie Ihre letzte Änderung noch einmal ein.");

class Schreibstand : public Kopien {
 protected:
  long gemeldet(size_t ab, const QString& text) const {
    return std::count_if(boxen.requests().begin() + long(ab), boxen.requests().end(),
                         [&](const platform::MsgRequest& r) { return r.text == text; });
  }
  // Focus into the box, its text replaced by typing, then Tab: the field's write-back.
  static void aendere(QLineEdit* box, const QString& text) {
    fokus(box);
    box->selectAll();
    for (QChar c : text) taste(0, Qt::NoModifier, QString(c));
    taste(Qt::Key_Tab);
    warte();
  }
  std::string person(const char* name, int satz = 1) {
    return feld_in(datenordner() + "person.fct", name, satz);
  }
  std::string cmddat2(const char* name, int satz = 1) {
    return feld_in(datenordner() + "cmddat2.fct", name, satz);
  }
  static std::string liste(const frmHaupt& f) {
    return eintraege(f.cbopatienten).join(QLatin1Char('|')).toStdString();
  }
};

// Copy A holds the lock; its lock file is deleted or replaced (a copy tool, a restore), copy B
// starts, takes the new one, stores a change of the patient A shows and ends. A's next edit
// must not write A's old record over B's change: stored on top of it, or refused with the
// message and the window showing B's change.
class SperreVerloren : public Schreibstand, public ::testing::WithParamInterface<Fall> {};

TEST_P(SperreVerloren, TheOtherCopysChangeOutlivesTheNextEdit) {
  Satz s = satz("1", "Albers", "Anna");
  s.patnr = "100";
  s.strasse = "Altweg 1";
  s.ort = "Köln";
  s.befund = befund({});
  schreibe(programmordner() + "/");  // templates
  schreibeTabellen(datenordner(), {s}, {s}, {s});
  ASSERT_TRUE(Main(0));
  ASSERT_TRUE(semaphore_gesetzt);
  const size_t boxen_vorher = boxen.requests().size();
  frmHaupt& f = *fhauptform;
  aendere(f.txt_ort, "Aeins");
  ASSERT_EQ(person("ORT"), "Aeins");

  const QString sem = datenordner() + "sem.fct";
  if (GetParam().art == Fall::Geloescht)
    ASSERT_TRUE(QFile::remove(sem));
  else
    ersetze(sem);
  starte_b(datenordner());
  ASSERT_EQ(b->befehl("sperre"), "1");
  ASSERT_EQ(b->befehl("schreibe PERSON STRASSE Bstrasse"), "1");
  ASSERT_EQ(b->befehl("schreibe CMDDAT2 T1349 J"), "1");  // item 5
  ASSERT_EQ(b->befehl("schreibe CMDDAT2 T1350 N"), "1");
  b.reset();  // B ends

  aendere(f.txt_ort, "Azwei");
  EXPECT_EQ(person("STRASSE"), "Bstrasse");
  EXPECT_EQ(cmddat2("T1349"), "J");
  if (person("ORT") != "Azwei") {
    // Refused: said once, and the window shows what the tables hold now.
    EXPECT_EQ(person("ORT"), "Aeins");
    EXPECT_EQ(gemeldet(boxen_vorher, kNeuEingelesen), 1);
    EXPECT_EQ(f.txt_strasse->text().toStdString(), "Bstrasse");
    EXPECT_TRUE(f.chkmnu[4]->isChecked());
    aendere(f.txt_ort, "Azwei");
  }
  EXPECT_EQ(person("ORT"), "Azwei");
  EXPECT_EQ(person("STRASSE"), "Bstrasse");
  EXPECT_EQ(cmddat2("T1349"), "J");
  EXPECT_EQ(cmddat2("T1350"), "N");
  EXPECT_LE(gemeldet(boxen_vorher, kNeuEingelesen), 1);
  EXPECT_EQ(gemeldet(boxen_vorher, kGesperrt), 0);
  EXPECT_TRUE(semaphore_gesetzt);
}

INSTANTIATE_TEST_SUITE_P(
    Sperre, SperreVerloren,
    ::testing::Values(Fall{"SemGeloescht", Fall::Geloescht, Schreiber::A},
                      Fall{"SemErsetzt", Fall::Ersetzt, Schreiber::A}),
    [](const ::testing::TestParamInfo<Fall>& i) { return std::string(i.param.name); });

// Copy A started while copy B held the lock (A was told), then B ends. A's first tick is
// stored without a word unless B changed the record set A shows: then it is refused, the
// window shows B's change and the user is told once.
struct Ende {
  const char* name;
  enum Art { OhneAenderung, AndererPatient, DieserPatient, DieseNotizen } art;
};
void PrintTo(const Ende& e, std::ostream* os) { *os << e.name; }

class ErsteKopieEndet : public Schreibstand, public ::testing::WithParamInterface<Ende> {};

TEST_P(ErsteKopieEndet, TheFirstTickIsRefusedOnlyWhenTheSetOnScreenChanged) {
  const Ende fall = GetParam();
  Satz albers = satz("1", "Albers", "Anna");
  albers.patnr = "100";
  albers.ort = "Köln";
  albers.befund = befund({});
  Satz berger = satz("2", "Berger", "Bert");
  berger.patnr = "200";
  berger.ort = "Bonn";
  berger.befund = befund({});
  schreibe(programmordner() + "/");  // templates
  schreibeTabellen(datenordner(), {albers, berger}, {albers, berger}, {albers, berger});

  starte_b(datenordner());
  ASSERT_EQ(b->befehl("sperre"), "1");
  ASSERT_TRUE(Main(0));
  ASSERT_FALSE(boxen.requests().empty());
  EXPECT_EQ(boxen.requests().back().text, kGesperrt);
  const size_t boxen_nach_start = boxen.requests().size();
  frmHaupt& f = *fhauptform;
  ASSERT_EQ(f.txt_nachname->text().toStdString(), "Albers");
  // A's user goes to the findings (the patient box left while the copies agree).
  fokus(f.mstmenu->tabBar());
  f.mstmenu->setCurrentIndex(1);
  warte();

  // The notes file as the other copy's write-back saves it: a new file put in place.
  const auto schreibe_notizen = [&](const QString& text) {
    QTextDocument doc(text);
    QFile neu(notizdatei() + ".neu");
    ASSERT_TRUE(neu.open(QIODevice::WriteOnly));
    neu.write(platform::writeRtf(doc));
    neu.close();
    QFile::remove(notizdatei());
    ASSERT_TRUE(QFile::rename(neu.fileName(), notizdatei()));
  };
  switch (fall.art) {
    case Ende::OhneAenderung:
      // Its end writes back what it shows, unchanged: the same records and its empty notes.
      for (const char* t : {"person.fct", "cmddat1.fct", "cmddat2.fct"}) {
        const QByteArray b = bytes(QString::fromLatin1(t));
        QFile datei(datenordner() + QString::fromLatin1(t));
        ASSERT_TRUE(datei.open(QIODevice::WriteOnly));
        datei.write(b);
      }
      schreibe_notizen(QString());
      break;
    case Ende::DieseNotizen:
      schreibe_notizen(QStringLiteral("Befund von B"));
      break;
    case Ende::AndererPatient:
      ASSERT_EQ(b->befehl("schreibe PERSON ORT Hamburg 2"), "1");
      break;
    case Ende::DieserPatient:
      ASSERT_EQ(b->befehl("schreibe PERSON ORT Berlin"), "1");
      break;
  }
  b.reset();  // B ends
  const QByteArray vorher = bytes("person.fct") + bytes("cmddat1.fct");

  klick(f.chkmnu[5]);
  warte();

  EXPECT_EQ(gemeldet(boxen_nach_start, kGesperrt), 0);
  if (fall.art == Ende::DieserPatient || fall.art == Ende::DieseNotizen) {
    EXPECT_EQ(cmddat2("T1351"), "N") << "not stored";
    EXPECT_EQ(gemeldet(boxen_nach_start, kNeuEingelesen), 1);
    EXPECT_FALSE(f.chkmnu[5]->isChecked());
    if (fall.art == Ende::DieserPatient) {
      EXPECT_EQ(f.txt_ort->text().toStdString(), "Berlin");
      EXPECT_EQ(person("ORT"), "Berlin");
    } else {
      EXPECT_EQ(f.txtnotizen->text().trimmed().toStdString(), "Befund von B");
    }
  } else {
    EXPECT_EQ(cmddat2("T1351"), "J") << "stored";
    EXPECT_EQ(cmddat2("T1352"), "N");
    EXPECT_EQ(gemeldet(boxen_nach_start, kNeuEingelesen), 0);
    EXPECT_EQ(boxen.requests().size(), boxen_nach_start) << "no message at all";
    EXPECT_EQ(person("ORT"), "Köln");
    EXPECT_EQ(person("ORT", 2), fall.art == Ende::AndererPatient ? "Hamburg" : "Bonn");
    EXPECT_TRUE(bytes("person.fct") + bytes("cmddat1.fct") == vorher);
  }
  EXPECT_EQ(cmddat2("T1351", 2), "N");
  EXPECT_TRUE(semaphore_gesetzt);
}

INSTANTIATE_TEST_SUITE_P(
    Sperre, ErsteKopieEndet,
    ::testing::Values(Ende{"OhneAenderung", Ende::OhneAenderung},
                      Ende{"AndererPatientGeaendert", Ende::AndererPatient},
                      Ende{"DieserPatientGeaendert", Ende::DieserPatient},
                      Ende{"SeineNotizenGeaendert", Ende::DieseNotizen}),
    [](const ::testing::TestParamInfo<Ende>& i) { return std::string(i.param.name); });

// While another copy holds the lock, the tables are restored in place from a backup that
// holds fewer sets: the set on screen is gone. The first tick afterwards is refused, the
// window reads what is there now and the message names the patient now shown.
TEST_F(Schreibstand, ARestoreWithFewerSetsNamesThePatientNowShown) {
  Satz albers = satz("1", "Albers", "Anna");
  Satz berger = satz("2", "Berger", "Bert");
  for (Satz* s : {&albers, &berger}) s->befund = befund({});
  schreibe(programmordner() + "/");  // templates
  schreibeTabellen(datenordner(), {albers, berger}, {albers, berger}, {albers, berger});
  starte_b(datenordner());
  ASSERT_EQ(b->befehl("sperre"), "1");
  ASSERT_TRUE(Main(0));
  const size_t boxen_nach_start = boxen.requests().size();
  frmHaupt& f = *fhauptform;
  ASSERT_EQ(f.txt_nachname->text().toStdString(), "Albers");
  fokus(f.mstmenu->tabBar());
  f.mstmenu->setCurrentIndex(1);
  warte();

  schreibeTabellen(datenordner(), {berger}, {berger}, {berger});  // same files, rewritten
  b.reset();
  klick(f.chkmnu[5]);
  warte();

  ASSERT_EQ(boxen.requests().size(), boxen_nach_start + 1);
  EXPECT_EQ(boxen.requests().back().text.toStdString(),
            (kNeuEingelesen + "\rAngezeigt wird jetzt: Berger, Bert.").toStdString());
  EXPECT_EQ(f.txt_nachname->text().toStdString(), "Berger");
  EXPECT_FALSE(f.chkmnu[5]->isChecked());
  EXPECT_EQ(cmddat2("T1351"), "N") << "nothing of the old screen stored";
  EXPECT_EQ(person("NACHNAME"), "Berger");
  EXPECT_EQ(person("NACHNAME", 2), "<kein Satz>");
}

// This window runs without the lock while the other copy deletes the patient shown and
// creates another one, who takes over the freed set and its number. The next edit here is
// refused, the window reads the set again, and the message names the patient now shown;
// nothing of the edit reaches that patient, and the list holds the new patient.
TEST_F(Schreibstand, AReReadOnAReusedSetNamesThePatientNowShown) {
  Satz engel = satz("1", "Engel", "Dora");
  engel.strasse = "Domweg 1";
  engel.ort = "Köln";
  Satz fuchs = satz("2", "Fuchs", "Emil");
  for (Satz* s : {&engel, &fuchs}) s->befund = befund({});
  schreibe(programmordner() + "/");  // templates
  schreibeTabellen(datenordner(), {engel, fuchs}, {engel, fuchs}, {engel, fuchs});
  starte_b(datenordner());
  ASSERT_EQ(b->befehl("sperre"), "1");
  ASSERT_TRUE(Main(0));
  const size_t boxen_nach_start = boxen.requests().size();
  frmHaupt& f = *fhauptform;
  ASSERT_EQ(f.txt_nachname->text().toStdString(), "Engel");
  fokus(f.cmd_folgeruntersuchung);  // the patient box left while the copies agree
  warte();

  ASSERT_EQ(b->befehl("loesche 1"), "1");
  ASSERT_EQ(b->befehl("neu Jung Ida"), "1") << "the freed set, first in the file";
  ASSERT_EQ(b->befehl("frei"), "1");
  ASSERT_EQ(person("NACHNAME"), "Jung");

  aendere(f.txt_ort, "Kiel");

  ASSERT_EQ(boxen.requests().size(), boxen_nach_start + 1);
  EXPECT_EQ(boxen.requests().back().text.toStdString(),
            (kNeuEingelesen + "\rAngezeigt wird jetzt: Jung, Ida.").toStdString());
  EXPECT_EQ(f.txt_nachname->text().toStdString(), "Jung");
  EXPECT_EQ(f.txt_vorname->text().toStdString(), "Ida");
  EXPECT_EQ(f.txt_ort->text().trimmed().toStdString(), "");
  EXPECT_EQ(f.cbopatienten->currentText().toStdString(), "Jung, Ida");
  EXPECT_EQ(liste(f), "Fuchs, Emil|Jung, Ida");
  // The window's next write-back stores what it shows now: Ida's own blank fields.
  aendere(f.txt_plz, "24103");
  EXPECT_EQ(person("PLZ"), "24103");
  EXPECT_EQ(person("ORT"), "");
  EXPECT_EQ(person("STRASSE"), "");
  EXPECT_EQ(person("NACHNAME"), "Jung");
  EXPECT_EQ(person("ORT", 2), "");
  EXPECT_EQ(boxen.requests().size(), boxen_nach_start + 1);
}

// The other copy changed the patient shown and ended; the surname is edited here. Leaving the
// surname field both writes (refused, the re-read queued) and refills the list (which finds
// the set changed): the window reads once and says so once.
TEST_F(Schreibstand, LeavingTheSurnameAfterTheOtherCopysChangeTellsOnce) {
  Satz engel = satz("1", "Engel", "Dora");
  engel.befund = befund({});
  schreibe(programmordner() + "/");  // templates
  schreibeTabellen(datenordner(), {engel}, {engel}, {engel});
  starte_b(datenordner());
  ASSERT_EQ(b->befehl("sperre"), "1");
  ASSERT_TRUE(Main(0));
  const size_t boxen_nach_start = boxen.requests().size();
  frmHaupt& f = *fhauptform;
  fokus(f.cmd_folgeruntersuchung);
  ASSERT_EQ(b->befehl("schreibe PERSON ORT Bonn"), "1");
  b.reset();  // the other copy ends

  aendere(f.txt_nachname, "Engelmann");

  EXPECT_EQ(gemeldet(boxen_nach_start, kNeuEingelesen), 1);
  EXPECT_EQ(boxen.requests().size(), boxen_nach_start + 1);
  EXPECT_EQ(person("NACHNAME"), "Engel");
  EXPECT_EQ(person("ORT"), "Bonn");
  EXPECT_EQ(f.txt_nachname->text().toStdString(), "Engel");
  EXPECT_EQ(f.txt_ort->text().toStdString(), "Bonn");
}

// Without the lock, the patient list follows what the other copy stores: a patient added
// there is listed here when the list opens, without a word while the patient shown is
// unchanged. Once the patient shown was deleted there, the window says so and shows the
// patient first in the list (fields, box text and list agree); nothing is written. The list is
// opened again from the box itself, or from the surname field, whose leaving refills it.
class OhneSperre : public Schreibstand, public ::testing::WithParamInterface<bool> {};

TEST_P(OhneSperre, TheListAndTheFieldsFollowTheOtherCopy) {
  const bool aus_dem_namensfeld = GetParam();
  Satz engel = satz("1", "Engel", "Dora");
  Satz fuchs = satz("2", "Fuchs", "Emil");
  fuchs.ort = "Bonn";
  for (Satz* s : {&engel, &fuchs}) s->befund = befund({});
  schreibe(programmordner() + "/");  // templates
  schreibeTabellen(datenordner(), {engel, fuchs}, {engel, fuchs}, {engel, fuchs});
  starte_b(datenordner());
  ASSERT_EQ(b->befehl("sperre"), "1");
  ASSERT_TRUE(Main(0));
  const size_t boxen_nach_start = boxen.requests().size();
  frmHaupt& f = *fhauptform;
  auto waehle = [&](const QString& eintrag) {
    fokus(f.cmd_folgeruntersuchung);
    fokus(f.cbopatienten);
    warte();
    const int zeile = int(eintraege(f.cbopatienten).indexOf(eintrag));
    if (zeile < 0) return false;
    klickeZeile(f.cbopatienten->view(), zeile);
    warte();
    return true;
  };

  ASSERT_EQ(b->befehl("neu Kraus Karl"), "3");
  ASSERT_TRUE(waehle("Fuchs, Emil"));
  EXPECT_EQ(f.txt_ort->text().toStdString(), "Bonn");
  EXPECT_EQ(liste(f), "Engel, Dora|Fuchs, Emil|Kraus, Karl");
  EXPECT_EQ(boxen.requests().size(), boxen_nach_start) << "no message";

  ASSERT_TRUE(f.cbopatienten->hasFocus());
  if (aus_dem_namensfeld) fokus(f.txt_nachname);
  ASSERT_EQ(b->befehl("loesche 2"), "1");
  const QByteArray vorher = bytes("person.fct") + bytes("cmddat1.fct") + bytes("cmddat2.fct");
  if (aus_dem_namensfeld) fokus(f.cbopatienten);  // the press on the arrow takes the focus
  klick(f.cbopatienten, QPoint(f.cbopatienten->width() - 5, f.cbopatienten->height() / 2));
  warte();
  ASSERT_TRUE(f.cbopatienten->view()->isVisible());
  EXPECT_EQ(liste(f), "Engel, Dora|Kraus, Karl") << "the list as it opens";
  if (const int zeile = int(eintraege(f.cbopatienten).indexOf("Fuchs, Emil")); zeile >= 0) {
    klickeZeile(f.cbopatienten->view(), zeile);
    warte();
  }

  // Fields, box text and list tell the same about the set that is loaded.
  dbases* p = datenbank().tabelle(QStringLiteral("PERSON"));
  ASSERT_GE(p->RecordNumber(), 1);
  const int satz = p->RecordNumber();
  const std::string nachname = person("NACHNAME", satz), vorname = person("VORNAME", satz);
  EXPECT_NE(f.txt_ort->text().toStdString(), "Bonn");
  EXPECT_EQ(f.txt_ort->text().trimmed().toStdString(), person("ORT", satz));
  EXPECT_EQ(f.cbopatienten->currentText().toStdString(), nachname + ", " + vorname);
  EXPECT_EQ(f.txt_vorname->text().trimmed().toStdString(), vorname);
  EXPECT_EQ(liste(f), "Engel, Dora|Kraus, Karl");
  ASSERT_EQ(boxen.requests().size(), boxen_nach_start + 1);
  EXPECT_EQ(boxen.requests().back().text.toStdString(),
            "Die Daten wurden inzwischen an einem anderen Arbeitsplatz bearbeitet und neu "
            "eingelesen.\rFuchs, Emil wurde dort gelöscht.\rAngezeigt wird jetzt: Engel, Dora.");
  EXPECT_EQ(nachname, "Engel") << "the patient first in the list, not the freed set";
  EXPECT_TRUE(bytes("person.fct") + bytes("cmddat1.fct") + bytes("cmddat2.fct") == vorher);
}

INSTANTIATE_TEST_SUITE_P(Sperre, OhneSperre, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return std::string(i.param ? "AusDemNamensfeld" : "AusDerBox");
                         });

// What the other copy changed decides what the re-read says. A patient deleted there is named
// as deleted and a listed patient is shown in his place, never the freed set. The user is
// asked to type the change again only when something typed was not stored, and a re-read
// that shows nothing new (only the notes file name recorded there, with a new patient) says
// nothing.
struct Nachlesen {
  const char* name;
  enum Aenderung { Geloescht, NurGeburtsdatum, Ort, NurNotizname } aenderung;
  bool getippt;  // an edit here triggers the re-read; else the patient box taking the focus
  const char* meldung;  // empty: no message
  const char* nachname;
};
void PrintTo(const Nachlesen& n, std::ostream* os) { *os << n.name; }

class Nachgelesen : public Schreibstand, public ::testing::WithParamInterface<Nachlesen> {};

TEST_P(Nachgelesen, TheMessageSaysWhatHappenedToThePatientShown) {
  const Nachlesen fall = GetParam();
  Satz engel = satz("1", "Engel", "Dora");
  engel.ort = "Köln";
  Satz fuchs = satz("2", "Fuchs", "Emil");
  fuchs.ort = "Bonn";
  for (Satz* s : {&engel, &fuchs}) s->befund = befund({});
  schreibe(programmordner() + "/");  // templates
  schreibeTabellen(datenordner(), {engel, fuchs}, {engel, fuchs}, {engel, fuchs});
  starte_b(datenordner());
  ASSERT_EQ(b->befehl("sperre"), "1");
  ASSERT_TRUE(Main(0));
  const size_t boxen_nach_start = boxen.requests().size();
  frmHaupt& f = *fhauptform;
  ASSERT_EQ(f.txt_nachname->text().toStdString(), "Engel");
  fokus(f.cmd_folgeruntersuchung);  // the patient box left while the copies agree
  warte();

  switch (fall.aenderung) {
    case Nachlesen::Geloescht:
      ASSERT_EQ(b->befehl("loesche 1"), "1");
      break;
    case Nachlesen::NurGeburtsdatum:
      ASSERT_EQ(b->befehl("schreibe PERSON GEBDATUM 06031960"), "1");
      break;
    case Nachlesen::Ort:
      ASSERT_EQ(b->befehl("schreibe PERSON ORT Hamm"), "1");
      break;
    case Nachlesen::NurNotizname:  // as when the other copy stores it before a new patient
      ASSERT_EQ(b->befehl("schreibe CMDDAT1 TWWW11 E_1.rtf"), "1");
      ASSERT_EQ(b->befehl("neu Kraus Karl"), "3");
      break;
  }
  if (fall.getippt) {
    ASSERT_EQ(b->befehl("frei"), "1");
    aendere(f.txt_ort, "Kiel");
  } else {
    fokus(f.cbopatienten);
    warte();
  }

  std::vector<std::string> gezeigt;
  for (size_t i = boxen_nach_start; i < boxen.requests().size(); ++i)
    gezeigt.push_back(boxen.requests()[i].text.toStdString());
  const std::vector<std::string> erwartet =
      *fall.meldung ? std::vector<std::string>{fall.meldung} : std::vector<std::string>{};
  EXPECT_EQ(gezeigt, erwartet);
  // Fields, box text and list tell of the patient loaded; the edit reached nobody.
  EXPECT_EQ(f.txt_nachname->text().toStdString(), fall.nachname);
  const dbases* p = datenbank().tabelle(QStringLiteral("PERSON"));
  ASSERT_GE(p->RecordNumber(), 1);
  EXPECT_EQ(person("NACHNAME", p->RecordNumber()), fall.nachname);
  EXPECT_EQ(f.txt_ort->text().trimmed().toStdString(), person("ORT", p->RecordNumber()));
  EXPECT_EQ(f.cbopatienten->currentText().toStdString(),
            fall.nachname + std::string(", ") + f.txt_vorname->text().trimmed().toStdString());
  EXPECT_EQ(liste(f), fall.aenderung == Nachlesen::Geloescht      ? "Fuchs, Emil"
                     : fall.aenderung == Nachlesen::NurNotizname ? "Engel, Dora|Fuchs, Emil|Kraus, Karl"
                                                                 : "Engel, Dora|Fuchs, Emil");
  EXPECT_NE(person("ORT", 1), "Kiel");
  EXPECT_EQ(person("ORT", 2), "Bonn");
  if (fall.aenderung == Nachlesen::NurGeburtsdatum) {
    EXPECT_EQ(f.cbo_geb_tag->currentText().toStdString(), "06");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sperre, Nachgelesen,
    ::testing::Values(
        Nachlesen{"GeloeschtNachEingabe", Nachlesen::Geloescht, true,
                  "Die Daten wurden inzwischen an einem anderen Arbeitsplatz bearbeitet und neu "
                  "eingelesen.\rEngel, Dora wurde dort gelöscht; Ihre letzte Änderung ist nicht "
                  "gespeichert.\rAngezeigt wird jetzt: Fuchs, Emil.",
                  "Fuchs"},
        Nachlesen{"GeloeschtOhneEingabe", Nachlesen::Geloescht, false,
                  "Die Daten wurden inzwischen an einem anderen Arbeitsplatz bearbeitet und neu "
                  "eingelesen.\rEngel, Dora wurde dort gelöscht.\rAngezeigt wird jetzt: Fuchs, "
                  "Emil.",
                  "Fuchs"},
        Nachlesen{"GeburtsdatumNachEingabe", Nachlesen::NurGeburtsdatum, true,
                  "Die Daten wurden inzwischen an einem anderen Arbeitsplatz bearbeitet und neu "
                  "eingelesen. Bitte geben Sie Ihre letzte Änderung noch einmal ein.",
                  "Engel"},
        Nachlesen{"OrtOhneEingabe", Nachlesen::Ort, false,
                  "Die Daten wurden inzwischen an einem anderen Arbeitsplatz bearbeitet und neu "
                  "eingelesen.",
                  "Engel"},
        Nachlesen{"NotiznameOhneEingabe", Nachlesen::NurNotizname, false, "", "Engel"}),
    [](const ::testing::TestParamInfo<Nachlesen>& i) { return std::string(i.param.name); });

// Another process takes the lock between the start-up's probe and its taking: the copy is not
// the writer, its user is told as when the lock was held at the probe, and nothing is written.
TEST_F(Schreibstand, ALockTakenBetweenTheStartUpsTwoChecksIsTold) {
  schreibe(programmordner() + "/");
  schreibe(datenordner());
  const QString sem = datenordner() + "sem.fct";
  struct Zuruecksetzen {
    ~Zuruecksetzen() { setze_zwischen_den_sperrproben(); }
  } zuruecksetzen;
  int aufgerufen = 0;
  setze_zwischen_den_sperrproben([&] {
    ++aufgerufen;
    halter.emplace(QStringLiteral("/usr/bin/python3"),
                   QStringList{QString::fromUtf8(kHalter), sem});
    EXPECT_EQ(halter->zeile(), "gesperrt");
  });
  const QByteArray vorher = bytes("person.fct") + bytes("cmddat1.fct") + bytes("cmddat2.fct");

  ASSERT_TRUE(Main(0));
  EXPECT_EQ(aufgerufen, 1);
  EXPECT_FALSE(semaphore_gesetzt);
  EXPECT_EQ(gemeldet(0, kGesperrt), 1);
  EXPECT_EQ(dialoge.titles.size(), 0) << "no error dialog";

  frmHaupt& f = *fhauptform;
  aendere(f.txt_ort, "Essen");
  fokus(f.mstmenu->tabBar());
  f.mstmenu->setCurrentIndex(1);
  warte();
  klick(f.chkmnu[0]);
  warte();
  EXPECT_TRUE(bytes("person.fct") + bytes("cmddat1.fct") + bytes("cmddat2.fct") == vorher);
  EXPECT_EQ(gemeldet(0, kGesperrt), 1) << "said once";
}

// The conversion of older data at start-up writes into the shared tables only as the holder
// of their lock; held elsewhere, it converts nothing and waits for a later start.
TEST_F(Kopien, ConversionOnlyWithTheLock) {
  for (const bool gesperrt : {true, false}) {
    SCOPED_TRACE(gesperrt ? "lock held by another copy" : "lock free");
    const QString quelle = QDir::cleanPath(programmordner() + "/../C") + "/Praxis/Morvask/";
    platform::FixedDriveList laufwerke(
        {{QDir::cleanPath(programmordner() + "/../C"), platform::DriveType::Fixed, true}});
    ASSERT_TRUE(QDir().mkpath(quelle));
    schreibe(quelle, "Lang", {"PERSON.FCT", "CMDDAT1.FCT", "CMDDAT2.FCT"});
    QFile begleit(quelle + "initdiag0.fct");
    ASSERT_TRUE(begleit.open(QIODevice::WriteOnly));
    begleit.close();
    schreibe(programmordner() + "/");
    schreibe(datenordner());
    const QString marke = programmordner() + "/firsttime.ini";
    QFile(marke).open(QIODevice::WriteOnly);
    if (gesperrt) {
      halter.emplace(QStringLiteral("/usr/bin/python3"),
                     QStringList{QString::fromUtf8(kHalter), datenordner() + "sem.fct"});
      ASSERT_EQ(halter->zeile(), "gesperrt");
    }
    auto alle = [&] {
      QByteArray b;
      for (const char* t : {"person.fct", "cmddat1.fct", "cmddat2.fct"}) b += bytes(t);
      for (const char* t : {"PERSON.FCT", "CMDDAT1.FCT", "CMDDAT2.FCT"}) {
        QFile f(quelle + t);
        if (f.open(QIODevice::ReadOnly)) b += f.readAll();
      }
      return b;
    };
    const QByteArray vorher = alle();
    const size_t boxen_vorher = boxen.requests().size();

    ASSERT_TRUE(Main(0));

    std::vector<platform::MsgRequest> gezeigt(boxen.requests().begin() + boxen_vorher,
                                              boxen.requests().end());
    if (gesperrt) {
      EXPECT_EQ(alle(), vorher) << "nothing converted, nothing written";
      EXPECT_TRUE(QFile::exists(marke)) << "the conversion runs at a later start";
      ASSERT_EQ(gezeigt.size(), 2u);
      EXPECT_EQ(gezeigt[0].text,
                "Die Datenbanken sind gesperrt, deshalb können die Daten einer früheren "
                "Vorelin-Version jetzt nicht übernommen werden. Die Übernahme wird beim "
                "nächsten Programmstart nachgeholt.");
      EXPECT_EQ(gezeigt[0].title, "Datenbanken konvertieren");
      EXPECT_EQ(gezeigt[0].icon, platform::MsgIcon::Exclamation);
      EXPECT_EQ(gezeigt[1].text, kGesperrt);
      EXPECT_FALSE(semaphore_gesetzt);
    } else {
      // The question answered with its first button (Yes); the patient is taken over.
      ASSERT_EQ(gezeigt.size(), 1u);
      EXPECT_EQ(gezeigt[0].title, "Datenbanken konvertieren");
      EXPECT_FALSE(QFile::exists(marke));
      const auto person = lies("person.fct");
      ASSERT_EQ(person.size(), 2u);
      EXPECT_EQ(person[1]["NACHNAME"], "Lang");
      EXPECT_TRUE(semaphore_gesetzt) << "taken for the conversion and kept";
    }
    if (halter) halter->beenden();
    halter.reset();
    zerstoere_hauptform();
    setze_datenbank_zurueck();
    loesche_semaphore();
    frmSplash::entladen();
  }
}

// The lock file replaced during the conversion and the new one taken by another copy: the
// conversion writes nothing more and says why.
TEST_F(Kopien, ConversionStopsWhenAnotherCopyTookTheLock) {
  const QString quelle = QDir::cleanPath(programmordner() + "/../C") + "/Praxis/Morvask/";
  platform::FixedDriveList laufwerke(
      {{QDir::cleanPath(programmordner() + "/../C"), platform::DriveType::Fixed, true}});
  ASSERT_TRUE(QDir().mkpath(quelle));
  schreibe(quelle, "Lang");
  QFile begleit(quelle + "initdiag0.fct");
  ASSERT_TRUE(begleit.open(QIODevice::WriteOnly));
  begleit.close();
  schreibe(programmordner() + "/");
  schreibe(datenordner());
  QFile(programmordner() + "/firsttime.ini").open(QIODevice::WriteOnly);
  const QByteArray vorher = bytes("person.fct") + bytes("cmddat1.fct") + bytes("cmddat2.fct");

  // While the question is on screen, the lock file is replaced and another copy takes it.
  struct Antworten : platform::MessageBoxService {
    platform::MsgResult show(const platform::MsgRequest& r) override {
      texte << r.text;
      if (r.title != "Datenbanken konvertieren" || r.buttons != platform::MsgButtons::YesNo)
        return platform::MsgResult::OK;
      bei_frage();
      return platform::MsgResult::Yes;
    }
    std::function<void()> bei_frage;
    QStringList texte;
  } antworten;
  antworten.bei_frage = [this] {
    ersetze(datenordner() + "sem.fct");
    halter.emplace(QStringLiteral("/usr/bin/python3"),
                   QStringList{QString::fromUtf8(kHalter), datenordner() + "sem.fct"});
    EXPECT_EQ(halter->zeile(), "gesperrt");
  };
  platform::setMessageBoxService(&antworten);
  QString fehler;
  dialoge.then([&](QDialog& d) {
    auto* f = qobject_cast<frmError*>(&d);
    ASSERT_NE(f, nullptr);
    fehler = f->Details();
    f->cmdOK->click();
  });

  const bool gestartet = Main(0);
  platform::setMessageBoxService(&boxen);

  ASSERT_TRUE(gestartet);
  EXPECT_EQ(bytes("person.fct") + bytes("cmddat1.fct") + bytes("cmddat2.fct"), vorher);
  EXPECT_TRUE(fehler.contains("Die Datenbanken sind gesperrt")) << fehler.toStdString();
  EXPECT_TRUE(antworten.texte.contains(kGesperrt));
  if (halter) halter->beenden();
}

}  // namespace
