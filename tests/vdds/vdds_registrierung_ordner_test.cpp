// Registration only under a path by which a practice program under Wine can start this copy,
// and for the copy that registers.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "fixtures/dateien.h"
#include "fixtures/gui_harness.h"
#include "mainwindow/form/frmHaupt.h"
#include "mainwindow/hauptform_laden.h"
#include "platform/app.h"
#include "platform/settings.h"
#include "platform/video.h"
#include "vdds/vdds_ini.h"
#include "vdds/vdds_registrierung.h"

// Readable failures, with CR and LF spelled out.
[[maybe_unused]] static void PrintTo(const QByteArray& s, std::ostream* os) {
  *os << '"' << QByteArray(s).replace('\r', "\\r").replace('\n', "\\n").toStdString() << '"';
}

namespace {

using platform::MsgResult;

const QByteArray kMmi =
    "[BVS]\r\n"
    "NAME1=ABC_Roentgen\r\n"
    "\r\n"
    "[ABC_Roentgen]\r\n"
    "NAME=R\xF6ntgenbetrachter\r\n"
    "PATDATIMPORT=C:\\ABC\\ABC.EXE\r\n";

// A Wine prefix with the default drives C: and Z: and a D: for a second disk.
class VddsOrdner : public GuiHarness {
 protected:
  // Builds a Wine prefix with drive links in dosdevices and points the Windows folder setting at
  // prefix/drive_c/windows, so registration finds VDDS_MMI.INI there. The codec probe is forced to
  // succeed, and vdds_ini is reset so no path or section carries over from an earlier test.
  void SetUp() override {
    GuiHarness::SetUp();
    ASSERT_TRUE(prefix.isValid());
    windows = prefix.path() + "/drive_c/windows";
    ASSERT_TRUE(QDir().mkpath(windows));
    ASSERT_TRUE(QDir().mkpath(prefix.path() + "/dosdevices"));
    ASSERT_TRUE(QDir().mkpath(prefix.path() + "/platte_d"));
    // The link targets are relative to dosdevices, so c: reaches prefix/drive_c, as in a real
    // prefix.
    ASSERT_TRUE(QFile::link("../drive_c", prefix.path() + "/dosdevices/c:"));
    ASSERT_TRUE(QFile::link("../platte_d", prefix.path() + "/dosdevices/d:"));
    // z: leads to the root, so every absolute path also has a Z: name; the first test expects
    // exactly that form.
    ASSERT_TRUE(QFile::link("/", prefix.path() + "/dosdevices/z:"));
    platform::setSettingsFolder(prefix.path() + "/settings");
    platform::saveSetting("Trelvano", "Settings", "Windowsverzeichnis", windows);
    platform::setCodecProbe([] { return true; });
    vdds_ini = cIniFile();
  }
  void TearDown() override {
    // Undoes what SetUp and installiere changed, in particular the program folder, before the
    // harness shuts down.
    vdds_ini = cIniFile();
    platform::setProgramFolder(programmordner());
    platform::setCodecProbe({});
    platform::setSettingsFolder(QString());
    GuiHarness::TearDown();
  }

  // This copy of the program in ordner.
  static void installiere(const QString& ordner) {
    // A fatal assertion here only leaves this helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test.
    ASSERT_TRUE(QDir().mkpath(ordner));
    ASSERT_TRUE(schreibe_dateiinhalt(ordner + "/trelvano", "#!/bin/sh\n"));
    platform::setProgramFolder(ordner);
  }
  QString mmi() const { return windows + "/VDDS_MMI.INI"; }

  // One click on the menu entry of a freshly loaded main window, its message answered.
  QString klickeVdds() {
    // A freshly loaded window takes its check mark from the state on disk, so consecutive calls
    // toggle registration on and off. The answer is queued before the trigger because the message
    // box is shown during it. An empty string comes back when no box appeared, so the caller's
    // text checks fail instead of reading an older request.
    frmHaupt* f = lade_hauptform();
    f->show();
    const size_t vorher = boxen.requests().size();
    boxen.answer(MsgResult::OK);
    f->vdds_schnittstelle->trigger();
    haken = f->vdds_schnittstelle->isChecked();
    EXPECT_EQ(boxen.requests().size(), vorher + 1);
    if (boxen.requests().size() <= vorher) return QString();
    EXPECT_EQ(boxen.requests().back().title, "VDDS- Schnittstelle");
    return boxen.requests().back().text;
  }

