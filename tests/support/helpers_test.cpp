/*
 * Table-driven tests pin down the path and string helpers, and fixture tests check the file
 * helpers in a real temporary folder. HelpersTest is SupportTest: its schreibe, lies and pfad work
 * inside that folder, and its scripted dialog runner records error dialogs. Each failing helper
 * call opens one error dialog, so bestaetige is queued before the call to store that dialog's
 * details and press OK, and the checks then read details in call order.
 */
#include <QFileInfo>
#include <sys/stat.h>

#include "fixtures/scripted_messagebox.h"
#include "support/helpers.h"
#include "support_fixture.h"

namespace {

using HelpersTest = SupportTest;

// Each row gives a path, its part after the last slash, its part up to and including the last
// slash, and what Pfad_hoch climbs to: "/daten/a/" loses its last folder and becomes "/daten/", a
// file path stays at its folder, "C:/" becomes "C:", "/" becomes empty, and a bare "b.fct" comes
// back unchanged.
TEST(PathHelpersTest, SplitAndClimbPaths) {
  struct Fall {
    QString pfad, datei, ordner, hoch;
  };
  const Fall faelle[] = {
      {"/daten/a/b.fct", "b.fct", "/daten/a/", "/daten/a/"},
      {"/daten/a/", "", "/daten/a/", "/daten/"},
      {"/b.fct", "b.fct", "/", "/"},
      {"/", "", "/", ""},
      {"b.fct", "b.fct", "", "b.fct"},
      {"C:/a/b.fct", "b.fct", "C:/a/", "C:/a/"},
      {"C:/b.fct", "b.fct", "C:/", "C:/"},
      {"C:/", "", "C:/", "C:"},
      {"//server/share/dir/", "", "//server/share/dir/", "//server/share/"},
      {"", QString(), "", ""},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.pfad.toStdString());
    EXPECT_EQ(nurdatei(f.pfad), f.datei);
    // Only the empty path gives a null file part; a path ending in a slash gives an empty but
    // non-null one.
    EXPECT_EQ(nurdatei(f.pfad).isNull(), f.datei.isNull());
    EXPECT_EQ(nurpfad(f.pfad), f.ordner);
    EXPECT_EQ(Pfad_hoch(f.pfad), f.hoch);
  }

  // pathcomplete adds a slash only when none ends the text, and both returns the result and writes
  // it back into its argument, so an empty path becomes "/".
  for (const auto& [vorher, nachher] : {std::pair<QString, QString>{"/daten", "/daten/"},
                                        {"/daten/", "/daten/"},
                                        {"", "/"}}) {
    QString variable = vorher;
    EXPECT_EQ(pathcomplete(variable), nachher);
    EXPECT_EQ(variable, nachher);
  }
}

TEST(StringHelpersTest, EmptyValuesAndBlankRuns) {
  EXPECT_EQ(leer(QString()), "");
  EXPECT_FALSE(leer(QString()).isNull());
  EXPECT_EQ(leer("Müller"), "Müller");

  struct Fall {
    QString wert, ergebnis, danach;
  };
  // leer1 returns a single blank for a null or empty value but leaves the variable empty and
  // non-null; any other text, a lone blank included, passes through.
  for (const Fall& f : {Fall{QString(), " ", ""}, Fall{"", " ", ""}, Fall{"Weiß", "Weiß", "Weiß"},
                        Fall{" ", " ", " "}}) {
    QString variable = f.wert;
    EXPECT_EQ(leer1(variable), f.ergebnis);
    EXPECT_EQ(variable, f.danach);
    EXPECT_FALSE(variable.isNull());
  }

  // doppelt shortens each run of blanks to one blank, in place and as its result, and leaves tabs
  // alone, so the last row keeps both tabs and ends in a single blank.
  for (const auto& [vorher, nachher] :
       {std::pair<QString, QString>{"Dr.   med.  Anna Weiß ", "Dr. med. Anna Weiß "},
        {"  ", " "},
        {"ohne doppelte", "ohne doppelte"},
        {"a\t\tb    ", "a\t\tb "}}) {
    QString variable = vorher;
    EXPECT_EQ(doppelt(variable), nachher);
    EXPECT_EQ(variable, nachher);
  }
}

TEST_F(HelpersTest, DateivorhandenTestsRegularFilesAndSlashEndedFolders) {
  schreibe("person.fct", "x");
  schreibe(".versteckt", "x");
  schreibe("nurlesen.fct", "x");
  ASSERT_EQ(::chmod(pfad("nurlesen.fct").toUtf8().constData(), 0444), 0);
  ASSERT_TRUE(QDir(ordner.path()).mkdir("unter"));

  // Surrounding blanks are ignored, and hidden and read-only files count; a folder counts only
  // with a trailing slash, and a slash after a file name fails.
  const std::pair<QString, bool> faelle[] = {
      {pfad("person.fct"), true},
      {"  " + pfad("person.fct") + " ", true},
      {pfad(".versteckt"), true},
      {pfad("nurlesen.fct"), true},
      {pfad("fehlt.fct"), false},
      {pfad("unter"), false},
      {pfad("unter/"), true},
      {pfad("fehlt/"), false},
      {pfad("person.fct/"), false},
      {pfad("fehlt/person.fct"), false},
      {"", true},
  };
  for (const auto& [p, erwartet] : faelle) EXPECT_EQ(dateivorhanden(p), erwartet) << p.toStdString();
  // Reports nothing: no error dialog came up.
  EXPECT_EQ(dialoge.titles, QStringList());
  EXPECT_EQ(dialoge.unexpected, 0);
}

