/*
 * Tests the drive search: folders under a temporary directory stand in for drives, a
 * FixedDriveList supplies the drive table, and scripted dialog and message-box doubles record any
 * dialogs. Each test creates empty files, sets the drive list, then calls the search functions and
 * checks the globals they fill: gefundene_dateien, anzahl_gefunden, festplatten and
 * anzahl_festplatten. SetUp resets that state and points WINEPREFIX at a missing folder. TearDown
 * restores the environment and fails the test if an unexpected error dialog appeared.
 */
#include "datastore/laufwerkssuche.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "fixtures/platform_doubles.h"
#include "fixtures/scripted_messagebox.h"
#include "platform/dialog_runner.h"
#include "platform/drives.h"

// These overloads let failing EXPECT_EQ checks on QString and QStringList print readable quoted
// text.
[[maybe_unused]] static void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}
[[maybe_unused]] static void PrintTo(const QStringList& l, std::ostream* os) {
  *os << '{';
  for (const QString& s : l) *os << " \"" << s.toStdString() << '"';
  *os << " }";
}

namespace {

using platform::Drive;
using platform::DriveType;

// Drives as folders below a temporary root: "<root>/C" stands for the drive C:.
class LaufwerkssucheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    R = tmp.path();
    // The search keeps its results in globals, so they are reset to keep one test's hits out of
    // the next.
    setze_laufwerkssuche_zurueck();
    // No Wine prefix unless a test makes one: the real ~/.wine is never searched.
    wineprefix = qgetenv("WINEPREFIX");
    // HOME is saved because the Wine test points it elsewhere to move ~/.wine.
    home = qgetenv("HOME");
    qputenv("WINEPREFIX", QFile::encodeName(R + "/keine_wine"));
  }
  void TearDown() override {
    qputenv("WINEPREFIX", wineprefix);
    // A null saved value means WINEPREFIX was absent, so it is removed rather than left set to an
    // empty value.
    if (wineprefix.isNull()) qunsetenv("WINEPREFIX");
    qputenv("HOME", home);
    setze_laufwerkssuche_zurueck();
    EXPECT_EQ(dialoge.unexpected, 0) << "unexpected error dialog";
  }
  QString lw(const char* name) const { return R + "/" + name; }
  // bereit defaults to true; a test passes false for a drive that is not ready.
  Drive drive(const char* name, DriveType typ, bool bereit = true) {
    return Drive{lw(name), typ, bereit};
  }
  void datei(const QString& pfad) {
    // Parent folders are made first; the file is only opened for writing so that it exists, empty.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(pfad).path()));
    QFile f(pfad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }

  QTemporaryDir tmp;
  QString R;
  QByteArray wineprefix, home;
  platform::FixedDriveList laufwerke;
  platform::ScriptedDialogRunner dialoge;
};

// Only fixed and CD-ROM drives are searched, ready or not; the hits of one drive are not
// repeated for another, and suche_dateien adds to what its caller left in the list.
TEST_F(LaufwerkssucheTest, SearchesFixedAndCdromDrivesOnly) {
  for (const char* n : {"A", "C", "D", "E", "F"}) datei(lw(n) + "/x/person.fct");
  // The upper-case name must match too, and the expected order puts it before the hit in x/.
  datei(lw("C") + "/PERSON.FCT");
  laufwerke.set({drive("A", DriveType::Removable), drive("C", DriveType::Fixed),
                 drive("D", DriveType::CdRom), drive("E", DriveType::Network),
                 drive("F", DriveType::RamDisk), drive("G", DriveType::CdRom, false)});

  // With a count of 1, "vorher" is kept and "veraltet" is dropped: the three new hits follow the
  // first anzahl_gefunden entries, giving 1 + 3 = 4.
  anzahl_gefunden = 1;
  gefundene_dateien = QStringList({"vorher", "veraltet"});
  suche_dateien("person.fct");
  EXPECT_EQ(anzahl_gefunden, 4);
  EXPECT_EQ(gefundene_dateien, QStringList({"vorher", lw("C") + "/PERSON.FCT",
                                            lw("C") + "/x/person.fct", lw("D") + "/x/person.fct"}));

  int anzahl = -1;
  // alle_durchsuchen starts from an empty list, gives the count through its out-parameter and
  // returns whether anything was found.
  EXPECT_TRUE(alle_durchsuchen("person.fct", anzahl));
  EXPECT_EQ(anzahl, 3);
  EXPECT_EQ(gefundene_dateien, QStringList({lw("C") + "/PERSON.FCT", lw("C") + "/x/person.fct",
                                            lw("D") + "/x/person.fct"}));

  // With no hit, the list is emptied, the count is 0 and the result is false.
  EXPECT_FALSE(alle_durchsuchen("fehlt.fct", anzahl));
  EXPECT_EQ(anzahl, 0);
  EXPECT_TRUE(gefundene_dateien.isEmpty());
}

