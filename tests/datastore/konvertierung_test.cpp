#include "datastore/konvertierung.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <array>
#include <chrono>
#include <csignal>
#include <deque>
#include <functional>
#include <fcntl.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "datastore/datenort.h"
#include "datastore/dbases.h"
#include "datastore/dbpfad.h"
#include "datastore/laufwerkssuche.h"
#include "datastore/semaphore.h"
#include "fixtures/platform_doubles.h"
#include "fixtures/table_builder.h"
#include "platform/app.h"
#include "platform/dialog_runner.h"
#include "platform/drives.h"
#include "platform/messagebox.h"
#include "platform/settings.h"
#include "platform/write_fault.h"
#include "support/frmError.h"

[[maybe_unused]] static void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}
[[maybe_unused]] static void PrintTo(const QStringList& l, std::ostream* os) {
  *os << '{';
  for (const QString& s : l) *os << " \"" << s.toStdString() << '"';
  *os << " }";
}

namespace {

using platform::MsgResult;

// The environment of a conversion run in a process of its own: the test folder, and the write
// at which the process is killed.
const char* const kKindOrdner = "TRELVANO_TEST_KONVERTIERUNG_ORDNER";
const char* const kKindAbbruch = "TRELVANO_TEST_KONVERTIERUNG_ABBRUCH";

// Answers the conversion's questions and notes what the progress window showed meanwhile.
class Fragen : public platform::MessageBoxService {
 public:
  Fragen() { platform::setMessageBoxService(this); }
  ~Fragen() override { platform::setMessageBoxService(nullptr); }
  MsgResult show(const platform::MsgRequest& r) override {
    requests.push_back(r);
    fenster.push_back(Frmkonv::instanz() ? Frmkonv::instanz()->meldung() : QString("-"));
    if (antworten.empty()) {
      ADD_FAILURE() << "unexpected message box: " << r.text.toStdString();
      return MsgResult::No;
    }
    const MsgResult a = antworten.front();
    antworten.pop_front();
    return a;
  }
  std::deque<MsgResult> antworten;
  std::vector<platform::MsgRequest> requests;
  QStringList fenster;
};

TableBuilder person() {
  TableBuilder t;
  t.field("DATNUMMER", 10)
      .field("PATNR", 20)
      .field("NACHNAME", 50)
      .field("VORNAME", 50)
      .field("SERNR", 2);
  return t;
}
TableBuilder cmddat1() {
  TableBuilder t;
  t.field("DATNUMMER", 10).field("TWWW11", 20);
  return t;
}
TableBuilder cmddat2() {
  TableBuilder t;
  t.field("DATNUMMER", 10).field("T1341", 1).field("T1342", 1);
  return t;
}

using Saetze = std::vector<QStringList>;

// The program in <root>/inst/Trelvano, the data folder <root>/inst/Morvask_Patientendaten/,
// one fixed drive <root>/C holding the older product's data in <root>/C/Praxis/Morvask/.
class KonvertierungTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    R = tmp.path();
    // A conversion started in a process of its own works in its parent's folder.
    if (qEnvironmentVariableIsSet(kKindOrdner)) {
      tmp.remove();
      R = qEnvironmentVariable(kKindOrdner);
    }
    ASSERT_TRUE(QDir().mkpath(prog()));
    ASSERT_TRUE(QDir().mkpath(daten()));
    platform::setProgramFolder(prog());
    dbpfad = daten();
    laufwerke.set({{R + "/C", platform::DriveType::Fixed, true}});
    // The drive search looks into the Wine prefix first; not into the real ~/.wine.
    wineprefix = qgetenv("WINEPREFIX");
    qputenv("WINEPREFIX", QFile::encodeName(R + "/keine_wine"));
    // The conversion's private copies, and what killed runs left of them, stay in the test's
    // folder.
    tmpdir = qgetenv("TMPDIR");
    ASSERT_TRUE(QDir().mkpath(temp()));
    qputenv("TMPDIR", QFile::encodeName(temp()));
  }
  void TearDown() override {
    qputenv("WINEPREFIX", wineprefix);
    if (wineprefix.isNull()) qunsetenv("WINEPREFIX");
    qputenv("TMPDIR", tmpdir);
    if (tmpdir.isNull()) qunsetenv("TMPDIR");
    platform::setWriteFault({});
    Frmkonv::entladen();
    loesche_semaphore();  // the conversion takes the data folder's lock
    setze_laufwerkssuche_zurueck();
    setze_konvertierung({});
    setze_laufwerkssuche({}, {});
    dbpfad.clear();
    platform::setSettingsFolder(QString());
    platform::setProgramFolder(QString());
    EXPECT_EQ(dialoge.unexpected, 0) << "unexpected error dialog";
  }

  QString prog() const { return R + "/inst/Trelvano"; }
  QString daten() const { return R + "/inst/Morvask_Patientendaten/"; }
  QString quelle() const { return R + "/C/Praxis/Morvask/"; }
  QString temp() const { return R + "/tmp"; }

  static void schreibe(const QString& datei, const QByteArray& inhalt) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(datei).path()));
    ASSERT_TRUE(TableBuilder::writeBytes(datei, inhalt)) << datei.toStdString();
  }
  static void schreibe(const QString& datei, const TableBuilder& t) { schreibe(datei, t.bytes()); }
  static QByteArray lies(const QString& datei) {
    QFile f(datei);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("-");
  }
  // Every record's field values, read back from disk.
  static Saetze saetze(const QString& datei) {
    dbases t;
    t.FileOpen(datei);
    Saetze r;
    for (int32_t i = 1; i <= t.NoRecords(); ++i) {
      t.Go(i);
      QStringList z;
      for (int f = 1; f <= t.NoFields(); ++f) z << t.GetData(f);
      r.push_back(z);
    }
    return r;
  }
  void eigene(const TableBuilder& p, const TableBuilder& c1, const TableBuilder& c2) {
    schreibe(daten() + "person.fct", p);
    schreibe(daten() + "cmddat1.fct", c1);
    schreibe(daten() + "cmddat2.fct", c2);
  }
  // The older product's tables; names as that system wrote them.
  void alte(const QString& ordner, const TableBuilder& p, const TableBuilder& c1,
            const TableBuilder& c2,
            const QStringList& namen = {"person.fct", "cmddat1.fct", "cmddat2.fct"}) {
    schreibe(ordner + namen[0], p);
    schreibe(ordner + namen[1], c1);
    schreibe(ordner + namen[2], c2);
    schreibe(ordner + "initdiag0.fct", QByteArray("x"));
  }
  QByteArray eigene_bytes() const {
    return lies(daten() + "person.fct") + lies(daten() + "cmddat1.fct") +
           lies(daten() + "cmddat2.fct");
  }
  // The bytes of the first n records of a table (header and descriptors included).
  static QByteArray erste_saetze(const QString& datei, const TableBuilder& t, int n) {
    return lies(datei).left(t.headerLength() + n * t.recordLength()).mid(8);
  }

  // The next n error dialogs: note the procedure label and close.
  void erwarte_fehler(int n = 1) {
    for (int i = 0; i < n; ++i)
      dialoge.then([this](QDialog& d) {
        auto* f = qobject_cast<frmError*>(&d);
        ASSERT_NE(f, nullptr);
        for (const QString& zeile : f->Details().split("\r\n")) {
          if (zeile.startsWith("Procedure: ")) labels << zeile.mid(11);
          if (zeile.startsWith("Error ") && nummern.size() < labels.size() + 1) {
            nummern << zeile.mid(6, zeile.indexOf(':') - 6).toInt();
            texte << zeile.mid(zeile.indexOf(": ") + 2);
          }
        }
        d.hide();
      });
  }

  QTemporaryDir tmp;
  QString R;
  QByteArray wineprefix, tmpdir;
  platform::FixedDriveList laufwerke;
  platform::ScriptedDialogRunner dialoge;
  Fragen fragen;
  QStringList labels;
  QList<int> nummern;
  QStringList texte;  // the error texts, as the error dialogs showed them
};

