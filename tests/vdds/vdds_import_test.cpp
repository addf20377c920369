#include "vdds/vdds_import.h"

#include <gtest/gtest.h>

#include "fixtures/dateien.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "datastore/DB_Interface.h"
#include "fixtures/gui_harness.h"
#include "platform/open_fault.h"
#include "platform/settings.h"
#include "vdds/vdds_ini.h"

namespace {

const QString P = QStringLiteral("PERSON");

// A patient file as practice programs write it: a comment, the patient section in capitals,
// another program's section after a blank line, CR LF line ends, Windows-1252.
QByteArray patientendatei(const QByteArray& patid, const QByteArray& abschnitt = "[PATIENT]",
                          const QByteArray& geschlecht = "m") {
  QByteArray b = "; Uebergabe aus der Praxisverwaltung\r\n" + abschnitt + "\r\n";
  if (!patid.isNull()) b += "PATID=" + patid + "\r\n";
  b += "LASTNAME=M\xFCller\r\n"
       "FIRSTNAME=Hans\r\n"
       "TITLE=Dr.\r\n"
       "BIRTHDAY=19590317\r\n"
       "SEX=" + geschlecht + "\r\n"
       "SALUTATION=Herrn\r\n"
       "STREET=Hauptstra\xDF" "e 5\r\n"
       "CITY=K\xF6ln\r\n"
       "ZIP=50667\r\n"
       "\r\n"
       "[PRAXIS]\r\n"
       "NAME=Zahnarztpraxis\r\n";
  return b;
}

// What the acknowledgement makes of it: two lines after the section's last entry, ERRORLEVEL
// "0" when the patient was taken over.
QByteArray quittiert(const QByteArray& datei, const QByteArray& errorlevel = "0") {
  QByteArray b = datei;
  b.replace("ZIP=50667\r\n", "ZIP=50667\r\nERRORLEVEL=" + errorlevel + "\r\nREADY=1\r\n");
  return b;
}

class VddsImport : public GuiHarness {
 protected:
  void SetUp() override {
    GuiHarness::SetUp();
    vdds_ini = cIniFile();
    const auto mit_patnr = [](Satz s, const char* patnr) {
      s.patnr = patnr;
      return s;
    };
    const Satz albers = mit_patnr(satz("1", "Albers", "Anna"), "100");
    const Satz berg = satz("2", "Berg", "Bernd");  // no Patnr
    const Satz mueller = mit_patnr(satz("3", QStringLiteral("Müller"), "Hans"), "4711");
    schreibeTabellen({albers, berg, mueller});
    oeffneTabellen();
    QDir(programmordner()).mkpath("../vdds");
  }
  void TearDown() override {
    setze_kommandozeile(std::nullopt);
    vdds_ini = cIniFile();
    GuiHarness::TearDown();
  }

