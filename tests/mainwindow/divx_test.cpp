/*
 * Tests the DivX notice `frmDIVX` against its own program folder and its own Wine Windows folder,
 * with the media backend's codec probe under the test's control. `check()` passes when the backend
 * decodes the videos, when `divx.dll` or `divxdec.ax` is a file in the configured Windows folder's
 * system32, or when `nowarning.txt` is in the program folder. The dialog is shown through
 * `platform::runModal`, and a `ScriptedDialogRunner` hands each dialog that opens to the next
 * queued step. Those steps click the notice's buttons and check what the clicks leave behind: the
 * marker file, the installer launch and the information dialogs.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "fixtures/dateien.h"

#include <functional>

#include "fixtures/platform_doubles.h"
#include "mainwindow/frmDIVX.h"
#include "platform/app.h"
#include "platform/dialog_runner.h"
#include "platform/process.h"
#include "platform/settings.h"
#include "platform/video.h"

namespace {

// Wraps the fixture's `dateiinhalt`, so each check reads the file's bytes as they are on disk.
QByteArray lies(const QString& pfad) { return dateiinhalt(pfad); }

void lege_an(const QString& pfad) {
  QDir().mkpath(QFileInfo(pfad).absolutePath());
  QFile f(pfad);
  // `ASSERT_TRUE` inside a void helper returns only from `lege_an`, not from the test. The file is
  // left empty and is closed when `f` goes out of scope.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << pfad.toStdString();
}

// A program folder and a Wine Windows folder of our own; no codec in the media backend.
class DivxTest : public ::testing::Test {
 protected:
  // The settings folder is set before `saveSetting`, so `Windowsverzeichnis` is stored inside the
  // temporary folder. The probe reads `decoder` on every call, so a test can change it between
  // checks.
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    programm = tmp.path() + "/programm";
    windows = tmp.path() + "/wine/drive_c/windows";
    QDir().mkpath(programm);
    QDir().mkpath(windows + "/system32");
    platform::setProgramFolder(programm);
    platform::setSettingsFolder(tmp.path() + "/einstellungen");
    platform::saveSetting("Trelvano", "Settings", "Windowsverzeichnis", windows);
    platform::setCodecProbe([this] { return decoder; });
  }
  // Unloads the notice and delivers posted deletions, then clears the global hooks, so the next
  // test starts without this test's folders or probe.
  void TearDown() override {
    frmDIVX::entladen();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::setCodecProbe({});
    platform::setSettingsFolder(QString());
    platform::setProgramFolder(QString());
  }

  // Shows the notice modally as the main window does and runs step on it.
  void zeige(std::function<void(frmDIVX&)> step) {
    // The `dynamic_cast` to a reference throws if the first dialog to open is not the notice.
    runner.then([step](QDialog& d) { step(dynamic_cast<frmDIVX&>(d)); });
    platform::runModal(frmDIVX::instanz());
    // Delivers posted deletions, so the checks after `zeige` see the notice as it is after
    // closing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  QTemporaryDir tmp;
  QString programm, windows;
  bool decoder = false;
  platform::ScriptedDialogRunner runner;
};

TEST_F(DivxTest, CheckTable) {
  struct Fall {
    const char* name;
    bool decoder;
    std::vector<QString> dateien;  // relative to the temporary folder
    bool erwartet;
  } faelle[] = {
      {"nothing", false, {}, false},
      {"backend decodes the videos", true, {}, true},
      {"divx.dll", false, {"wine/drive_c/windows/system32/divx.dll"}, true},
      {"only divxdec.ax", false, {"wine/drive_c/windows/system32/divxdec.ax"}, true},
      {"nowarning.txt", false, {"programm/nowarning.txt"}, true},
      {"codec file beside the program is no codec", false, {"programm/divx.dll"}, false},
      {"codec file in the Windows folder itself", false, {"wine/drive_c/windows/divx.dll"},
       false},
      {"a folder named divx.dll", false, {"wine/drive_c/windows/system32/divx.dll/x"}, false},
  };
  for (const Fall& f : faelle) {
    // Every case starts from empty folders, so files made by an earlier case cannot decide a later
    // one.
    QDir(programm).removeRecursively();
    QDir(tmp.path() + "/wine").removeRecursively();
    QDir().mkpath(programm);
    QDir().mkpath(windows + "/system32");
    // The subdirectories in a path such as `.../divx.dll/x` are created too, which makes
    // `divx.dll` a folder rather than a file.
    for (const QString& d : f.dateien) lege_an(tmp.path() + "/" + d);
    decoder = f.decoder;
    EXPECT_EQ(frmDIVX::check(), f.erwartet) << f.name;
  }
}

TEST_F(DivxTest, SystemFolderFollowsTheConfiguredWindowsFolder) {
  EXPECT_EQ(frmDIVX::SystemDir(), windows + "/system32");
}

TEST_F(DivxTest, TickingWritesTheMarkerAndTheNextCheckShowsNoNotice) {
  // With no codec file, no marker and no decoder, the check fails, which is the case where the
  // notice is shown.
  ASSERT_FALSE(frmDIVX::check());
  zeige([](frmDIVX& f) {
    EXPECT_EQ(f.windowTitle(), QStringLiteral("DIVX installiert?"));
    EXPECT_EQ(f.lbldivxwarntext->text(),
              QStringLiteral("Es scheint so, als ob auf Ihrem Computer kein DivX installiert "
                             "ist. Das Programm benötigt dieses Codec zum Abspielen der "
                             "Videosequenzen."));
    EXPECT_EQ(f.cmdfertig->text(),
              QStringLiteral("OK, ich möchte jetzt das DIVX-Codec installieren, um die\r\n"
                             "Videos sehen zu können."));
    EXPECT_EQ(f.cmdnein->text(),
              QStringLiteral("Nein, ich bin mir sicher, dass das DIVX-Codex in der Version 5 "
                             "oder höher schon installiert ist. Sonst kann ich eben keine "
                             "Videos sehen."));
    EXPECT_EQ(f.chkdiesenhinweise->text(),
              QStringLiteral("Diesen Hinweis nicht noch einmal anzeigen !"));
    f.chkdiesenhinweise->click();
    f.cmdnein->click();
  });
  // Ticking and then choosing No leaves these exact bytes. The notice is then unloaded, and the
  // next check passes because of the marker.
  EXPECT_EQ(lies(programm + "/nowarning.txt"), QByteArray::fromHex("224E4F220D0A"));
  EXPECT_EQ(frmDIVX::geladen(), nullptr);
  EXPECT_TRUE(frmDIVX::check());
  // Every dialog that was opened was also closed.
  EXPECT_EQ(runner.leftOpen, 0);
}

TEST_F(DivxTest, UntickingKeepsTheMarkerAndTickingAgainOverwritesIt) {
  {
    QFile f(programm + "/nowarning.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Starts from a marker whose content is longer than the one the notice writes.
    f.write("something longer than the marker\r\n");
  }
  zeige([](frmDIVX& f) {
    f.chkdiesenhinweise->click();
    f.chkdiesenhinweise->click();
    EXPECT_FALSE(f.chkdiesenhinweise->isChecked());
    f.cmdnein->click();
  });
  // The first click rewrote the whole file, so nothing of the longer text remains. The second
  // click left the file in place.
  EXPECT_EQ(lies(programm + "/nowarning.txt"), QByteArray("\"NO\"\r\n"));
}

TEST_F(DivxTest, OkStartsTheInstallerMinimizedAndCloses) {
  // While `starter` exists, launches are recorded rather than run.
  platform::RecordingProcessLauncher starter;
  zeige([](frmDIVX& f) { f.cmdfertig->click(); });
  ASSERT_EQ(starter.starts.size(), 1u);
  EXPECT_EQ(starter.starts[0].program, programm + "/divxcodecsetup.exe");
  EXPECT_EQ(starter.starts[0].style, platform::WindowStyle::MinimizedWithFocus);
  EXPECT_EQ(frmDIVX::geladen(), nullptr);
  // Choosing OK writes no marker.
  EXPECT_FALSE(QFile::exists(programm + "/nowarning.txt"));
}

// The real launcher on a missing installer: one information dialog, not logged, and the
// notice closes.
TEST_F(DivxTest, InstallerThatCannotStartIsReportedOnceAsInformation) {
  QString fehlertitel, fehlertext;
  bool abbruch_sichtbar = true;
  // The steps are queued in order: first the notice, whose OK is clicked, then the dialog that
  // reports the failed start.
  runner.then([](QDialog& d) { dynamic_cast<frmDIVX&>(d).cmdfertig->click(); });
  runner.then([&](QDialog& d) {
    fehlertitel = d.windowTitle();
    abbruch_sichtbar = false;
    for (QPushButton* b : d.findChildren<QPushButton*>()) {
      // A Cancel button counts only if it is not hidden.
      if (b->text() == QStringLiteral("&Abbruch") && !b->isHidden()) abbruch_sichtbar = true;
    }
    // Hiding the dialog ends its modal run.
    d.hide();
  });
  platform::runModal(frmDIVX::instanz());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(runner.titles.size(), 2);
  EXPECT_EQ(fehlertitel, QStringLiteral("Information"));
  EXPECT_FALSE(abbruch_sichtbar);
  EXPECT_EQ(runner.unexpected, 0);
  EXPECT_EQ(frmDIVX::geladen(), nullptr);
  // The failure is reported to the user but does not reach the error log.
  EXPECT_FALSE(lies(programm + "/Errorlog.txt").contains("Error 53"));
}

// A marker that cannot be written is reported as information; the notice stays up.
TEST_F(DivxTest, MarkerThatCannotBeWrittenIsReportedAndTheNoticeStays) {
  // This folder is never created, so writing the marker there fails.
  platform::setProgramFolder(tmp.path() + "/weg");  // a program folder that is gone
  QString fehlertitel;
  runner.then([](QDialog& d) {
    auto& f = dynamic_cast<frmDIVX&>(d);
    f.chkdiesenhinweise->click();
    // The notice is still visible after the failed write, so the tick itself does not close it.
    EXPECT_TRUE(f.isVisible());
    f.cmdnein->click();
  });
  runner.then([&](QDialog& d) {
    fehlertitel = d.windowTitle();
    d.hide();
  });
  platform::runModal(frmDIVX::instanz());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(fehlertitel, QStringLiteral("Information"));
  EXPECT_EQ(runner.titles.size(), 2);
  EXPECT_EQ(frmDIVX::geladen(), nullptr);
}

}  // namespace