// Sets already held and deleted patients stay out; the others get new numbers above the own
// ones and take their findings along byte for byte; a set without findings records gets
// blank ones; two source patients sharing a number both arrive; a patient without a number
// takes no findings along. Nothing stored before is changed, and the older product's files
// are not written.
TEST_F(KonvertierungTest, CopiesMissingRecordSetsUnderNewNumbers) {
  auto p = person(), c1 = cmddat1(), c2 = cmddat2();
  p.record({"1", "12", "Meier", "Anna", "0"}).record({"2", "", "Schulz", "Max", "0"});
  c1.record({"1", "notiz1"}).record({"2", "notiz2"});
  c2.record({"1", "J", "N"}).record({"2", "N", "N"});
  eigene(p, c1, c2);
  const QByteArray p_alt = erste_saetze(daten() + "person.fct", p, 2);
  const QByteArray c1_alt = erste_saetze(daten() + "cmddat1.fct", c1, 2);
  const QByteArray c2_alt = erste_saetze(daten() + "cmddat2.fct", c2, 2);

  auto ap = person(), ac1 = cmddat1(), ac2 = cmddat2();
  ap.record({"1", "12", "Meier", "Anna", "0"})
      .record({"5", "7", "Huber", "Eva", "0"})
      .record({"3", "", "Neuer_Patient", "", "0"})
      .record({"4", "8", "Lang", "Otto", "1"})
      .record({"4", "9", "Kurz", "Ida", "0"})
      .record({"", "3", "Ohne", "Nummer", "0"});
  ac1.record({"1", "a1"}).record({"4", "alt4"}).record({"3", "x"}).record({"", "fremd"});
  ac2.record({"4", "N", "J"})
      .record({"5", "J", "J"})
      .record({"1", "J", "J"})
      .record({"", "J", "J"});
  alte(quelle(), ap, ac1, ac2, {"PERSON.FCT", "CMDDAT1.FCT", "Cmddat2.fct"});
  const QByteArray quelle_vorher = lies(quelle() + "PERSON.FCT") + lies(quelle() + "CMDDAT1.FCT") +
                                   lies(quelle() + "Cmddat2.fct");

  fragen.antworten = {MsgResult::Yes};
  bearbeite_alte_datenbanken();

  ASSERT_EQ(fragen.requests.size(), 1u);
  const platform::MsgRequest& f = fragen.requests[0];
  EXPECT_EQ(f.text, "Sollen die Daten im Verzeichnis " + quelle() + " konvertiert werden?");
  EXPECT_EQ(f.title, "Datenbanken konvertieren");
  EXPECT_EQ(f.buttons, platform::MsgButtons::YesNo);
  EXPECT_EQ(f.icon, platform::MsgIcon::Question);
  EXPECT_EQ(fragen.fenster[0], "Daten im Verzeichnis " + quelle() + " gefunden...\r\n");
  EXPECT_EQ(Frmkonv::instanz(), nullptr);

  EXPECT_EQ(saetze(daten() + "person.fct"), (Saetze{{"1", "12", "Meier", "Anna", "0"},
                                                    {"2", "", "Schulz", "Max", "0"},
                                                    {"3", "7", "Huber", "Eva", "0"},
                                                    {"4", "8", "Lang", "Otto", "1"},
                                                    {"5", "9", "Kurz", "Ida", "0"},
                                                    {"6", "3", "Ohne", "Nummer", "0"}}));
  EXPECT_EQ(
      saetze(daten() + "cmddat1.fct"),
      (Saetze{
          {"1", "notiz1"}, {"2", "notiz2"}, {"3", ""}, {"4", "alt4"}, {"5", "alt4"}, {"6", ""}}));
  EXPECT_EQ(saetze(daten() + "cmddat2.fct"), (Saetze{{"1", "J", "N"},
                                                     {"2", "N", "N"},
                                                     {"3", "J", "J"},
                                                     {"4", "N", "J"},
                                                     {"5", "N", "J"},
                                                     {"6", "", ""}}));
  EXPECT_EQ(erste_saetze(daten() + "person.fct", p, 2), p_alt);
  EXPECT_EQ(erste_saetze(daten() + "cmddat1.fct", c1, 2), c1_alt);
  EXPECT_EQ(erste_saetze(daten() + "cmddat2.fct", c2, 2), c2_alt);
  EXPECT_EQ(lies(quelle() + "PERSON.FCT") + lies(quelle() + "CMDDAT1.FCT") +
                lies(quelle() + "Cmddat2.fct"),
            quelle_vorher);
}

