/*
 * Tests cIniFile, which selects one entry of a text ini file through setPath, setSection and
 * setKey: Value reads it, with the default for anything missing, setValue writes it, DeleteKey and
 * DeleteSection remove entries, and LastReturnCode and Success report the last write. Each test
 * builds its files byte for byte in the fixture's temporary folder and compares whole files
 * afterwards, so line endings, comments and blank lines are checked too.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "fixtures/dateien.h"

#include "support/cIniFile.h"
#include "vdds/vdds_ini.h"

namespace {

class IniFile : public ::testing::Test {
 protected:
  QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
  QString write(const QString& name, const QByteArray& bytes) const {
    EXPECT_TRUE(schreibe_dateiinhalt(path(name), bytes));
    return path(name);
  }
  static QByteArray read(const QString& file) { return dateiinhalt(file); }
  QTemporaryDir dir;
};

const QByteArray kPatient =
    "[Patient]\r\n"
    "PATID=4711\r\n"
    "LASTNAME = M\xFCller\r\n"
    "FIRSTNAME=\"Anna\"\r\n"
    "STREET=" + QByteArray(300, 's') + "\r\n"
    "patid = 0815\r\n"  // a duplicate: the first one counts
    "[BVS]\r\n"
    "PATID=bvs\r\n";

// Section and key names match regardless of letter case, blanks around "=" and surrounding quotes
// are dropped, the 300-character value comes back cut to 254 characters, and the first of the two
// PATID keys wins.
TEST_F(IniFile, ReadsValuesCutTo254WithDefaultForWhatIsMissing) {
  cIniFile ini;
  ini.setPath(write("patient.ini", kPatient));
  ini.setSection("patient");
  struct Case {
    const char* key;
    QString expected;
  };
  for (const Case& c : {Case{"PATID", "4711"}, Case{"lastname", QStringLiteral("Müller")},
                        Case{"FIRSTNAME", "Anna"}, Case{"STREET", QString(254, QLatin1Char('s'))},
                        Case{"ZIP", ""}}) {
    ini.setKey(c.key);
    EXPECT_EQ(ini.Value(), c.expected) << c.key;
  }
  // Same key, other section.
  ini.setKey("PATID");
  ini.setSection("BVS");
  EXPECT_EQ(ini.Value(), "bvs");

  // The default stands in alike for a missing key, a missing section and a missing file; a null
  // default reads as empty text.
  ini.setDefault("dflt");
  ini.setKey("ZIP");
  EXPECT_EQ(ini.Value(), "dflt");
  ini.setSection("Missing");
  EXPECT_EQ(ini.Value(), "dflt");
  ini.setPath(path("missing.ini"));
  EXPECT_EQ(ini.Value(), "dflt");
  ini.setDefault(QString());
  EXPECT_EQ(ini.Value(), "");
  EXPECT_EQ(ini.LastReturnCode(), 0);  // reads set nothing
}

TEST_F(IniFile, WritesDeletesAndReportsTheResult) {
  cIniFile ini;
  ini.setPath(path("patient.ini"));
  ini.setSection("Patient");
  ini.setKey("READY");
  // The NUL characters inside the value are dropped, so "READY=12" is stored, and the successful
  // write sets the return code to 1.
  ini.setValue(QString::fromLatin1("1\0\0", 3) + "2");
  EXPECT_EQ(ini.LastReturnCode(), 1);
  EXPECT_TRUE(ini.Success());
  ini.setKey("ERRORLEVEL");
  ini.setValue(QString());  // the empty text stores the key with an empty value
  EXPECT_EQ(read(ini.Path()), "[Patient]\r\nREADY=12\r\nERRORLEVEL=\r\n");
  EXPECT_EQ(ini.Value(), "");

  ini.DeleteKey();
  EXPECT_EQ(ini.LastReturnCode(), 1);
  EXPECT_EQ(read(ini.Path()), "[Patient]\r\nREADY=12\r\n");
  ini.DeleteSection();
  EXPECT_EQ(ini.LastReturnCode(), 1);
  EXPECT_EQ(read(ini.Path()), "");

  // Of duplicate keys the first is written and read; deleting removes every one.
  write("doppelt.ini", "[Patient]\r\nREADY=1\r\nLASTNAME=a\r\nready = 2\r\nREADY=3\r\n");
  // Only the first READY line is replaced; DeleteKey then removes all three, the lower-case one
  // with blanks included.
  ini.setPath(path("doppelt.ini"));
  ini.setKey("READY");
  ini.setValue("9");
  EXPECT_EQ(read(ini.Path()), "[Patient]\r\nREADY=9\r\nLASTNAME=a\r\nready = 2\r\nREADY=3\r\n");
  EXPECT_EQ(ini.Value(), "9");
  ini.DeleteKey();
  EXPECT_EQ(read(ini.Path()), "[Patient]\r\nLASTNAME=a\r\n");
  EXPECT_EQ(ini.Value(), "");

  // A file in a missing folder is not created: the write returns 0 and the folder stays absent.
  ini.setPath(path("none/VDDS_MMI.INI"));
  ini.setValue("1");
  EXPECT_EQ(ini.LastReturnCode(), 0);
  EXPECT_FALSE(ini.Success());
  EXPECT_FALSE(QDir(path("none")).exists());
}

TEST_F(IniFile, EnumeratesInFileOrder) {
  cIniFile ini;
  ini.setPath(write("VDDS_MMI.INI",
                    "[BVS]\r\nNAME2=b\r\n; NAME0=c\r\nNAME1=a\r\n=empty name\r\n"
                    "[]\r\n[Patient]\r\n"));
  QStringList names;
  int32_t count = -1;
  ini.EnumerateAllSections(names, count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(names, QStringList({"BVS", "Patient"}));
  // Sections() ends each name with a NUL and keeps the empty name of "[]": "BVS", NUL, NUL,
  // "Patient", NUL gives 13 characters, while the enumeration above skips it and counts 2.
  EXPECT_EQ(ini.Sections(), QString::fromLatin1("BVS\0\0Patient\0", 13));

  ini.setSection("bvs");
  // Keys come in file order, NAME2 before NAME1, and the commented NAME0 is left out.
  ini.EnumerateCurrentSection(names, count);
  // A line "=empty name" is no key.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(names, QStringList({"NAME2", "NAME1"}));

  // The list is cleared before filling, so a keyless or missing section leaves it empty with a
  // count of 0.
  for (const char* empty : {"Patient", "Missing"}) {
    ini.setSection(empty);
    ini.EnumerateCurrentSection(names, count);
    EXPECT_EQ(count, 0) << empty;
    EXPECT_TRUE(names.isEmpty()) << empty;
  }
  ini.setPath(path("missing.ini"));
  ini.EnumerateAllSections(names, count);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(names.isEmpty());
}

// Registering and unregistering as the VDDS interface does leaves a shared registration file
// exactly as it was.
TEST_F(IniFile, RegistrationRoundTripRestoresTheFile) {
  const QByteArray original =
      "; Registrierung VDDS-Multimedia\r\n"
      "[BVS]\r\n"
      "NAME1=ABC_Roentgen\r\n"
      "NAME2=XYZ_Kamera\r\n"
      "\r\n"
      "[ABC_Roentgen]\r\n"
      "NAME=R\xF6ntgen\r\n";
  // vdds_ini is shared program state, so it starts fresh here and is reset at the end to leave no
  // path behind.
  vdds_ini = cIniFile();
  vdds_ini.setPath(write("VDDS_MMI.INI", original));
  vdds_ini.setSection("BVS");
  vdds_ini.setKey("NAME3");
  vdds_ini.setValue("Morv_Trelvano");
  vdds_ini.setSection("Morv_Trelvano");
  for (const char* key : {"NAME", "PATDATIMPORT", "PVSLIMIT", "PATDATIMPORT_OS", "VERSION"}) {
    vdds_ini.setKey(key);
    vdds_ini.setValue("x");
  }
  // The new key goes after the last key of its section, ahead of the blank line, and the new
  // section is appended at the end of the file.
  EXPECT_EQ(read(vdds_ini.Path()),
            QByteArray("; Registrierung VDDS-Multimedia\r\n[BVS]\r\nNAME1=ABC_Roentgen\r\n"
                       "NAME2=XYZ_Kamera\r\nNAME3=Morv_Trelvano\r\n\r\n[ABC_Roentgen]\r\n"
                       "NAME=R\xF6ntgen\r\n[Morv_Trelvano]\r\nNAME=x\r\nPATDATIMPORT=x\r\n"
                       "PVSLIMIT=x\r\nPATDATIMPORT_OS=x\r\nVERSION=x\r\n"));

  vdds_ini.setSection("BVS");
  vdds_ini.setKey("NAME3");
  vdds_ini.DeleteKey();
  vdds_ini.setSection("Morv_Trelvano");
  vdds_ini.DeleteSection();
  // Removing the key and the section restores the file byte for byte, comment, blank line and
  // non-ASCII byte included.
  EXPECT_EQ(read(vdds_ini.Path()), original);
  vdds_ini = cIniFile();
  EXPECT_EQ(vdds_ini.Path(), "");
}

}  // namespace
