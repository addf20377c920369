/*
 * Tests the INI reader and writer that follow the Windows GetPrivateProfileString and
 * WritePrivateProfileString rules. On the reading side these are case-insensitive names, trimmed
 * and unquoted values, and NUL-separated name lists cut to the buffer. On the writing side they
 * are edits that touch only the affected lines and keep the line break style, and refused writes
 * that change nothing. Edits happen in place, and a bare file name is resolved to the Windows
 * folder. Each test writes its fixture into a fresh temporary folder through the Profile fixture.
 * Tests that change the settings folder or WINEPREFIX restore them before they end.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "fixtures/dateien.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/open_fault.h"
#include "platform/profile.h"
#include "platform/settings.h"
#include "platform/windows_folder.h"

using namespace platform;

// Readable failures; NUL shown as "\\0".
static void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << QString(s).replace(QChar(0), QLatin1String("\\0")).toStdString() << '"';
}

namespace {

// A list of names as the call returns it: each followed by NUL.
QString names(std::initializer_list<const char*> list) {
  // Each name gets exactly one NUL after it and nothing more, which is the form the reader's lists
  // are compared in.
  QString out;
  for (const char* n : list) out += QString::fromLatin1(n) + QChar(0);
  return out;
}

class Profile : public ::testing::Test {
 protected:
  QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
  // Writes the bytes into the temporary folder and returns the full path; a failed write counts as
  // a test failure.
  QString write(const QString& name, const QByteArray& bytes) const {
    EXPECT_TRUE(schreibe_dateiinhalt(path(name), bytes));
    return path(name);
  }
  static QByteArray read(const QString& file) { return dateiinhalt(file); }
  // size is the buffer in characters, terminator included, with 255 by default. The count the
  // reader returns must equal the length of the string it filled.
  static QString get(const QString& section, const QString& key, const QString& def,
                     const QString& file, int size = 255) {
    QString out;
    const int n = getPrivateProfileString(section, key, def, out, size, file);
    EXPECT_EQ(n, out.size());
    return out;
  }
  QTemporaryDir dir;
};

// Besides the plain cases, this covers a key before any section, a value in matching quotes and a
// half-open quote, and comment lines and a line without "=". It also covers a 300-character value
// for truncation, a second section whose name differs only in case, and a section header with
// blanks around it and text after "]".
const QByteArray kReadFixture =
    "; notes before the first section\r\n"
    "Orphan=unreachable\r\n"
    "[Patient]\r\n"
    "PATID=4711\r\n"
    "  lastname =  M\xFCller \t\r\n"
    "FirstName\t=\tAnna\r\n"
    "Title=\"Dr. med.\"\r\n"
    "Quoted='  x  '\r\n"
    "Half=\"open\r\n"
    "; Comment=not a key\r\n"
    "No equals sign here\r\n"
    "Empty=\r\n"
    "Long=" + QByteArray(300, 'a') + "\r\n"
    "[patient]\r\n"
    "PATID=second section of that name\r\n"
    "  [ Other ] trailing\n"
    "Key=v\n";

TEST_F(Profile, ReadsValuesLikeWindows) {
  const QString f = write("read.ini", kReadFixture);
  struct Case {
    const char* section;
    const char* key;
    const char* def;
    QString expected;
  };
  const QString none;  // a null default
  // An empty value returns "" rather than the default, and trailing blanks are trimmed from a
  // default ("dflt  " gives "dflt"). A key placed before the first section is not found under an
  // empty section name.
  const Case cases[] = {
      {"Patient", "PATID", "", "4711"},
      {"PATIENT", "LASTNAME", "", QStringLiteral("Müller")},
      {"patient", " firstname ", "", "Anna"},
      {"Patient", "Title", "", "Dr. med."},
      {"Patient", "Quoted", "", "  x  "},
      {"Patient", "Half", "", "\"open"},
      {"Patient", "Empty", "dflt", ""},
      {"Patient", "; Comment", "dflt", "dflt"},
      {"Patient", "No equals sign here", "dflt", "dflt"},
      {"Patient", "Missing", "", ""},
      {"Patient", "Missing", "dflt  ", "dflt"},
      {"Missing", "PATID", "dflt", "dflt"},
      {"", "Orphan", "dflt", "dflt"},
      {"Other", "KEY", "", "v"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(get(c.section, c.key, c.def, f), c.expected) << c.section << "/" << c.key;
  }
  // A null default gives an empty string, for a missing key and for a missing file alike.
  EXPECT_EQ(get("Patient", "Missing", none, f), "");
  EXPECT_EQ(get("Patient", "PATID", "dflt", path("none.ini")), "dflt");
  EXPECT_EQ(get("Patient", "PATID", none, path("none.ini")), "");
  // A buffer of 255 characters holds 254 and the terminator.
  EXPECT_EQ(get("Patient", "Long", "", f), QString(254, QLatin1Char('a')));
  // A size of 3 holds two characters and the terminator, so "4711" comes back as "47"; a size of 0
  // gives nothing.
  EXPECT_EQ(get("Patient", "PATID", "", f, 3), "47");
  EXPECT_EQ(get("Patient", "PATID", "", f, 0), "");
}

TEST_F(Profile, ListsNamesInFileOrderAndCutsLikeWindows) {
  const QString f = write("read.ini", kReadFixture);
  const QString none;
  // A null section lists the section names and a null key lists one section's keys, both spelled
  // as in the file. Both [Patient] and [patient] are listed, but the keys come from the first of
  // them only.
  EXPECT_EQ(get(none, none, "", f, 8192), names({"Patient", "patient", "Other"}));
  EXPECT_EQ(get("PATIENT", none, "", f, 8192),
            names({"PATID", "lastname", "FirstName", "Title", "Quoted", "Half", "Empty", "Long"}));
  EXPECT_EQ(get("Other", none, "", f, 8192), names({"Key"}));
  // Too small: the last name is cut and the count is size - 2.
  EXPECT_EQ(get(none, none, "", f, 12), QString::fromLatin1("Patient\0pa", 10));
  // The whole list is 22 characters and fits in 23. At 22 it is cut to 20 = 22 - 2 characters,
  // with the last name shortened to "Othe", just as a size of 12 gives 10.
  EXPECT_EQ(get(none, none, "", f, 23), names({"Patient", "patient", "Other"}));
  EXPECT_EQ(get(none, none, "", f, 22), QString::fromLatin1("Patient\0patient\0Othe", 20));
  // A missing section or file gives an empty list, not the default.
  EXPECT_EQ(get("Missing", none, "dflt", f, 8192), "");
  EXPECT_EQ(get(none, none, "dflt", path("none.ini"), 8192), "");
}

// A registration file as practice programs leave it: comments, blank lines, other programs'
// sections, an undefined Windows-1252 byte, LF-only line, no final line break.
const QByteArray kVdds =
    "; VDDS multimedia registration\r\n"
    "\r\n"
    "[BVS]\r\n"
    "NAME1=ABC_Roentgen\r\n"
    "Name2 = XYZ_Kamera\r\n"
    "\r\n"
    "[ABC_Roentgen]\r\n"
    "NAME=R\xF6ntgen\r\n"
    "PATDATIMPORT=C:\\PROGRA~1\\ABC\\ABC.EXE\r\n"
    "\r\n"
    "[XYZ_Kamera]\n"
    "NAME=Kamera\r\n"
    "VERSION=3.1\x81\r\n"
    "[Leer]\r\n"
    "\r\n"
    "[Patient]\r\n"
    "PATID=4711\r\n"
    "LASTNAME=M\xFCller";

TEST_F(Profile, WritesAndDeletesOnlyTheAffectedLines) {
  const QString null;
  struct Case {
    const char* what;
    QString section, key, value;
    QByteArray from, to;  // the one change expected in the fixture
  };
  // A new key goes after the section's last entry, before its blank line, and replacing a value
  // keeps the key's spelling and its " = " spacing. Line breaks are removed from a value so that
  // it cannot start a new line or section. Deleting a section removes everything from its header
  // through its trailing blank line.
  const Case cases[] = {
      {"new key after the section's last entry", "bvs", "NAME3", "Morv_Trelvano",
       "XYZ_Kamera\r\n\r\n", "XYZ_Kamera\r\nNAME3=Morv_Trelvano\r\n\r\n"},
      {"replace keeps the line's spelling and spacing", "BVS", "NAME2", "Neu",
       "Name2 = XYZ_Kamera\r\n", "Name2 = Neu\r\n"},
      {"empty value keeps the key", "ABC_Roentgen", "name", "",
       "NAME=R\xF6ntgen\r\n", "NAME=\r\n"},
      {"Windows-1252 value", "Patient", "LASTNAME", QStringLiteral("Meier-Müller"),
       "LASTNAME=M\xFCller", "LASTNAME=Meier-M\xFCller"},
      {"key after a last line without break", "Patient", "READY", "1",
       "LASTNAME=M\xFCller", "LASTNAME=M\xFCller\r\nREADY=1\r\n"},
      {"key into a section with only a blank line", "Leer", "K", "v",
       "[Leer]\r\n\r\n", "[Leer]\r\nK=v\r\n\r\n"},
      {"new section at the end", "Morv_Trelvano", "NAME", "Trelvano",
       "LASTNAME=M\xFCller", "LASTNAME=M\xFCller\r\n[Morv_Trelvano]\r\nNAME=Trelvano\r\n"},
      {"line breaks removed from the value", "XYZ_Kamera", "NAME", "A\r\n[Evil]\nB",
       "NAME=Kamera\r\n", "NAME=A[Evil]B\r\n"},
      {"delete key", "BVS", "name1", null, "NAME1=ABC_Roentgen\r\n", ""},
      {"delete key on the last line", "Patient", "LASTNAME", null, "LASTNAME=M\xFCller", ""},
      {"delete section", "abc_roentgen", null, null,
       "[ABC_Roentgen]\r\nNAME=R\xF6ntgen\r\nPATDATIMPORT=C:\\PROGRA~1\\ABC\\ABC.EXE\r\n\r\n", ""},
      {"delete the last section", "Patient", null, null,
       "[Patient]\r\nPATID=4711\r\nLASTNAME=M\xFCller", ""},
      {"same value", "XYZ_Kamera", "NAME", "Kamera", "", ""},
      {"delete a missing key", "BVS", "NAME9", null, "", ""},
      {"delete a missing section", "Nowhere", null, null, "", ""},
  };
  // Each case starts from a fresh copy of kVdds. It expects exactly one replacement of from by to,
  // and when from is empty, a file that is unchanged byte for byte.
  for (const Case& c : cases) {
    const QString f = write("VDDS_MMI.INI", kVdds);
    EXPECT_TRUE(writePrivateProfileString(c.section, c.key, c.value, f)) << c.what;
    QByteArray expected = kVdds;
    if (!c.from.isEmpty()) {
      // from must occur only once, so the expected replacement cannot land in the wrong place.
      ASSERT_EQ(kVdds.count(c.from), 1) << c.what;
      expected.replace(c.from, c.to);
    }
    EXPECT_EQ(read(f), expected) << c.what;
  }
}

TEST_F(Profile, ReadBackAfterWrites) {
  const QString f = path("VDDS_MMI.INI");
  const QString null;
  ASSERT_TRUE(writePrivateProfileString("Patient", "READY", "1", f));
  ASSERT_TRUE(writePrivateProfileString("Patient", "ERRORLEVEL", "0", f));
  ASSERT_TRUE(writePrivateProfileString("Patient", "READY", "2", f));
  // A file that does not exist yet is created with CRLF lines, and rewriting READY keeps its place
  // before ERRORLEVEL.
  EXPECT_EQ(read(f), "[Patient]\r\nREADY=2\r\nERRORLEVEL=0\r\n");
  EXPECT_EQ(get("patient", "ready", "", f), "2");
  ASSERT_TRUE(writePrivateProfileString("Patient", "READY", null, f));
  EXPECT_EQ(get("Patient", "READY", "gone", f), "gone");

  // LF-only files get LF lines.
  const QString lf = write("lf.ini", "[A]\nx=1\n");
  // The line break style follows the file, so an LF-only file gets LF lines for the new key and
  // for the new section.
  ASSERT_TRUE(writePrivateProfileString("A", "y", "2", lf));
  ASSERT_TRUE(writePrivateProfileString("B", "z", "3", lf));
  EXPECT_EQ(read(lf), "[A]\nx=1\ny=2\n[B]\nz=3\n");
}

TEST_F(Profile, RefusedWritesChangeNothing) {
  const QString null;
  // A missing folder: nothing is created.
  const QString missing = path("none/VDDS_MMI.INI");
  // The folder is not created, and neither is the file.
  EXPECT_FALSE(writePrivateProfileString("Patient", "READY", "1", missing));
  EXPECT_FALSE(QDir(path("none")).exists());
  // Deleting from a missing file creates nothing.
  EXPECT_TRUE(writePrivateProfileString("Patient", "READY", null, path("absent.ini")));
  EXPECT_TRUE(writePrivateProfileString("Patient", null, null, path("absent.ini")));
  EXPECT_FALSE(QFile::exists(path("absent.ini")));
  // Names that could not be found again, and the NULL section.
  const QString f = write("x.ini", kVdds);
  // Key names containing "=", starting with "[" or ";", or containing line breaks, and a null
  // section, are refused because they could not be found again.
  EXPECT_FALSE(writePrivateProfileString("BVS", "a=b", "1", f));
  EXPECT_FALSE(writePrivateProfileString("BVS", "[Evil", "1", f));
  EXPECT_FALSE(writePrivateProfileString("BVS", "; x", "1", f));
  EXPECT_FALSE(writePrivateProfileString("A\r\nB", "k", "1", f));
  EXPECT_FALSE(writePrivateProfileString(null, "k", "1", f));
  // A file that may not be written: its mode refuses the open, or for root, who may write it
  // anyway, the open is refused as the file system would.
  ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0444), 0);
  // Mode 0444 alone does not stop root, so this check runs only when access() really denies
  // writing.
  if (::access(QFile::encodeName(f).constData(), W_OK) != 0) {
    EXPECT_FALSE(writePrivateProfileString("BVS", "NAME3", "x", f));
  }
  // Makes any open of this file other than read-only fail with EACCES, while reading stays
  // possible. The empty function passed below removes the fault again.
  platform::setOpenFault([&](const QByteArray& pfad, int flags) {
    return pfad == QFile::encodeName(f) && (flags & O_ACCMODE) != O_RDONLY ? EACCES : 0;
  });
  EXPECT_FALSE(writePrivateProfileString("BVS", "NAME3", "x", f));
  EXPECT_EQ(get("BVS", "NAME2", "", f), "XYZ_Kamera") << "reading is not refused";
  platform::setOpenFault({});
  // After all the refused writes above, the file is byte for byte as written.
  EXPECT_EQ(read(f), kVdds);
}

TEST_F(Profile, EditsTheFileInPlace) {
  const QString f = write("VDDS_MMI.INI", kVdds);
  const QByteArray name = QFile::encodeName(f);
  ASSERT_EQ(::chmod(name.constData(), 0640), 0);
  struct stat before, after;
  ASSERT_EQ(::stat(name.constData(), &before), 0);
  ASSERT_TRUE(writePrivateProfileString("BVS", "NAME3", "Morv_Trelvano", f));  // grows
  ASSERT_TRUE(writePrivateProfileString("BVS", "NAME1", QString(), f));        // shrinks
  ASSERT_EQ(::stat(name.constData(), &after), 0);
  // The same inode, mode and owner after one write that grows the file and one that shrinks it
  // show that it was edited in place.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(get("BVS", "NAME3", "", f), "Morv_Trelvano");
}

TEST_F(Profile, FileNameWithoutFolderMeansTheWindowsFolder) {
  setSettingsFolder(path("settings"));
  const QString windows = path("drive_c/windows");
  ASSERT_TRUE(QDir().mkpath(windows));
  saveSetting("Trelvano", "Settings", "Windowsverzeichnis", windows + "/");
  // The stored folder is returned without its trailing slash.
  EXPECT_EQ(hole_windowsverzeichnis(), windows);
  // A bare file name is resolved in that folder, for writing and for reading alike.
  EXPECT_TRUE(writePrivateProfileString("BVS", "NAME1", "x", "VDDS_MMI.INI"));
  EXPECT_EQ(read(windows + "/VDDS_MMI.INI"), "[BVS]\r\nNAME1=x\r\n");
  EXPECT_EQ(get("BVS", "NAME1", "", "VDDS_MMI.INI"), "x");
  setSettingsFolder(QString());
}

TEST_F(Profile, WindowsFolderFallsBackOnTheWinePrefix) {
  setSettingsFolder(path("settings"));
  const QByteArray saved = qgetenv("WINEPREFIX");
  const bool had = qEnvironmentVariableIsSet("WINEPREFIX");
  qputenv("WINEPREFIX", QFile::encodeName(path("prefix")));
  // With the fresh settings folder, the Windows folder comes from WINEPREFIX, or from ~/.wine when
  // the variable is unset; the variable's earlier state is restored afterwards.
  EXPECT_EQ(windowsFolder(), path("prefix/drive_c/windows"));
  qunsetenv("WINEPREFIX");
  EXPECT_EQ(windowsFolder(), QDir::homePath() + "/.wine/drive_c/windows");
  if (had) qputenv("WINEPREFIX", saved);
  setSettingsFolder(QString());

  // An existing folder comes back unchanged, and a path that does not exist gives an empty string.
  EXPECT_EQ(kurzer_pfadname(dir.path() + "/"), dir.path() + "/");
  EXPECT_EQ(kurzer_pfadname(path("no such folder")), "");
}

}  // namespace