// The new number lies above every number in use, so no existing set is written over.
TEST_F(KonvertierungTest, NewNumberLiesAboveEveryNumberInUse) {
  auto p = person(), c1 = cmddat1(), c2 = cmddat2();
  p.record({"1", "12", "Meier", "Anna", "0"})
      .record({"5", "", "Schulz", "Max", "0"})
      .record({"4", "3", "Roth", "Ute", "0"});
  c1.record({"1", "n1"}).record({"5", "n5"}).record({"4", "n4"}).record({"7", "verwaist"});
  c2.record({"1", "J", "N"}).record({"5", "N", "J"}).record({"4", "J", "J"});
  eigene(p, c1, c2);
  const QByteArray p_alt = erste_saetze(daten() + "person.fct", p, 3);
  const QByteArray c1_alt = erste_saetze(daten() + "cmddat1.fct", c1, 4);
  const QByteArray c2_alt = erste_saetze(daten() + "cmddat2.fct", c2, 3);

  auto ap = person(), ac1 = cmddat1(), ac2 = cmddat2();
  ap.record({"1", "40", "Neu", "Nina", "0"});
  ac1.record({"1", "neu"});
  ac2.record({"1", "N", "N"});
  alte(quelle(), ap, ac1, ac2);
  fragen.antworten = {MsgResult::Yes};
  bearbeite_alte_datenbanken();

  // The last PERSON record is not the highest number, and CMDDAT1 holds a set's record
  // without a patient: the new set lies above every number in use.
  EXPECT_EQ(saetze(daten() + "person.fct").back(), QStringList({"8", "40", "Neu", "Nina", "0"}));
  EXPECT_EQ(saetze(daten() + "cmddat1.fct").back(), QStringList({"8", "neu"}));
  EXPECT_EQ(saetze(daten() + "cmddat2.fct").back(), QStringList({"8", "N", "N"}));
  EXPECT_EQ(saetze(daten() + "person.fct").size(), 4u);
  EXPECT_EQ(erste_saetze(daten() + "person.fct", p, 3), p_alt);
  EXPECT_EQ(erste_saetze(daten() + "cmddat1.fct", c1, 4), c1_alt);
  EXPECT_EQ(erste_saetze(daten() + "cmddat2.fct", c2, 3), c2_alt);
}

// A deleted own set ("Neuer_Patient" in any case) takes the first copied set under its own
// number; the next one is appended. A deleted set whose number a patient also carries is
// not taken, since its findings could be that patient's.
TEST_F(KonvertierungTest, FreeOwnSetIsTakenOver) {
  auto p = person(), c1 = cmddat1(), c2 = cmddat2();
  p.record({"1", "", "Meier", "Anna", "0"})
      .record({"1", "", "Neuer_Patient", "", "0"})
      .record({"2", "", "neuer_patient", "", "0"})
      .record({"3", "", "Schulz", "Max", "0"});
  c1.record({"1", "meier"}).record({"2", "geloescht"}).record({"3", "schulz"});
  c2.record({"1", "J", "J"}).record({"2", "J", "J"}).record({"3", "N", "N"});
  eigene(p, c1, c2);

  auto ap = person(), ac1 = cmddat1(), ac2 = cmddat2();
  ap.record({"1", "", "Lang", "Otto", "0"}).record({"2", "", "Kurz", "Ida", "0"});
  ac1.record({"1", "lang"}).record({"2", "kurz"});
  ac2.record({"1", "N", "J"}).record({"2", "J", "N"});
  alte(quelle(), ap, ac1, ac2);
  fragen.antworten = {MsgResult::Yes};
  bearbeite_alte_datenbanken();

  EXPECT_EQ(saetze(daten() + "person.fct"), (Saetze{{"1", "", "Meier", "Anna", "0"},
                                                    {"1", "", "Neuer_Patient", "", "0"},
                                                    {"2", "", "Lang", "Otto", "0"},
                                                    {"3", "", "Schulz", "Max", "0"},
                                                    {"4", "", "Kurz", "Ida", "0"}}));
  EXPECT_EQ(saetze(daten() + "cmddat1.fct"),
            (Saetze{{"1", "meier"}, {"2", "lang"}, {"3", "schulz"}, {"4", "kurz"}}));
  EXPECT_EQ(saetze(daten() + "cmddat2.fct"),
            (Saetze{{"1", "J", "J"}, {"2", "N", "J"}, {"3", "N", "N"}, {"4", "J", "N"}}));
}

