// The Wine prefix and the translation between Unix paths and the drive paths that Windows
// programs in the prefix use.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/settings.h"
#include "platform/windows_folder.h"

using namespace platform;

namespace {

// A prefix as wineboot makes it, plus a drive D: on a folder outside it and a dangling E:.
class WinePfade : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    wurzel = QDir(dir.path()).canonicalPath();
    prefix = wurzel + "/prefix";
    ASSERT_TRUE(QDir().mkpath(prefix + "/dosdevices"));
    ASSERT_TRUE(QDir().mkpath(prefix + "/drive_c/windows"));
    ASSERT_TRUE(QDir().mkpath(prefix + "/drive_c/users/Public/Documents"));
    ASSERT_TRUE(QDir().mkpath(wurzel + "/daten/Praxis"));
    ASSERT_TRUE(QDir().mkpath(wurzel + "/programm"));
    verknuepfe("../drive_c", "c:");
    verknuepfe("/", "z:");
    verknuepfe(wurzel + "/daten", "d:");
    verknuepfe(wurzel + "/fehlt", "e:");
    hatte_prefix = qEnvironmentVariableIsSet("WINEPREFIX");
    alter_prefix = qgetenv("WINEPREFIX");
    qputenv("WINEPREFIX", QFile::encodeName(prefix));
    setSettingsFolder(wurzel + "/settings");
  }
  void TearDown() override {
    if (hatte_prefix)
      qputenv("WINEPREFIX", alter_prefix);
    else
      qunsetenv("WINEPREFIX");
    setSettingsFolder(QString());
  }
  void verknuepfe(const QString& ziel, const QString& name) {
    ASSERT_EQ(::symlink(QFile::encodeName(ziel).constData(),
                        QFile::encodeName(prefix + "/dosdevices/" + name).constData()),
              0);
  }
  static QString rueckwaerts(QString s) { return s.replace('/', '\\'); }

  QTemporaryDir dir;
  QString wurzel, prefix;
  bool hatte_prefix = false;
  QByteArray alter_prefix;
};

TEST_F(WinePfade, OnePrefixForTheWindowsFolderAndTheDrives) {
  EXPECT_EQ(winePrefix(), prefix);
  EXPECT_EQ(windowsFolder(), prefix + "/drive_c/windows");
  qunsetenv("WINEPREFIX");
  EXPECT_EQ(winePrefix(), QDir::homePath() + "/.wine");

  // The setting names the Windows folder; its prefix is the folder above holding the drives.
  saveSetting("Trelvano", "Settings", "Windowsverzeichnis", prefix + "/drive_c/windows/");
  EXPECT_EQ(winePrefix(), prefix);
  EXPECT_EQ(windowsFolder(), prefix + "/drive_c/windows");
  EXPECT_EQ(unixPath("C:\\windows"), prefix + "/drive_c/windows");
  // A prefix that Wine has not set up yet: the folder two above.
  saveSetting("Trelvano", "Settings", "Windowsverzeichnis", wurzel + "/neu/drive_c/windows");
  EXPECT_EQ(winePrefix(), wurzel + "/neu");
}

TEST_F(WinePfade, AUnixPathTakesTheDeepestDriveHoldingIt) {
  struct Fall {
    QString unix, windows;
  };
  const Fall faelle[] = {
      {wurzel + "/programm/trelvano", "Z:" + rueckwaerts(wurzel) + "\\programm\\trelvano"},
      {prefix + "/drive_c/users/Public/pat.ini", "C:\\users\\Public\\pat.ini"},
      {prefix + "/drive_c", "C:\\"},
      {wurzel + "/daten/Praxis/", "D:\\Praxis"},
      {wurzel + "/daten/../programm", "Z:" + rueckwaerts(wurzel) + "\\programm"},
      {"/", "Z:\\"},
  };
  for (const Fall& f : faelle) EXPECT_EQ(windowsPath(f.unix), f.windows) << f.unix.toStdString();

  // Without drive links Wine's default "Z:" for "/" stands.
  qputenv("WINEPREFIX", QFile::encodeName(wurzel + "/leer"));
  EXPECT_EQ(windowsPath(prefix + "/drive_c/x.exe"),
            "Z:" + rueckwaerts(prefix) + "\\drive_c\\x.exe");
}

TEST_F(WinePfade, ADrivePathLeadsThroughItsLinkOrNowhere) {
  struct Fall {
    QString windows, unix;
  };
  const Fall faelle[] = {
      {"C:\\users\\Public\\pat.ini", prefix + "/drive_c/users/Public/pat.ini"},
      {"c:/USERS/public/Documents\\PAT.INI", prefix + "/drive_c/users/Public/Documents/PAT.INI"},
      {"C:\\users\\.\\Public\\..\\Public\\pat.ini", prefix + "/drive_c/users/Public/pat.ini"},
      {"d:\\praxis", wurzel + "/daten/Praxis"},
      {"Z:" + rueckwaerts(wurzel) + "\\programm", wurzel + "/programm"},
      {"Z:\\", "/"},
      {"C:\\..\\drive_c\\windows", ""},  // leaves the drive
      {"C:\\users\\..\\..\\x", ""},
      {"E:\\x.ini", ""},  // a link to nothing
      {"Q:\\x.ini", ""},  // no link
      {"C:x.ini", ""},    // no drive path
      {wurzel + "/programm", ""},
  };
  for (const Fall& f : faelle) EXPECT_EQ(unixPath(f.windows), f.unix) << f.windows.toStdString();
  EXPECT_TRUE(isDrivePath("c:/x"));
  EXPECT_FALSE(isDrivePath("/c:/x"));
}

// Short names are Wine's to resolve, and only in a prefix Wine has set up: asking in one it has
// not would have Wine set it up. (The Wine test resolves them in a real prefix.)
TEST_F(WinePfade, AShortNameIsNotAskedOfWineInAPrefixNotSetUp) {
  ASSERT_TRUE(QDir().mkpath(prefix + "/drive_c/users/Public/Neuer Ordner"));
  EXPECT_EQ(unixPathThroughWine("C:\\users\\Public\\NEUE~ZCI\\pb.ini"), "");
  EXPECT_EQ(unixPathThroughWine(prefix + "/drive_c/users/Public/pb.ini"), "");  // no drive path
  EXPECT_EQ(QDir(prefix).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

}  // namespace