  QTemporaryDir prefix;
  QString windows;
  // Check mark right after the last click.
  bool haken = false;
};

TEST_F(VddsOrdner, AFolderWindowsCannotNameIsNotRegistered) {
  struct Fall {
    QString ordner, zeichen;
  };
  const Fall faelle[] = {
      {QStringLiteral("\u0141\u00f3d\u017a"), QStringLiteral("\u0141 \u017a")},  // Łódź
      {QStringLiteral("Praxis\\Neu"), QStringLiteral("\\")},
      {QStringLiteral("Frage?"), QStringLiteral("?")},
      {QStringLiteral("Ende."), QStringLiteral("Punkt am Ende")},
  };
  ASSERT_TRUE(schreibe_dateiinhalt(mmi(), kMmi));
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.ordner.toStdString());
    const QString ordner = prefix.path() + "/" + f.ordner + "/trelvano";
    ASSERT_NO_FATAL_FAILURE(installiere(ordner));
    const QString text = klickeVdds();
    // A refused registration must leave every byte of the file and must not create the status
    // marker.
    EXPECT_EQ(dateiinhalt(mmi()), kMmi);
    EXPECT_FALSE(QFile::exists(ordner + "/VDDS_status.ini"));
    EXPECT_FALSE(haken);
    EXPECT_TRUE(text.startsWith("Das Programm wurde nicht in die VDDS-Datei eingetragen"))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith("Der Ordnername \"" + f.ordner +
                              "\" enthält Zeichen, die Windows nicht verwenden kann: " +
                              f.zeichen))
        << text.toStdString();
  }

  // An umlaut and blanks are fine: Windows-1252 has them.
  const QString gut = prefix.path() + QStringLiteral("/Zahnärzte am Markt/trelvano");
  ASSERT_NO_FATAL_FAILURE(installiere(gut));
  EXPECT_EQ(klickeVdds(), "Das Programm hat sich in die VDDS-Datei eingetragen!");
  EXPECT_TRUE(haken);
  // Reset so the lookup reads the file fresh and does not reuse the registration's state.
  vdds_ini = cIniFile();
  vdds_ini.setPath(mmi());
  vdds_ini.setSection("Morv_Trelvano");
  vdds_ini.setKey("PATDATIMPORT");
  // Example: prefix /tmp/p gives Z:\tmp\p\Zahnärzte am Markt\trelvano\trelvano, that is the folder
  // followed by the executable's name.
  EXPECT_EQ(vdds_ini.Value(), "Z:" + QString(gut).replace('/', '\\') + "\\trelvano");
}

TEST_F(VddsOrdner, ASecondInstallationTakesTheEntryOverAndLeavesEveryOtherByte) {
  // Registered by a first copy on C:, another program's entry on either side.
  const QByteArray erste = QByteArray(kMmi).replace("NAME1=ABC_Roentgen\r\n",
                                                    "NAME1=ABC_Roentgen\r\nNAME2=morv_trelvano\r\n"
                                                    "NAME3=XYZ\r\n") +
                           "\r\n[Morv_Trelvano]\r\nNAME=Trelvano\r\n"
                           "PATDATIMPORT = C:\\Programme\\Trelvano\\trelvano \r\n"
                           "PVSLIMIT=\r\nPATDATIMPORT_OS=1\r\nVERSION=2.10\r\n"
                           "[XYZ]\r\nNAME=x\r\nPATDATIMPORT=C:\\XYZ\\X.EXE";
  ASSERT_TRUE(schreibe_dateiinhalt(mmi(), erste));
  // platte_d is linked as d:, so this copy is expected under D:\Praxis\trelvano\trelvano.
  ASSERT_NO_FATAL_FAILURE(installiere(prefix.path() + "/platte_d/Praxis/trelvano"));

  const QString text = klickeVdds();
  QByteArray erwartet = erste;
  // Only the value is replaced, including its trailing blank. The blanks around the equals sign,
  // the neighbouring entries and the missing final line break all stay.
  erwartet.replace("C:\\Programme\\Trelvano\\trelvano ", "D:\\Praxis\\trelvano\\trelvano");
  EXPECT_EQ(dateiinhalt(mmi()), erwartet);
  EXPECT_TRUE(haken);
  // The message shows the old path without its trailing blank.
  EXPECT_EQ(text, "Das Programm hat sich in die VDDS-Datei eingetragen!\r\n\r\n"
                  "Der Eintrag führte bisher zu einer anderen Programmkopie:\r\n"
                  "C:\\Programme\\Trelvano\\trelvano\r\n"
                  "Jetzt führt er zu dieser:\r\n"
                  "D:\\Praxis\\trelvano\\trelvano");

  // The entry of this copy, in any letter case, stays as it is.
  QByteArray anders = erwartet;
  anders.replace("D:\\Praxis\\trelvano\\trelvano", "d:\\PRAXIS\\Trelvano\\TRELVANO");
  ASSERT_TRUE(schreibe_dateiinhalt(mmi(), anders));
  // This copy's path in a different letter case counts as registered, so the click unregisters.
  EXPECT_EQ(klickeVdds(), "Das Programm hat sich aus der VDDS-Datei ausgetragen!");
  ASSERT_TRUE(schreibe_dateiinhalt(mmi(), anders));
  EXPECT_EQ(klickeVdds(), "Das Programm hat sich in die VDDS-Datei eingetragen!");
  // Registering again over an entry that matches except for letter case writes nothing at all.
  EXPECT_EQ(dateiinhalt(mmi()), anders);
}

}  // namespace