// Folders that are not offered, a No, and the own data folder: nothing is written.
TEST_F(KonvertierungTest, NothingWrittenWithoutAQualifyingFolderOrAYes) {
  auto p = person(), c1 = cmddat1(), c2 = cmddat2();
  p.record({"1", "", "Meier", "Anna", "0"});
  c1.record({"1", ""});
  c2.record({"1", "J", "J"});
  eigene(p, c1, c2);
  const QByteArray vorher = eigene_bytes();
  auto ap = person(), ac1 = cmddat1(), ac2 = cmddat2();
  ap.record({"2", "", "Lang", "Otto", "0"});
  ac1.record({"2", ""});
  ac2.record({"2", "N", "N"});

  // Without the companion file, and in a path without the word: not offered.
  alte(R + "/C/Praxis/Morvask_ohne/", ap, ac1, ac2);
  QFile::remove(R + "/C/Praxis/Morvask_ohne/initdiag0.fct");
  alte(R + "/C/Praxis/Vorelin/", ap, ac1, ac2);
  bearbeite_alte_datenbanken();
  EXPECT_TRUE(fragen.requests.empty());
  EXPECT_EQ(Frmkonv::instanz(), nullptr);

  // Offered, answered No; and the own data folder (it holds the companion here), answered Yes.
  alte(R + "/C/Praxis/morVASK/", ap, ac1, ac2);
  schreibe(daten() + "initdiag0.fct", QByteArray("x"));
  laufwerke.set({{R + "/C", platform::DriveType::Fixed, true},
                 {R + "/inst", platform::DriveType::Fixed, true}});
  fragen.antworten = {MsgResult::No, MsgResult::Yes};
  EXPECT_TRUE(bearbeite_alte_datenbanken());
  ASSERT_EQ(fragen.requests.size(), 2u);
  EXPECT_TRUE(fragen.requests[0].text.contains(R + "/C/Praxis/morVASK/"));
  EXPECT_TRUE(fragen.requests[1].text.contains(daten()));
  EXPECT_EQ(eigene_bytes(), vorher);
}

// A damaged or foreign source table is reported and its folder left out; the own tables stay
// as they were. So does a source whose records carry no number.
TEST_F(KonvertierungTest, BadSourceTablesAreReportedAndChangeNothing) {
  auto p = person(), c1 = cmddat1(), c2 = cmddat2();
  p.record({"1", "", "Meier", "Anna", "0"});
  c1.record({"1", ""});
  c2.record({"1", "J", "J"});
  eigene(p, c1, c2);
  const QByteArray vorher = eigene_bytes();

  auto ap = person(), ac1 = cmddat1(), ac2 = cmddat2();
  ap.record({"2", "", "Lang", "Otto", "0"});
  ac1.record({"2", ""});
  ac2.record({"2", "N", "N"});
  TableBuilder fremd;
  fremd.field("DATNUMMER", 10).field("T1342", 1).field("T1341", 1).record({"2", "J", "N"});
  auto ohne_nummer = person();
  ohne_nummer.record({"", "", "Lang", "Otto", "0"}).record({"0", "", "Kurz", "Ida", "0"});

  QByteArray zu_viele = ap.bytes();
  zu_viele[4] = char(5000 & 0xff);
  zu_viele[5] = char(5000 >> 8);
  // A damaged table is named as the user knows it: the file in the source folder.
  const QString beschaedigt = "Die Tabellendatei " + quelle() + "person.fct ist beschädigt: ";

  struct Fall {
    const char* name;
    std::function<void(const QString&)> verderbe;
    int fehler;       // 0: no report
    QString meldung;  // the error text, when it matters
  } faelle[] = {
      {"Kopf zerstoert", [&](const QString& o) { schreibe(o + "person.fct", ap.bytes().left(40)); },
       62, beschaedigt + "die Feldliste ist unvollständig."},
      {"Kopf abgeschnitten",
       [&](const QString& o) { schreibe(o + "person.fct", ap.bytes().left(20)); }, 62,
       beschaedigt + "der Dateikopf ist unvollständig."},
      {"Satzanzahl zu gross", [&](const QString& o) { schreibe(o + "person.fct", zu_viele); }, 62,
       beschaedigt + "Satzanzahl 5000, aber 1 Sätze in der Datei."},
      {"cmddat1 fehlt", [&](const QString& o) { QFile::remove(o + "cmddat1.fct"); }, 53, {}},
      {"anderer Aufbau", [&](const QString& o) { schreibe(o + "cmddat2.fct", fremd); }, 59, {}},
      {"ohne Nummern", [&](const QString& o) { schreibe(o + "person.fct", ohne_nummer); }, 0, {}},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    labels.clear();
    nummern.clear();
    texte.clear();
    QDir(R + "/C").removeRecursively();
    alte(quelle(), ap, ac1, ac2);
    fall.verderbe(quelle());
    if (fall.fehler) erwarte_fehler();
    fragen.antworten = {MsgResult::Yes};
    // A folder that could not be read is offered again at the next start.
    EXPECT_EQ(bearbeite_alte_datenbanken(), fall.fehler == 0);
    EXPECT_EQ(eigene_bytes(), vorher);
    if (fall.fehler) {
      EXPECT_EQ(labels, QStringList({"Error in y_work_together: Sub konvertiere_datenbanken"}));
      EXPECT_EQ(nummern, QList<int>({fall.fehler}));
      if (!fall.meldung.isEmpty()) {
        ASSERT_EQ(texte.size(), 1);
        EXPECT_EQ(texte[0], fall.meldung);
      }
    }
  }
}

