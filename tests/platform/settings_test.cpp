/*
 * Checks that the settings store keeps text per application file and section. A key that was never
 * saved gives back the supplied default. Deleting one key, or a whole section, takes effect at
 * once. A store folder that cannot be created makes saving throw RuntimeError. Each test first
 * points the store at a temporary folder and ends with an empty path, so later tests see the
 * default location again.
 */
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/runtime_error.h"
#include "platform/settings.h"

using namespace platform;

namespace {

TEST(SettingsStore, RoundTripsTextPerApplicationAndSection) {
  QTemporaryDir dir;
  setSettingsFolder(dir.path() + "/store/");
  // Nothing has been saved yet, so the default comes back.
  EXPECT_EQ(getSetting("Morvask", "Settings", "TRELVANO", "0"), "0");

  // These values each stress the INI format: non-ASCII letters, leading blanks, empty text, '=',
  // ';' and quotes, and text shaped like a serialized variant.
  const QString values[] = {"1.2", QStringLiteral("Zahnarztpraxis Müller, Weiß & Co"),
                            "  leading blanks", "", "a=b;c\"d\"", "@Variant(x)"};
  for (const QString& v : values) {
    saveSetting("Morvask", "Settings", "TRELVANONAME", v);
    EXPECT_EQ(getSetting("Morvask", "Settings", "TRELVANONAME", "dflt"), v);
  }
  saveSetting("Trelvano", "Settings", "praxis1", "Praxis");
  EXPECT_TRUE(QFile::exists(dir.path() + "/store/Trelvano.ini"));
  // Each application has its own .ini file, so a key saved for Trelvano does not exist for
  // Morvask.
  EXPECT_EQ(getSetting("Morvask", "Settings", "praxis1"), "");
  EXPECT_EQ(getSetting("Trelvano", "Other", "praxis1", "dflt"), "dflt");

  saveSetting("Trelvano", "Settings", "praxis2", "Straße");
  deleteSetting("Trelvano", "Settings", "praxis1");
  EXPECT_EQ(getSetting("Trelvano", "Settings", "praxis1", "dflt"), "dflt");
  EXPECT_EQ(getSetting("Trelvano", "Settings", "praxis2"), QStringLiteral("Straße"));
  deleteSetting("Trelvano", "Settings");
  EXPECT_EQ(getSetting("Trelvano", "Settings", "praxis2", "dflt"), "dflt");
  deleteSetting("Nobody", "Settings", "x");  // nothing there: no error
  // Deleting from an unknown application must not create a file for it.
  EXPECT_FALSE(QFile::exists(dir.path() + "/store/Nobody.ini"));
  setSettingsFolder(QString());
}

TEST(SettingsStore, UnwritableStoreIsAnError) {
  QTemporaryDir dir;
  QFile blocker(dir.path() + "/file");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  setSettingsFolder(dir.path() + "/file/store");  // a folder below a file cannot exist
  EXPECT_THROW(saveSetting("Trelvano", "Settings", "praxis1", "x"), RuntimeError);
  setSettingsFolder(QString());
}

}  // namespace