// The C: drive of the Wine prefix ($WINEPREFIX, else ~/.wine) is searched first, as the
// first fixed drive; other dot-folders stay unsearched, and a prefix that the walk of a drive
// reaches anyway yields its files once.
TEST_F(LaufwerkssucheTest, WinePrefixDriveIsSearchedFirst) {
  const QString alt = "/drive_c/Programme/Morvask/PERSON.FCT";
  datei(lw("C") + "/home/.wine" + alt);
  datei(lw("C") + "/wine" + alt);
  // A hidden folder other than the Wine prefix must not be searched.
  datei(lw("C") + "/home/.versteckt/person.fct");
  datei(lw("C") + "/x/person.fct");
  laufwerke.set({drive("C", DriveType::Fixed), drive("E", DriveType::Network)});
  qputenv("HOME", QFile::encodeName(lw("C") + "/home"));

  struct Fall {
    const char* name;
    // A nullptr prefix leaves the default ~/.wine, found through HOME; the trailing slash in the
    // second case must still give each file once; a missing prefix adds nothing.
    const char* prefix;  // nullptr: unset
    QStringList treffer;
  } faelle[] = {
      {"~/.wine", nullptr,
       {lw("C") + "/home/.wine" + alt, lw("C") + "/wine" + alt, lw("C") + "/x/person.fct"}},
      {"WINEPREFIX", "/home/.wine/",
       {lw("C") + "/home/.wine" + alt, lw("C") + "/wine" + alt, lw("C") + "/x/person.fct"}},
      {"ohne Punkt", "/wine", {lw("C") + "/wine" + alt, lw("C") + "/x/person.fct"}},
      {"fehlt", "/fehlt", {lw("C") + "/wine" + alt, lw("C") + "/x/person.fct"}},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    if (f.prefix)
      qputenv("WINEPREFIX", QFile::encodeName(lw("C") + f.prefix));
    else
      qunsetenv("WINEPREFIX");
    int anzahl = 0;
    EXPECT_TRUE(alle_durchsuchen("person.fct", anzahl));
    EXPECT_EQ(gefundene_dateien, f.treffer);
    EXPECT_EQ(anzahl, f.treffer.size());
    // A count of 0 makes suche_dateien start from an empty list, so both calls must give the same
    // order.
    anzahl_gefunden = 0;
    suche_dateien("person.fct");
    EXPECT_EQ(gefundene_dateien, f.treffer);
  }
  // The Wine drive is searched, not listed among the machine's fixed drives.
  hole_festplatten();
  EXPECT_EQ(festplatten, QStringList({lw("C")}));
}

TEST_F(LaufwerkssucheTest, FixedDrivesAndTheFirstOne) {
  ScriptedMessageBoxes boxen;
  laufwerke.set({drive("A", DriveType::Removable), drive("C", DriveType::Fixed, false),
                 drive("D", DriveType::Fixed), drive("E", DriveType::CdRom),
                 drive("F", DriveType::Fixed)});
  // Only ready fixed drives count, so C is skipped because it is not ready.
  hole_festplatten();
  EXPECT_EQ(festplatten, QStringList({lw("D"), lw("F")}));
  EXPECT_EQ(anzahl_festplatten, 2);
  // The first fixed drive is returned with a trailing slash.
  EXPECT_EQ(erste_festplatte(), lw("D") + "/");
  EXPECT_TRUE(boxen.requests().empty());

  laufwerke.set({drive("C", DriveType::Fixed, false), drive("E", DriveType::CdRom)});
  // The answer is scripted before the call, so the critical box returns OK at once.
  boxen.answer(platform::MsgResult::OK);
  // With no fixed drive, "/" is returned and the count becomes 0.
  EXPECT_EQ(erste_festplatte(), "/");
  EXPECT_EQ(anzahl_festplatten, 0);
  ASSERT_EQ(boxen.requests().size(), 1u);
  const platform::MsgRequest& m = boxen.requests()[0];
  EXPECT_EQ(m.text,
            "Das Programm muss auf einer Festplatte installiert sein! Bitte stellen Sie "
            "dies sicher!");
  EXPECT_EQ(m.title, "Keine Festplatte gefunden");
  EXPECT_EQ(m.icon, platform::MsgIcon::Critical);
  EXPECT_EQ(m.buttons, platform::MsgButtons::OK);
}

TEST_F(LaufwerkssucheTest, DataFolderSearchTakesTheFirstHitInTheDataFolderName) {
  datei(lw("C") + "/Alt/person.fct");
  datei(lw("C") + "/Anders/morvask_patientendaten/person.fct");
  datei(lw("C") + "/Praxis/Morvask_Patientendaten/person.fct");
  datei(lw("D") + "/Morvask_Patientendaten/person.fct");
  laufwerke.set({drive("C", DriveType::Fixed), drive("D", DriveType::Fixed)});

  // The caller refreshes the fixed drives first; without any, nothing is searched.
  EXPECT_EQ(suche_verzeichnis_von_Hand(), "");
  EXPECT_EQ(anzahl_gefunden, 0);
  hole_festplatten();
  // The folder in lower case on C is passed over, and the result ends with a slash.
  EXPECT_EQ(suche_verzeichnis_von_Hand(), lw("C") + "/Praxis/Morvask_Patientendaten/");

  QDir(lw("C") + "/Praxis").removeRecursively();
  // Once the hit on C is gone, the search goes on to D.
  EXPECT_EQ(suche_verzeichnis_von_Hand(), lw("D") + "/Morvask_Patientendaten/");
  QDir(lw("D")).removeRecursively();
  EXPECT_EQ(suche_verzeichnis_von_Hand(), "");
}

}  // namespace