// A folder that holds the table under other letter cases: the exact name wins, else one
// spelling in byte order; a folder of that name is no table; without any the name as given.
TEST_F(HelpersTest, FileInFolderIgnoresLetterCase) {
  const QString o = ordner.path() + "/";
  const auto im = [&](const char* name) { return datei_im_ordner(o, name); };
  EXPECT_EQ(im("person.fct"), o + "person.fct");
  // Once Person.fct joins PERSON.FCT, byte order still picks PERSON.FCT because 'E' (0x45) sorts
  // before 'e' (0x65); only the exact name person.fct beats it.
  schreibe("PERSON.FCT", "");
  EXPECT_EQ(im("person.fct"), o + "PERSON.FCT");
  schreibe("Person.fct", "");
  EXPECT_EQ(im("person.fct"), o + "PERSON.FCT");
  schreibe("person.fct", "");
  EXPECT_EQ(im("person.fct"), o + "person.fct");
  ASSERT_TRUE(QDir().mkpath(o + "SEM.FCT"));
  EXPECT_EQ(im("sem.fct"), o + "sem.fct");
  EXPECT_EQ(datei_im_ordner(o + "fehlt/", "sem.fct"), o + "fehlt/sem.fct");
}

TEST_F(HelpersTest, CopyFileReplacesTheDestinationWithAWritableCopy) {
  // The read-only source and the longer old content show that the copy truncates the destination
  // and does not take over the source's missing write bit.
  schreibe("vorlage.fct", "neu");
  ASSERT_EQ(::chmod(pfad("vorlage.fct").toUtf8().constData(), 0444), 0);
  schreibe("person.fct", "alter, laengerer Inhalt");

  CopyFile(pfad("vorlage.fct"), pfad("person.fct"));
  EXPECT_EQ(lies("person.fct"), "neu");
  // Mode bits, not an open for writing: root may write a read-only file anyway.
  EXPECT_TRUE(QFile::permissions(pfad("person.fct")) & QFileDevice::WriteOwner);
  EXPECT_EQ(QDir(ordner.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

  // Failures are reported under the label and leave the destination alone.
  bestaetige();
  CopyFile(pfad("fehlt.fct"), pfad("person.fct"));
  bestaetige();
  CopyFile(pfad("vorlage.fct"), pfad("fehlt/person.fct"));
  // Each failure gives one details text, in call order: 53 for a missing source, 76 for a missing
  // destination folder, each starting with number, message and path, then CRLF.
  ASSERT_EQ(details.size(), 2);
  EXPECT_TRUE(details[0].startsWith("Error 53: Datei nicht gefunden: " + pfad("fehlt.fct") + "\r\n"));
  EXPECT_TRUE(details[1].startsWith("Error 76: Pfad nicht gefunden: " + pfad("fehlt/person.fct") + "\r\n"));
  for (const QString& d : details)
    EXPECT_TRUE(d.contains("Procedure: Error in y_work_together: Sub CopyFile\r\n"));
  EXPECT_EQ(lies("person.fct"), "neu");
}

TEST_F(HelpersTest, MakeDirCreatesOneLevelAndReports75And76) {
  ScriptedMessageBoxes boxen;
  boxen.answer(platform::MsgResult::OK);
  // With meldungen_an set, MakeDIR confirms the new folder in one message box; it is cleared again
  // so the later failing calls show only error dialogs.
  meldungen_an = true;
  QString neu = "  " + pfad("Neu") + "/ ";
  MakeDIR(neu);
  meldungen_an = false;

  EXPECT_EQ(neu, pfad("Neu"));
  EXPECT_TRUE(QFileInfo(pfad("Neu")).isDir());
  ASSERT_EQ(boxen.requests().size(), 1u);
  EXPECT_EQ(boxen.requests()[0].text, "MakeDIR: " + pfad("Neu"));
  EXPECT_EQ(boxen.requests()[0].title, "Trelvano");
  EXPECT_EQ(boxen.requests()[0].icon, platform::MsgIcon::None);
  EXPECT_EQ(boxen.requests()[0].buttons, platform::MsgButtons::OK);

  bestaetige();
  // The folder now exists, so this call fails with 75; the next fails with 76 because only one
  // level is created and its parent is missing.
  MakeDIR(neu);
  bestaetige();
  QString ohneEltern = pfad("fehlt/Neu");
  MakeDIR(ohneEltern);
  ASSERT_EQ(details.size(), 2);
  EXPECT_TRUE(details[0].startsWith("Error 75: Fehler beim Zugriff auf Pfad/Datei: " + pfad("Neu") + "\r\n"));
  EXPECT_TRUE(details[1].startsWith("Error 76: Pfad nicht gefunden: " + pfad("fehlt/Neu") + "\r\n"));
  for (const QString& d : details)
    EXPECT_TRUE(d.contains("Procedure: Error in y_work_together: Sub MakeDIR\r\n"));
  EXPECT_EQ(dialoge.titles, (QStringList{"Fehler", "Information"}));
}

}  // namespace