  QString vddsdatei(const QString& name, const QByteArray& inhalt) {
    const QString pfad = programmordner() + "/../vdds/" + name;
    QDir().mkpath(QFileInfo(pfad).absolutePath());
    QFile f(pfad);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(inhalt);
    return QDir::cleanPath(QFileInfo(pfad).absoluteFilePath());
  }
  static QByteArray inhalt(const QString& pfad) { return dateiinhalt(pfad); }
  // The start-up's call with these arguments.
  QString uebernimm(const QStringList& argumente, const QString& vorher = "vorher") {
    setze_kommandozeile(argumente);
    QString uebergabe = vorher;
    EXPECT_FALSE(pruefe_kommandozeile(uebergabe));
    return uebergabe;
  }
  QByteArray tabellen() const {
    return bytes("person.fct") + bytes("cmddat1.fct") + bytes("cmddat2.fct");
  }
};

TEST(MachDatum, PiecesBecomeDdmmyyyy) {
  struct Fall {
    QString tag, monat, jahr, datum;
  };
  for (const Fall& f : {Fall{"17", "03", "1959", "17031959"}, Fall{"5", "", "1959", "05011959"},
                        Fall{" 7 ", "0", "12345", "07012345"}, Fall{"00", "1", "", "01011983"},
                        // leer1 pieces of a missing BIRTHDAY: the year keeps its blank
                        Fall{" ", " ", " ", "0101 "}, Fall{"3", "4", "59", "030459"}})
    EXPECT_EQ(mach_datum(f.tag, f.monat, f.jahr), f.datum)
        << f.tag.toStdString() << "|" << f.monat.toStdString() << "|" << f.jahr.toStdString();
}

TEST_F(VddsImport, CommandLineNamesThePatientFile) {
  const QString datei = vddsdatei("pat.ini", patientendatei("100", "[patient]"));
  const QString mit_blank = vddsdatei("mit blank/pat.ini", patientendatei("100"));
  const QString ohne = vddsdatei("andere.ini", "[Praxis]\r\nPATID=100\r\n");
  const QString albers = "Albers, Anna";
  struct Fall {
    const char* was;
    QStringList argumente;
    QString erwartet;
  };
  const QStringList geteilt = mit_blank.split(' ');
  ASSERT_EQ(geteilt.size(), 2);
  // Split by a caller that did not quote them, runs of blanks arrive as single separators.
  const QString zwei = vddsdatei("Zwei  Blanks/pat.ini", patientendatei("100"));
  const QString drei = vddsdatei("Drei   Blanks/p  4.ini", patientendatei("100"));
  // A shell splits an unquoted path at TABs too.
  const QString tab = vddsdatei("Mit\tTab/p.ini", patientendatei("100"));
  const Fall faelle[] = {
      {"none", {}, "vorher"},
      {"blanks only", {"   "}, "vorher"},
      {"quoted", {'"' + datei + '"'}, albers},
      {"TAB after the name", {datei + "\t/x"}, albers},
      {"extra tokens", {datei, "extra", "tokens"}, albers},
      {"a path with a blank as one argument", {mit_blank}, albers},
      {"a path with a blank split at it", geteilt, albers},
      {"the same with another argument after it", geteilt + QStringList{"/x"}, albers},
      {"a path with two blanks as one argument", {zwei}, albers},
      {"a path with two blanks split at them", zwei.split(' ', Qt::SkipEmptyParts), albers},
      {"runs of blanks in a folder and the name, split, and another argument",
       drei.split(' ', Qt::SkipEmptyParts) + QStringList{"/x"}, albers},
      {"a path with a TAB split at it", tab.split('\t'), albers},
      {"a quoted path with a blank is cut at the blank", {'"' + mit_blank + '"'}, ""},
      {"missing file", {datei + ".fehlt"}, ""},
      {"a folder is no file", {QFileInfo(datei).absolutePath()}, ""},
      {"no section Patient", {ohne}, "vorher"},
  };
  for (const Fall& f : faelle) {
    vdds_ini = cIniFile();
    const size_t boxen_vorher = boxen.requests().size();
    // A name that leads to no file: the practice program believes it handed a patient over.
    if (f.erwartet.isEmpty()) boxen.answer(platform::MsgResult::OK);
    EXPECT_EQ(uebernimm(f.argumente), f.erwartet) << f.was;
    ASSERT_EQ(boxen.requests().size(), boxen_vorher + (f.erwartet.isEmpty() ? 1 : 0)) << f.was;
    if (f.erwartet.isEmpty()) {
      EXPECT_EQ(boxen.requests().back().text,
                QStringLiteral("Die übergebene Patientendatei %1 wurde nicht gefunden, deshalb "
                               "wird kein Patient übernommen.")
                    .arg(f.argumente.join(' ')))
          << f.was;
    }
  }
  EXPECT_EQ(inhalt(ohne), "[Praxis]\r\nPATID=100\r\n");

  // A relative name is the working folder's file, not one in the Windows folder.
  const QString vorher = QDir::currentPath();
  QDir::setCurrent(QFileInfo(datei).absolutePath());
  vdds_ini = cIniFile();
  EXPECT_EQ(uebernimm({"pat.ini"}), albers);
  QDir::setCurrent(vorher);
}

// A practice program under Wine names the file as Windows does; Wine hands that text over
// unchanged.
TEST_F(VddsImport, AWindowsPathIsTheFileBehindTheWinePrefixDrive) {
  QTemporaryDir wine;
  const QString prefix = QDir(wine.path()).canonicalPath() + "/prefix";
  ASSERT_TRUE(QDir().mkpath(prefix + "/dosdevices"));
  ASSERT_EQ(::symlink("../drive_c", QFile::encodeName(prefix + "/dosdevices/c:").constData()), 0);
  ASSERT_EQ(::symlink("/", QFile::encodeName(prefix + "/dosdevices/z:").constData()), 0);
  const bool hatte = qEnvironmentVariableIsSet("WINEPREFIX");
  const QByteArray vorher = qgetenv("WINEPREFIX");
  qputenv("WINEPREFIX", QFile::encodeName(prefix));
  platform::setSettingsFolder(wine.path() + "/settings");

  const auto schreibe = [](const QString& pfad, const QByteArray& inhalt) {
    QDir().mkpath(QFileInfo(pfad).absolutePath());
    QFile f(pfad);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(inhalt);
  };
  schreibe(prefix + "/drive_c/users/Public/pat.ini", patientendatei("100"));
  schreibe(prefix + "/drive_c/users/Public/mit blank/pat.ini", patientendatei("100"));
  schreibe(prefix + "/drive_c/users/Public/Zwei  Blanks/pat4.ini", patientendatei("100"));
  const QString z = "Z:" + QString(vddsdatei("z.ini", patientendatei("100"))).replace('/', '\\');
  const QString albers = "Albers, Anna";
  struct Fall {
    QStringList argumente;
    QString erwartet;
  };
  const Fall faelle[] = {
      {{"C:\\users\\Public\\pat.ini"}, albers},
      {{"\"c:/USERS/public/PAT.INI\""}, albers},  // drive and folders in any case
      {{z, "/x"}, albers},
      {{"C:\\users\\Public\\mit blank\\pat.ini"}, albers},
      {{"C:\\users\\Public\\mit", "blank\\pat.ini"}, albers},  // unquoted by the caller
      {{"C:\\users\\Public\\Zwei", "Blanks\\pat4.ini"}, albers},  // two blanks between
      {{"c:\\USERS\\public\\zwei", "blanks\\PAT4.INI", "/x"}, albers},
      {{"C:\\users\\Public\\Zwei", "Blanks\\fehlt.ini"}, ""},
      {{"C:\\users\\Public\\fehlt.ini"}, ""},
      {{"Q:\\users\\Public\\pat.ini"}, ""},  // a drive without link
      {{"C:\\..\\drive_c\\users\\Public\\pat.ini"}, ""},  // leaves the drive
  };
  for (const Fall& f : faelle) {
    vdds_ini = cIniFile();
    if (f.erwartet.isEmpty()) boxen.answer(platform::MsgResult::OK);  // not found
    EXPECT_EQ(uebernimm(f.argumente), f.erwartet) << f.argumente.join(' ').toStdString();
  }
  EXPECT_EQ(boxen.pending(), 0u);
  EXPECT_EQ(inhalt(prefix + "/drive_c/users/Public/pat.ini"), quittiert(patientendatei("100")));

  platform::setSettingsFolder(QString());
  if (hatte)
    qputenv("WINEPREFIX", vorher);
  else
    qunsetenv("WINEPREFIX");
}

// An unquoted path arrives split at its blanks, and how many stood at each split only the file
// system can tell. When the parts could name two files (one blank or a run of blanks, here or
// behind a Wine drive), neither is taken: the other one may be an older patient's file.
TEST_F(VddsImport, ASplitPathThatCouldNameTwoFilesTakesNeither) {
  QTemporaryDir wine;
  const QString prefix = QDir(wine.path()).canonicalPath() + "/prefix";
  ASSERT_TRUE(QDir().mkpath(prefix + "/dosdevices"));
  ASSERT_EQ(::symlink("../drive_c", QFile::encodeName(prefix + "/dosdevices/c:").constData()), 0);
  const bool hatte = qEnvironmentVariableIsSet("WINEPREFIX");
  const QByteArray vorher_prefix = qgetenv("WINEPREFIX");
  qputenv("WINEPREFIX", QFile::encodeName(prefix));
  platform::setSettingsFolder(wine.path() + "/settings");

  const QString alt = vddsdatei("a b.ini", patientendatei("7201"));
  const QString neu = vddsdatei("a  b.ini", patientendatei("7202"));
  // Runs of blanks only, in a folder's name.
  const QString zwei = vddsdatei("Doppelt  da/pat.ini", patientendatei("200"));
  const QString drei = vddsdatei("Doppelt   da/pat.ini", patientendatei("200"));
  // A TAB where the other file has a blank: a shell splits at either.
  const QString tab = vddsdatei("t\tb.ini", patientendatei("7204"));
  const QString blank = vddsdatei("t b.ini", patientendatei("7205"));
  const QString c = prefix + "/drive_c/Praxis";
  QDir().mkpath(c + "/Neuer  Ordner");
  QDir().mkpath(c + "/Neuer Ordner");
  for (const QString& d : {c + "/Neuer Ordner/p.ini", c + "/Neuer  Ordner/p.ini"}) {
    QFile f(d);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(patientendatei("7203"));
  }
  struct Fall {
    QStringList argumente;
    QStringList kandidaten;
  };
  const Fall faelle[] = {
      {alt.split(' '), {neu, alt}},
      {alt.split(' ') + QStringList{"/x"}, {neu, alt}},
      {zwei.split(' ', Qt::SkipEmptyParts), {drei, zwei}},
      {tab.split('\t'), {tab, blank}},
      {{"C:\\Praxis\\Neuer", "Ordner\\p.ini"},
       {c + "/Neuer  Ordner/p.ini", c + "/Neuer Ordner/p.ini"}},
  };
  const QByteArray tabellen_vorher = tabellen();
  for (const Fall& f : faelle) {
    vdds_ini = cIniFile();
    boxen.answer(platform::MsgResult::OK);
    EXPECT_EQ(uebernimm(f.argumente), "") << f.argumente.join('|').toStdString();
    ASSERT_FALSE(boxen.requests().empty());
    EXPECT_EQ(boxen.requests().back().text,
              QStringLiteral("Die übergebene Patientendatei %1 ist nicht eindeutig, sie kann "
                             "jede dieser Dateien meinen:\r%2\rDeshalb wird kein Patient "
                             "übernommen.")
                  .arg(f.argumente.join(' '), f.kandidaten.join('\r')));
  }
  EXPECT_EQ(boxen.pending(), 0u);
  EXPECT_EQ(tabellen(), tabellen_vorher);
  EXPECT_EQ(inhalt(alt), patientendatei("7201"));
  EXPECT_EQ(inhalt(neu), patientendatei("7202"));
  EXPECT_EQ(inhalt(blank), patientendatei("7205"));
  EXPECT_EQ(inhalt(c + "/Neuer Ordner/p.ini"), patientendatei("7203"));

  // Quoted, the path is one argument and names one file.
  vdds_ini = cIniFile();
  EXPECT_EQ(uebernimm({neu}), QStringLiteral("Müller, Hans"));
  EXPECT_EQ(inhalt(neu), quittiert(patientendatei("7202")));
  EXPECT_EQ(inhalt(alt), patientendatei("7201"));

  platform::setSettingsFolder(QString());
  if (hatte)
    qputenv("WINEPREFIX", vorher_prefix);
  else
    qunsetenv("WINEPREFIX");
}

TEST_F(VddsImport, NewPatientIsStoredFromTheFileAndTakenOnlyOnce) {
  const QByteArray original = patientendatei("4712");
  const QString datei = vddsdatei("neu.ini", original);
  const int vorher = int(lies("person.fct").size());

  EXPECT_EQ(uebernimm({datei}), QStringLiteral("Müller, Hans"));
  EXPECT_EQ(inhalt(datei), quittiert(original)) << "the acknowledgement is the only change";

  const auto person = lies("person.fct");
  ASSERT_EQ(int(person.size()), vorher + 1);
  const auto& neu = person.back();
  EXPECT_EQ(neu["DATNUMMER"], "4");
  EXPECT_EQ(neu["ANREDE"], "Herr");
  EXPECT_EQ(neu["GEEHRTER"], "Dr.");
  EXPECT_EQ(neu["VORNAME"], "Hans");
  EXPECT_EQ(neu["NACHNAME"], QStringLiteral("Müller"));
  EXPECT_EQ(neu["STRASSE"], QStringLiteral("Hauptstraße 5"));
  EXPECT_EQ(neu["PLZ"], "50667");
  EXPECT_EQ(neu["ORT"], QStringLiteral("Köln"));
  EXPECT_EQ(neu["PATNR"], "4712");
  EXPECT_EQ(neu["GEBDATUM"], "17031959");
  EXPECT_EQ(neu["UNTDATUM"], "05032010");  // the harness clock's day
  EXPECT_EQ(lies("cmddat1.fct").back()["DATNUMMER"], "4");
  EXPECT_EQ(lies("cmddat2.fct").back()["DATNUMMER"], "4");
  EXPECT_EQ(datenbank().hole_datum(P, "Patnr"), "4712");

  // The next start with the same file finds the patient and appends nothing.
  const QByteArray danach = tabellen();
  const QByteArray quittung = inhalt(datei);
  vdds_ini = cIniFile();
  datenbank().erster_satz(P);
  EXPECT_EQ(uebernimm({datei}), QStringLiteral("Müller, Hans"));
  EXPECT_EQ(tabellen(), danach);
  EXPECT_EQ(inhalt(datei), quittung);
}

TEST_F(VddsImport, APatidLongerThanTheFieldIsFoundAgain) {
  // PATNR holds 10 characters here; the number is stored cut to them.
  const QString datei = vddsdatei("lang.ini", patientendatei("PX-2026-00000000000012345"));
  const size_t vorher = lies("person.fct").size();
  EXPECT_EQ(uebernimm({datei}), QStringLiteral("Müller, Hans"));
  ASSERT_EQ(lies("person.fct").size(), vorher + 1);
  EXPECT_EQ(lies("person.fct").back()["PATNR"], "PX-2026-00");
  const QByteArray danach = tabellen();

  vdds_ini = cIniFile();
  datenbank().erster_satz(P);
  EXPECT_EQ(uebernimm({datei}), QStringLiteral("Müller, Hans"));
  EXPECT_EQ(tabellen(), danach) << "the second start added another copy of the patient";
  EXPECT_EQ(datenbank().hole_datum(P, "Datnummer"), "4");
}

TEST_F(VddsImport, SexGivesTheSalutation) {
  int patid = 5000;
  for (const auto& [sex, anrede] : {std::pair<QByteArray, QString>{"M", "Herr"}, {"m", "Herr"},
                                    {"w", "Frau"}, {"", "Frau"}, {"mann", "Frau"}}) {
    vdds_ini = cIniFile();
    const QString datei =
        vddsdatei("sex.ini", patientendatei(QByteArray::number(++patid), "[Patient]", sex));
    uebernimm({datei});
    EXPECT_EQ(lies("person.fct").back()["ANREDE"], anrede) << sex.constData();
  }
}

TEST_F(VddsImport, ExistingPatidSelectsThatPatientAndChangesNoTable) {
  const QByteArray original = patientendatei("4711");
  const QString datei = vddsdatei("da.ini", original);
  const QByteArray vorher = tabellen();
  EXPECT_EQ(uebernimm({datei}), QStringLiteral("Müller, Hans"));
  EXPECT_EQ(datenbank().hole_datum(P, "Datnummer"), "3");
  EXPECT_EQ(tabellen(), vorher);
  EXPECT_EQ(inhalt(datei), quittiert(original));
}

TEST_F(VddsImport, EmptyPatidNeverMatchesAPatientWithoutNumber) {
  const QString datei = vddsdatei("ohne.ini", patientendatei(QByteArray()));
  EXPECT_EQ(uebernimm({datei}), QStringLiteral("Müller, Hans"));
  const auto person = lies("person.fct");
  ASSERT_EQ(person.size(), 4u);
  EXPECT_EQ(person[1]["NACHNAME"], "Berg") << "the patient without number stays as he was";
  EXPECT_EQ(person[3]["PATNR"], "");
  EXPECT_EQ(datenbank().hole_datum(P, "Datnummer"), "4");

  // The same file again is the same patient.
  const QByteArray danach = tabellen();
  vdds_ini = cIniFile();
  datenbank().erster_satz(P);
  EXPECT_EQ(uebernimm({datei}), QStringLiteral("Müller, Hans"));
  EXPECT_EQ(tabellen(), danach) << "the patient was stored twice";
  EXPECT_EQ(datenbank().hole_datum(P, "Datnummer"), "4");
  EXPECT_EQ(inhalt(datei), quittiert(patientendatei(QByteArray())));
}

// Without PATID the patient is the one stored without a number under the same surname, first
// name and birth date.
TEST_F(VddsImport, WithoutPatidTheNamesAndBirthDateFindThePatientStoredWithoutNumber) {
  const auto mit = [](Satz s, const char* patnr, const char* gebdatum) {
    s.patnr = patnr;
    s.gebdatum = gebdatum;
    return s;
  };
  schreibeTabellen({mit(satz("1", QStringLiteral("Müller"), "Hans"), "4711", "17031959"),
                    mit(satz("2", QStringLiteral("Müller"), "Heinz"), "", "17031959"),
                    mit(satz("3", QStringLiteral("Müller"), "Hans"), "", "05031960"),
                    mit(satz("4", QStringLiteral("Müller"), "Hans"), "", "17031959"),
                    mit(satz("5", QStringLiteral("Müller"), "Hans"), "", "17031959")});
  oeffneTabellen();
  const QByteArray vorher = tabellen();
  struct Fall {
    QByteArray birthday;
    const char* datnummer;
  };
  for (const Fall& f : {Fall{"19590317", "4"}, Fall{"19600305", "3"}}) {
    vdds_ini = cIniFile();
    QByteArray b = patientendatei(QByteArray());
    b.replace("BIRTHDAY=19590317", "BIRTHDAY=" + f.birthday);
    EXPECT_EQ(uebernimm({vddsdatei("ohne.ini", b)}), QStringLiteral("Müller, Hans"));
    EXPECT_EQ(datenbank().hole_datum(P, "Datnummer"), f.datnummer) << f.birthday.constData();
    EXPECT_EQ(tabellen(), vorher) << f.birthday.constData();
  }

  // Nobody of that birth date yet: a new record set.
  vdds_ini = cIniFile();
  QByteArray b = patientendatei(QByteArray());
  b.replace("BIRTHDAY=19590317", "BIRTHDAY=19700101");
  EXPECT_EQ(uebernimm({vddsdatei("ohne.ini", b)}), QStringLiteral("Müller, Hans"));
  const auto person = lies("person.fct");
  ASSERT_EQ(person.size(), 6u);
  EXPECT_EQ(person[5]["GEBDATUM"], "01011970");
  EXPECT_EQ(datenbank().hole_datum(P, "Datnummer"), "6");
  EXPECT_TRUE(boxen.requests().empty());
}

// A patient section that names nobody: nothing is stored, the practice program learns that
// the patient was not taken over, the user which file it was. One name is enough.
TEST_F(VddsImport, APatientSectionWithoutAnyNameIsRefused) {
  const QByteArray vorher = tabellen();
  struct Fall {
    const char* was;
    QByteArray inhalt;
  };
  const Fall faelle[] = {
      {"no keys", "[Patient]\r\n"},
      {"names blank", "[Patient]\r\nPATID=4712\r\nLASTNAME= \r\nFIRSTNAME=\r\nSEX=M\r\n"},
      {"the number of a patient who is there", "[Patient]\r\nPATID=100\r\n"},
  };
  for (const Fall& f : faelle) {
    vdds_ini = cIniFile();
    const QString datei = vddsdatei("namenlos.ini", f.inhalt);
    boxen.answer(platform::MsgResult::OK);
    QByteArray beim_zeigen;
    boxen.onShow([&](const platform::MsgRequest&) { beim_zeigen = inhalt(datei); });
    EXPECT_EQ(uebernimm({datei}), "") << f.was;
    boxen.onShow({});
    EXPECT_EQ(tabellen(), vorher) << f.was;
    EXPECT_EQ(inhalt(datei), f.inhalt + "ERRORLEVEL=1\r\nREADY=1\r\n") << f.was;
    EXPECT_EQ(beim_zeigen, inhalt(datei)) << f.was;
    ASSERT_FALSE(boxen.requests().empty());
    const auto& box = boxen.requests().back();
    EXPECT_EQ(box.text, QStringLiteral("Die übergebene Patientendatei %1 nennt weder Nachnamen "
                                       "noch Vornamen, deshalb wird kein Patient übernommen.")
                            .arg(datei))
        << f.was;
    EXPECT_EQ(box.title, "Trelvano");
    EXPECT_EQ(box.icon, platform::MsgIcon::Exclamation);
  }
  EXPECT_EQ(boxen.requests().size(), 3u);

  // A surname alone, or a first name alone, names the patient.
  for (const QByteArray& name : {QByteArray("LASTNAME=Nur"), QByteArray("FIRSTNAME=Nur")}) {
    vdds_ini = cIniFile();
    const QString datei = vddsdatei("ein_name.ini", "[Patient]\r\n" + name + "\r\n");
    EXPECT_NE(uebernimm({datei}), "") << name.constData();
    EXPECT_TRUE(inhalt(datei).contains("ERRORLEVEL=0")) << name.constData();
  }
  EXPECT_EQ(lies("person.fct").size(), 5u);
  EXPECT_EQ(boxen.requests().size(), 3u);
}

TEST_F(VddsImport, WhileAnotherCopyHoldsTheLockNothingIsAppendedAndTheUserIsTold) {
  erlaubeSchreiben(false);
  const QByteArray original = patientendatei("4712");
  const QString datei = vddsdatei("neu.ini", original);
  const QByteArray vorher = tabellen();
  datenbank().gehe_zu_satz(P, 2);
  boxen.answer(platform::MsgResult::OK);
  // The practice program has its answer before the user has read the message.
  QByteArray beim_zeigen;
  boxen.onShow([&](const platform::MsgRequest&) { beim_zeigen = inhalt(datei); });

  EXPECT_EQ(uebernimm({datei}), "") << "no other patient stands in for the handed-over one";
  EXPECT_EQ(beim_zeigen, quittiert(original, "1"));
  EXPECT_EQ(tabellen(), vorher);
  EXPECT_EQ(inhalt(datei), quittiert(original, "1")) << "acknowledged as not taken over";
  ASSERT_EQ(boxen.requests().size(), 1u);
  const auto& box = boxen.requests()[0];
  EXPECT_EQ(box.text, QStringLiteral("Die Datenbanken sind gesperrt, deshalb kann der "
                                     "übergebene Patient Müller, Hans (Nr. 4712) nicht "
                                     "übernommen werden."));
  EXPECT_EQ(box.title, "Trelvano");
  EXPECT_EQ(box.icon, platform::MsgIcon::Exclamation);
  EXPECT_EQ(datenbank().hole_datum(P, "Nachname"), "Berg");

  // A patient that is there is taken over without a word.
  vdds_ini = cIniFile();
  EXPECT_EQ(uebernimm({vddsdatei("da.ini", patientendatei("100"))}), "Albers, Anna");
  EXPECT_EQ(boxen.requests().size(), 1u);
}

// The file can be read but not written: the patient is taken over all the same, and the user
// learns that the practice program gets no answer for this patient.
TEST_F(VddsImport, AnAcknowledgementThatCannotBeWrittenIsReportedWithThePatient) {
  const QByteArray original = patientendatei("4712");
  const QString datei = vddsdatei("nur_lesbar.ini", original);
  const QByteArray name = QFile::encodeName(datei);
  platform::setOpenFault([name](const QByteArray& pfad, int flags) {
    return pfad == name && (flags & O_ACCMODE) != O_RDONLY ? EACCES : 0;
  });
  boxen.answer(platform::MsgResult::OK);
  EXPECT_EQ(uebernimm({datei}), QStringLiteral("Müller, Hans"));
  platform::setOpenFault({});
  EXPECT_EQ(inhalt(datei), original);
  EXPECT_EQ(lies("person.fct").back()["PATNR"], "4712");
  ASSERT_EQ(boxen.requests().size(), 1u);
  EXPECT_EQ(boxen.requests()[0].text,
            QStringLiteral("Die Patientendatei %1 kann nicht beschrieben werden, deshalb erhält "
                           "das Praxisprogramm keine Antwort zum übergebenen Patienten Müller, "
                           "Hans (Nr. 4712).")
                .arg(datei));
  EXPECT_EQ(boxen.requests()[0].icon, platform::MsgIcon::Exclamation);
}

// The first start with a patient file it cannot read: one box says why, the file is answered
// in its own form where it can be, and the start goes on with no patient. A NUL byte in a
// Windows-1252 file that reads as a patient file is no reason to refuse it.
TEST_F(VddsImport, APatientFileThatCannotBeReadIsToldAndAnsweredInItsOwnForm) {
  const auto utf16be = [](const QByteArray& latin1) {
    QByteArray b;
    for (const char c : latin1) b += QByteArray(1, '\0') + c;
    return b;
  };
  const QByteArray ansi = "[Patient]\r\nPATID=4712\r\nLASTNAME=M\xFCller\r\nFIRSTNAME=Hans\r\n";
  const QString breit = vddsdatei("breit.ini", utf16be(ansi));
  const QString gesperrt = vddsdatei("gesperrt.ini", ansi);
  const QByteArray name = QFile::encodeName(gesperrt);
  platform::setOpenFault([name](const QByteArray& pfad, int) { return pfad == name ? EACCES : 0; });
  const QByteArray vorher = tabellen();
  struct Fall {
    QString datei, grund;
    QByteArray danach;
  };
  const Fall faelle[] = {
      {breit, "sie ist in UTF-16 ohne Byte-Order-Mark gespeichert, deshalb wird kein Patient "
              "übernommen.",
       utf16be(ansi + "ERRORLEVEL=1\r\nREADY=1\r\n")},
      {gesperrt, "dieser Benutzer darf sie nicht lesen, deshalb wird kein Patient übernommen, "
                 "und das Praxisprogramm erhält darin keine Antwort.",
       ansi},
  };
  for (const Fall& f : faelle) {
    vdds_ini = cIniFile();
    const size_t n = boxen.requests().size();
    boxen.answer(platform::MsgResult::OK);
    EXPECT_EQ(uebernimm({f.datei}), "");
    ASSERT_EQ(boxen.requests().size(), n + 1);
    EXPECT_EQ(boxen.requests()[n].text,
              QStringLiteral("Die Patientendatei %1 kann nicht gelesen werden, ").arg(f.datei) +
                  f.grund);
    EXPECT_EQ(inhalt(f.datei), f.danach);
  }
  platform::setOpenFault({});
  EXPECT_EQ(tabellen(), vorher);

  // A NUL byte in a value of a file that reads as a patient file.
  const QByteArray mit_nul = patientendatei(QByteArray("47\0" "13", 5));
  const QString nul = vddsdatei("nul.ini", mit_nul);
  vdds_ini = cIniFile();
  const size_t n = boxen.requests().size();
  EXPECT_EQ(uebernimm({nul}), QStringLiteral("Müller, Hans"));
  EXPECT_EQ(boxen.requests().size(), n);
  EXPECT_EQ(lies("person.fct").back()["PATNR"], "47");
}

TEST_F(VddsImport, SuchePatnrTakesTheFirstMatchOrLeavesTheRecordsWhereTheyWere) {
  DB_Interface& db = datenbank();
  db.gehe_zu_satz(P, 2);
  EXPECT_FALSE(suche_patnr("999"));
  EXPECT_FALSE(suche_patnr(""));
  EXPECT_EQ(db.hole_datum(P, "Nachname"), "Berg");
  EXPECT_EQ(db.hole_datum("CMDDAT2", "Datnummer"), "1") << "CMDDAT2 still where it stood";

  // A second record with the same number: the first one in file order wins.
  db.tabelle(P)->Go(-5);
  db.schreibe_datum(P, "Datnummer", "9");
  db.schreibe_datum(P, "Nachname", "Zweiter");
  db.schreibe_datum(P, "Patnr", "4711");
  db.schreibe_gesamt(P);
  EXPECT_TRUE(suche_patnr(" 4711 "));
  EXPECT_EQ(db.hole_datum(P, "Nachname"), QStringLiteral("Müller"));
  EXPECT_EQ(satzzeiger_person, 3);
}

}  // namespace