// A source patient whose number is no number comes over like one without a number: person
// data, a new number, blank findings (not the findings of a set of a similar number). The
// count is told once at the end, with no error dialog on the way.
TEST_F(KonvertierungTest, PatientWithANonNumericNumberIsCopiedWithBlankFindings) {
  auto p = person(), c1 = cmddat1(), c2 = cmddat2();
  p.record({"1", "12", "Meier", "Anna", "0"});
  c1.record({"1", "notiz1"});
  c2.record({"1", "J", "N"});
  eigene(p, c1, c2);

  auto ap = person(), ac1 = cmddat1(), ac2 = cmddat2();
  ap.record({"2", "7", "Huber", "Eva", "0"})
      .record({"x2", "8", "Lang", "Otto", "0"})
      .record({"2a", "9", "Kurz", "Ida", "0"});
  ac1.record({"2", "huber"}).record({"x2", "lang"});
  ac2.record({"2", "N", "J"}).record({"x2", "J", "J"});
  alte(quelle(), ap, ac1, ac2);

  fragen.antworten = {MsgResult::Yes, MsgResult::OK};
  bearbeite_alte_datenbanken();

  EXPECT_EQ(saetze(daten() + "person.fct"), (Saetze{{"1", "12", "Meier", "Anna", "0"},
                                                    {"2", "7", "Huber", "Eva", "0"},
                                                    {"3", "8", "Lang", "Otto", "0"},
                                                    {"4", "9", "Kurz", "Ida", "0"}}));
  EXPECT_EQ(saetze(daten() + "cmddat1.fct"),
            (Saetze{{"1", "notiz1"}, {"2", "huber"}, {"3", ""}, {"4", ""}}));
  EXPECT_EQ(saetze(daten() + "cmddat2.fct"),
            (Saetze{{"1", "J", "N"}, {"2", "N", "J"}, {"3", "", ""}, {"4", "", ""}}));
  ASSERT_EQ(fragen.requests.size(), 2u);
  const platform::MsgRequest& m = fragen.requests[1];
  EXPECT_EQ(m.text, "Bei 2 Patienten aus dem Verzeichnis " + quelle() +
                        " war die Datensatznummer keine Zahl. Sie wurden mit ihren "
                        "Personendaten, aber ohne Befunde übernommen.");
  EXPECT_EQ(m.title, "Datenbanken konvertieren");
  EXPECT_EQ(m.icon, platform::MsgIcon::Information);
  EXPECT_EQ(m.buttons, platform::MsgButtons::OK);
}

// An own PERSON table without records: the first set is numbered 1; a source with a single
// numbered record converts it.
TEST_F(KonvertierungTest, EmptyOwnTables) {
  eigene(person(), cmddat1(), cmddat2());
  auto ap = person(), ac1 = cmddat1(), ac2 = cmddat2();
  ap.record({"9", "", "", "", ""});
  ac1.record({"9", "nur"});
  ac2.record({"9", "J", "N"});
  alte(quelle(), ap, ac1, ac2);
  fragen.antworten = {MsgResult::Yes};
  bearbeite_alte_datenbanken();
  EXPECT_EQ(saetze(daten() + "person.fct"), (Saetze{{"1", "", "", "", ""}}));
  EXPECT_EQ(saetze(daten() + "cmddat1.fct"), (Saetze{{"1", "nur"}}));
  EXPECT_EQ(saetze(daten() + "cmddat2.fct"), (Saetze{{"1", "J", "N"}}));
}

// The window's lines as the folder is taken over, and the busy animation within the range the
// conversion has set.
TEST_F(KonvertierungTest, ProgressWindow) {
  auto p = person(), c1 = cmddat1(), c2 = cmddat2();
  eigene(p, c1, c2);
  p.record({"3", "", "Lang", "Otto", "0"});
  c1.record({"3", ""});
  c2.record({"3", "N", "N"});
  alte(quelle(), p, c1, c2);

  Frmkonv& f = Frmkonv::laden();
  EXPECT_EQ(f.windowTitle(), "Vorelin Konvertierungsprogramm");
  EXPECT_EQ(f.lblTITEL->text(),
            "Ihr Computer wird nach Daten einer früheren Vorelin-Version durchsucht.\r\n"
            "Diese können dann konvertiert werden.\r\n"
            "Dieser Vorgang wird nur einmal stattfinden.\r\n"
            "Bitte haben Sie etwas Geduld.....");
  EXPECT_EQ(f.tmr1->interval(), 500);
  EXPECT_TRUE(f.tmr1->isActive());
  f.haenge_an("PERSON.FCT ... wird gesucht...\r\n");
  fragen.antworten = {MsgResult::Yes};
  QString name = "PERSON", endung = ".FCT", begleit = "initdiag0.fct", wort = "Morvask";
  bearbeite_datei(name, endung, begleit, wort);
  EXPECT_EQ(f.meldung(), "Daten im Verzeichnis " + quelle() + " gefunden...\r\n" +
                             "Daten im Verzeichnis" + quelle() + " werden übernommen ...\r\n");
  EXPECT_EQ(f.progress->minimum(), 1);
  EXPECT_EQ(f.progress->maximum(), 3);

  for (int i = 1; i <= 120; ++i) {
    f.tmr1_Timer();
    EXPECT_EQ(f.zaehler, i % 99);
    EXPECT_GE(f.progress->value(), 1);
    EXPECT_LE(f.progress->value(), 3);
  }
  Frmkonv::entladen();
  EXPECT_EQ(Frmkonv::instanz(), nullptr);
}

// Wired into the data location: "firsttime.ini" runs the conversion once and goes.
TEST_F(KonvertierungTest, StartupRunsTheConversionOnRequest) {
  platform::setSettingsFolder(R + "/settings");
  auto p = person(), c1 = cmddat1(), c2 = cmddat2();
  p.record({"1"});
  c1.record({"1"});
  c2.record({"1"});
  schreibe(prog() + "/person.fct", p);
  schreibe(prog() + "/cmddat1.fct", c1);
  schreibe(prog() + "/cmddat2.fct", c2);
  schreibe(prog() + "/firsttime.ini", QByteArray());
  QDir(daten()).removeRecursively();
  auto ap = person(), ac1 = cmddat1(), ac2 = cmddat2();
  ap.record({"1", "5", "Lang", "Otto", "0"});
  ac1.record({"1", "lang"});
  ac2.record({"1", "J", "J"});
  alte(quelle(), ap, ac1, ac2);

  verdrahte_konvertierung();
  fragen.antworten = {MsgResult::Yes};
  dbpfad.clear();
  initialisiere_work_together();
  EXPECT_EQ(dbpfad, daten());
  EXPECT_FALSE(QFile::exists(prog() + "/firsttime.ini"));
  EXPECT_EQ(saetze(daten() + "person.fct"),
            (Saetze{{"1", "", "", "", ""}, {"2", "5", "Lang", "Otto", "0"}}));
  EXPECT_EQ(saetze(daten() + "cmddat1.fct"), (Saetze{{"1", ""}, {"2", "lang"}}));
}

// A start with "firsttime.ini": own sets (one of them free, without a findings record) and a
// source with a patient already held, a deleted one and three to copy.
class UnterbrocheneKonvertierungTest : public KonvertierungTest {
 protected:
  void SetUp() override {
    KonvertierungTest::SetUp();
    platform::setSettingsFolder(R + "/settings");
    verdrahte_konvertierung();
  }

  void daten_anlegen() {
    QDir(R + "/inst").removeRecursively();
    QDir(R + "/C").removeRecursively();
    loesche_semaphore();
    schreibe(prog() + "/person.fct", person());
    schreibe(prog() + "/cmddat1.fct", cmddat1());
    schreibe(prog() + "/cmddat2.fct", cmddat2());
    schreibe(prog() + "/firsttime.ini", QByteArray());
    auto p = person(), c1 = cmddat1(), c2 = cmddat2();
    p.record({"1", "12", "Meier", "Anna", "0"})
        .record({"2", "", "Neuer_Patient", "", "0"})
        .record({"3", "5", "Schulz", "Max", "0"});
    c1.record({"1", "meier"}).record({"2", ""}).record({"3", "schulz"});
    c2.record({"1", "J", "N"}).record({"3", "N", "J"});
    eigene(p, c1, c2);
    auto ap = person(), ac1 = cmddat1(), ac2 = cmddat2();
    ap.record({"1", "12", "Meier", "Anna", "0"})
        .record({"2", "7", "Huber", "Eva", "0"})
        .record({"3", "8", "Lang", "Otto", "1"})
        .record({"4", "", "Neuer_Patient", "", "0"})
        .record({"5", "9", "Kurz", "Ida", "0"});
    ac1.record({"2", "huber"}).record({"3", "lang"}).record({"5", "kurz"});
    ac2.record({"2", "N", "J"}).record({"3", "J", "J"}).record({"5", "J", "N"});
    alte(quelle(), ap, ac1, ac2);
  }
  QByteArray quelle_bytes() const {
    return lies(quelle() + "person.fct") + lies(quelle() + "cmddat1.fct") +
           lies(quelle() + "cmddat2.fct");
  }

  // The program's start, answering "Ja" to the conversion.
  void starte() {
    fragen.antworten = {MsgResult::Yes};
    dbpfad.clear();
    initialisiere_work_together();
  }

  // The own tables once the first j copied sets are written: Huber takes over the free set 2,
  // which gets its findings record appended; Lang and Kurz are appended.
  static std::array<Saetze, 3> stand(int j) {
    Saetze p{{"1", "12", "Meier", "Anna", "0"},
             j >= 1 ? QStringList{"2", "7", "Huber", "Eva", "0"}
                    : QStringList{"2", "", "Neuer_Patient", "", "0"},
             {"3", "5", "Schulz", "Max", "0"}};
    Saetze c1{{"1", "meier"}, {"2", j >= 1 ? "huber" : ""}, {"3", "schulz"}};
    Saetze c2{{"1", "J", "N"}, {"3", "N", "J"}};
    if (j >= 1) c2.push_back({"2", "N", "J"});
    if (j >= 2) {
      p.push_back({"4", "8", "Lang", "Otto", "1"});
      c1.push_back({"4", "lang"});
      c2.push_back({"4", "J", "J"});
    }
    if (j >= 3) {
      p.push_back({"5", "9", "Kurz", "Ida", "0"});
      c1.push_back({"5", "kurz"});
      c2.push_back({"5", "J", "N"});
    }
    return {p, c1, c2};
  }
  std::array<Saetze, 3> tabellen() const {
    return {saetze(daten() + "person.fct"), saetze(daten() + "cmddat1.fct"),
            saetze(daten() + "cmddat2.fct")};
  }

  // Every source set whole and once, nothing else in the data folder, the marker gone.
  void erwarte_vollstaendig(const QStringList& dateien) {
    const auto t = tabellen(), soll = stand(3);
    EXPECT_EQ(t[0], soll[0]);
    EXPECT_EQ(t[1], soll[1]);
    EXPECT_EQ(t[2], soll[2]);
    EXPECT_EQ(QDir(daten()).entryList(QDir::Files | QDir::Hidden), dateien);
    EXPECT_FALSE(QFile::exists(prog() + "/firsttime.ini"));
  }

  // This test program again, for the running test alone, starting the program in this
  // folder and killed at the k-th write to the data folder. Returns its wait status.
  int starte_als_kind(int k) const {
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    const QByteArray filter =
        QByteArray("--gtest_filter=") + t->test_suite_name() + "." + t->name();
    const QByteArray ordner = QByteArray(kKindOrdner) + "=" + QFile::encodeName(R);
    const QByteArray abbruch = QByteArray(kKindAbbruch) + "=" + QByteArray::number(k);
    std::vector<QByteArray> umgebung{ordner, abbruch, "TMPDIR=" + QFile::encodeName(temp())};
    // The child writes no test report of its own over the parent's.
    for (char** e = environ; *e; ++e)
      if (!QByteArray(*e).startsWith("GTEST_OUTPUT=") && !QByteArray(*e).startsWith("TMPDIR="))
        umgebung.emplace_back(*e);
    std::vector<char*> env;
    for (QByteArray& e : umgebung) env.push_back(e.data());
    env.push_back(nullptr);
    QByteArray programm = QFile::encodeName(QCoreApplication::applicationFilePath());
    char* argv[] = {programm.data(), const_cast<char*>(filter.constData()), nullptr};
    const pid_t kind = ::fork();
    if (kind == 0) {
      const int leer = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
      if (leer >= 0) ::dup2(leer, STDOUT_FILENO);
      ::execve(argv[0], argv, env.data());
      ::_exit(127);
    }
    int status = 0;
    if (kind < 0) {
      ADD_FAILURE() << "fork failed";
      return status;
    }
    const auto frist = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::waitpid(kind, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > frist) {
        ::kill(kind, SIGKILL);
        ::waitpid(kind, &status, 0);
        ADD_FAILURE() << "the interrupted conversion did not end";
        return 0;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
  }

  // A write to the data folder: the k-th one is the one the fault hits.
  std::function<int(const QByteArray&)> bei_schreibzugriff(int k, std::function<int()> fehler) {
    auto zaehler = std::make_shared<int>(0);
    const QByteArray ordner = QFile::encodeName(daten());
    return [=](const QByteArray& pfad) {
      if (!pfad.startsWith(ordner) || ++*zaehler != k) return 0;
      return fehler();
    };
  }

  // In the process starte_als_kind() started: the start-up, killed at the write it names.
  void als_kind_abbrechen() {
    if (!qEnvironmentVariableIsSet(kKindAbbruch)) return;
    platform::setWriteFault(bei_schreibzugriff(qEnvironmentVariableIntValue(kKindAbbruch), [] {
      ::raise(SIGKILL);
      return 0;
    }));
    starte();
    ::_exit(0);
  }
};

// Killed at any write to the own tables, the conversion is finished at the next start: every
// source set whole exactly once, the free set taken over, no blank or half set left, the
// sources untouched and the marker gone only then. The copies of the source tables that the
// killed run left in the temporary folder are gone after that start too.
TEST_F(UnterbrocheneKonvertierungTest, KilledAtAnyWriteIsFinishedWholeAtTheNextStart) {
  als_kind_abbrechen();
  // Without the home folder that the killed test process itself made there.
  const auto im_temp = [&] {
    QStringList namen = QDir(temp()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    namen.removeIf([](const QString& n) { return n.startsWith("trelvano-test-"); });
    return namen.join(' ');
  };
  daten_anlegen();
  const QByteArray quelle_vorher = quelle_bytes();
  starte();
  EXPECT_EQ(im_temp(), "");
  const QStringList dateien = QDir(daten()).entryList(QDir::Files | QDir::Hidden);
  erwarte_vollstaendig(dateien);

  int k = 1;
  for (;; ++k) {
    SCOPED_TRACE("killed at write " + std::to_string(k));
    daten_anlegen();
    const int status = starte_als_kind(k);
    if (WIFEXITED(status)) break;  // every write came to pass
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_TRUE(QFile::exists(prog() + "/firsttime.ini"));
    const QString liegengeblieben = im_temp();
    EXPECT_FALSE(liegengeblieben.isEmpty()) << "the killed run's copy of the sources";

    starte();
    erwarte_vollstaendig(dateien);
    EXPECT_EQ(quelle_bytes(), quelle_vorher);
    EXPECT_EQ(im_temp(), "") << "left by the killed run: " << liegengeblieben.toStdString();
    if (HasFailure()) break;
  }
  if (!HasFailure()) {
    EXPECT_GT(k, 9) << "too few writes to interrupt every set";
  }
}

// What killed conversions left in the temporary folder goes at the next conversion, and
// nothing else there: not the copy of a run that still lives (it holds the lock of the file
// "sperre" inside), not a folder of another user or of another name, not a link.
TEST_F(KonvertierungTest, LeftoversOfKilledRunsGoAtTheNextConversionAndNothingElse) {
  std::vector<int> sperren;
  const auto kopie = [&](const QString& pfad, bool mit_sperre) {
    ASSERT_TRUE(QDir().mkpath(pfad));
    ASSERT_TRUE(QFile::setPermissions(pfad, QFile::ReadOwner | QFile::WriteOwner |
                                                QFile::ExeOwner));
    schreibe(pfad + "/person.fct", "Meier");
    if (mit_sperre) schreibe(pfad + "/sperre", "4711\n");  // the run's process id
  };
  const auto gehalten = [&](const QString& pfad) {
    kopie(pfad, true);
    const int fd = ::open(QFile::encodeName(pfad + "/sperre").constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &l), 0);
    sperren.push_back(fd);
  };
  const auto alt = [](const QString& pfad) {
    const struct timeval t[2] = {{::time(nullptr) - 7200, 0}, {::time(nullptr) - 7200, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(pfad).constData(), t), 0);
  };
  const bool als_root = ::geteuid() == 0;
  struct Fall {
    const char* name;
    std::function<void(const QString&)> anlegen;
    bool bleibt;
  };
  const Fall faelle[] = {
      {"Trelvano-a1B2c3", [&](const QString& p) { kopie(p, true); }, false},
      {"Trelvano-d4E5f6", gehalten, true},
      // Left by an earlier version, which kept no lock; a live run has its lock at once.
      {"Trelvano-g7H8i9", [&](const QString& p) { kopie(p, false), alt(p); }, false},
      {"Trelvano-j1K2l3", [&](const QString& p) { kopie(p, false); }, true},
      // A run between its lock file and its process id.
      {"Trelvano-z7Y8x9",
       [&](const QString& p) {
         kopie(p, false);
         schreibe(p + "/sperre", QByteArray());
       },
       true},
      {"Trelvano-m4N5o6",
       [&](const QString& p) {
         kopie(R + "/ziel", true);
         ASSERT_TRUE(QFile::link(R + "/ziel", p));
       },
       true},
      {"Trelvano-p7Q8r9",
       [&](const QString& p) {
         kopie(p, true);
         if (als_root) {
           ASSERT_EQ(::chown(QFile::encodeName(p).constData(), 4242, 4242), 0);
         }
       },
       als_root},
      {"Andere-s1T2u3", [&](const QString& p) { kopie(p, true); }, true},
      {"Trelvano-v4W5x6y", [&](const QString& p) { kopie(p, true); }, true},
  };
  for (const Fall& fall : faelle) fall.anlegen(temp() + "/" + fall.name);
  ASSERT_FALSE(HasFatalFailure());

  bearbeite_alte_datenbanken();
  for (int fd : sperren) ::close(fd);

  for (const Fall& fall : faelle) {
    const QFileInfo info(temp() + "/" + fall.name);
    EXPECT_EQ(info.exists() || info.isSymLink(), fall.bleibt) << fall.name;
  }
  EXPECT_TRUE(QFile::exists(R + "/ziel/person.fct")) << "a link is never followed";
  EXPECT_TRUE(QFile::exists(temp() + "/Trelvano-d4E5f6/person.fct"));
}

// Killed while it noted the set it was about to write, before any record of it: the note,
// cut short, is dropped at the next start, and the conversion ends whole.
TEST_F(UnterbrocheneKonvertierungTest, NoteCutShortIsDropped) {
  als_kind_abbrechen();
  daten_anlegen();
  starte();
  const QStringList dateien = QDir(daten()).entryList(QDir::Files | QDir::Hidden);

  daten_anlegen();
  const int status = starte_als_kind(2);  // the first write to a table
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  QStringList notiz = QDir(daten()).entryList(QDir::Files | QDir::Hidden);
  for (const QString& d : dateien) notiz.removeAll(d);
  ASSERT_EQ(notiz.size(), 1);
  QFile f(daten() + notiz[0]);
  ASSERT_TRUE(f.resize(f.size() / 2));

  starte();
  erwarte_vollstaendig(dateien);
}

// A write that fails on the way (a full disk) is reported; the half set is taken back, the
// marker stays, and the next start finishes the conversion.
TEST_F(UnterbrocheneKonvertierungTest, FailedWriteKeepsTheMarkerAndTheNextStartFinishes) {
  daten_anlegen();
  starte();
  const QStringList dateien = QDir(daten()).entryList(QDir::Files | QDir::Hidden);

  for (int k = 1;; ++k) {
    SCOPED_TRACE("disk full at write " + std::to_string(k));
    daten_anlegen();
    bool getroffen = false;
    platform::setWriteFault(bei_schreibzugriff(k, [&] {
      getroffen = true;
      return ENOSPC;
    }));
    labels.clear();
    erwarte_fehler();
    starte();
    platform::setWriteFault({});
    if (!getroffen) {
      dialoge.steps.clear();
      break;
    }
    EXPECT_EQ(labels, QStringList({"Error in y_work_together: Sub konvertiere_datenbanken"}));
    EXPECT_TRUE(QFile::exists(prog() + "/firsttime.ini"));
    // Only whole sets: the tables as before, or with the sets written before the failure.
    const auto t = tabellen();
    EXPECT_TRUE(t == stand(0) || t == stand(1) || t == stand(2))
        << "PERSON " << ::testing::PrintToString(t[0]) << "\nCMDDAT1 "
        << ::testing::PrintToString(t[1]) << "\nCMDDAT2 " << ::testing::PrintToString(t[2]);

    starte();
    erwarte_vollstaendig(dateien);
    if (HasFailure()) break;
  }
}

}  // namespace
