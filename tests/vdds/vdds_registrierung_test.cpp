// Registration in the practice's shared VDDS_MMI.INI and the menu entry that switches it.
#include "vdds/vdds_registrierung.h"

#include <gtest/gtest.h>

#include "fixtures/dateien.h"
#include <sys/resource.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <csignal>

#include "fixtures/gui_harness.h"
#include "mainwindow/form/frmHaupt.h"
#include "mainwindow/hauptform_laden.h"
#include "platform/app.h"
#include "platform/settings.h"
#include "platform/video.h"
#include "support/frmError.h"
#include "vdds/vdds_ini.h"

// Readable failures, with CR and LF spelled out.
[[maybe_unused]] static void PrintTo(const QByteArray& s, std::ostream* os) {
  *os << '"' << QByteArray(s).replace('\r', "\\r").replace('\n', "\\n").toStdString() << '"';
}

namespace {

using platform::MsgResult;

// The registration file as a practice leaves it: comments, blank lines, two other programs
// with their sections, an umlaut in Windows-1252, no line break after the last line.
const QByteArray kMmi =
    "; VDDS-MMI Registrierung der Multimediaprogramme\r\n"
    "; Aenderungen nur durch die Installationsprogramme\r\n"
    "\r\n"
    "[BVS]\r\n"
    "NAME1=ABC_Roentgen\r\n"
    "Name2 = XYZ_Kamera\r\n"
    "\r\n"
    "[ABC_Roentgen]\r\n"
    "NAME=R\xF6ntgenbetrachter\r\n"
    "PATDATIMPORT=C:\\PROGRA~1\\ABC\\ABC.EXE\r\n"
    "PVSLIMIT=\r\n"
    "PATDATIMPORT_OS=1\r\n"
    "VERSION=4.02\r\n"
    "\r\n"
    "[XYZ_Kamera]\r\n"
    "NAME=Intraoralkamera\r\n"
    "PATDATIMPORT=C:\\XYZ\\CAM.EXE\r\n"
    "VERSION=1.0";

const QByteArray kMarker = "\"Schnittstelle VDDS initialisiert!\"\r\n";

class VddsRegistrierung : public GuiHarness {
 protected:
  void SetUp() override {
    GuiHarness::SetUp();
    ASSERT_TRUE(aussen.isValid());
    windows = aussen.path() + "/drive_c/windows";
    ASSERT_TRUE(QDir().mkpath(windows));
    platform::setSettingsFolder(aussen.path() + "/settings");
    platform::saveSetting("Trelvano", "Settings", "Windowsverzeichnis", windows);
    platform::setCodecProbe([] { return true; });
    vdds_ini = cIniFile();
  }
  void TearDown() override {
    vdds_ini = cIniFile();
    platform::setCodecProbe({});
    platform::setSettingsFolder(QString());
    GuiHarness::TearDown();
  }

  void schreibe(const QString& pfad, const QByteArray& inhalt) {
    QFile f(pfad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(inhalt);
  }
  static QByteArray inhalt(const QString& pfad) { return dateiinhalt(pfad); }
  QString mmi() const { return windows + "/VDDS_MMI.INI"; }
  QString sicherung() const { return windows + "/VDDS_MMI_B_Trel.INI"; }
  QString marker() const { return programmordner() + "/VDDS_status.ini"; }

  // This program's section as registration appends it.
  QByteArray eigenerAbschnitt() const {
    return "[Morv_Trelvano]\r\n"
           "NAME=Trelvano\r\n"
           "PATDATIMPORT=Z:" +
           QFile::encodeName(programmordner()).replace('/', '\\') +
           "\\trelvano\r\n"
           "PVSLIMIT=\r\n"
           "PATDATIMPORT_OS=1\r\n"
           "VERSION=2.10\r\n";
  }
  // kMmi after registration: NAME3 after the other programs' keys, the section at the end.
  QByteArray kMmiRegistriert() const {
    QByteArray b = kMmi;
    b.replace("Name2 = XYZ_Kamera\r\n", "Name2 = XYZ_Kamera\r\nNAME3=Morv_Trelvano\r\n");
    return b + "\r\n" + eigenerAbschnitt();
  }

  frmHaupt* ladeFenster() {
    frmHaupt* f = lade_hauptform();
    f->show();
    return f;
  }
  // One click on the menu entry, its message answered.
  void klickeVdds(frmHaupt* f) {
    boxen.answer(MsgResult::OK);
    f->vdds_schnittstelle->trigger();
  }
  void erwarteMeldung(const QString& text) {
    ASSERT_FALSE(boxen.requests().empty());
    const platform::MsgRequest& box = boxen.requests().back();
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.title, "VDDS- Schnittstelle");
    EXPECT_EQ(box.buttons, platform::MsgButtons::OK);
    EXPECT_EQ(box.icon, platform::MsgIcon::Exclamation);
  }

  QTemporaryDir aussen;
  QString windows;
};

TEST_F(VddsRegistrierung, RegisteringTwiceThenUnregisteringLeavesOnlyTheLastLineBreak) {
  schreibe(mmi(), kMmi);
  trage_in_vdds_ein();
  EXPECT_EQ(inhalt(mmi()), kMmiRegistriert());
  EXPECT_EQ(inhalt(sicherung()), kMmi);

  trage_in_vdds_ein();
  EXPECT_EQ(inhalt(mmi()), kMmiRegistriert()) << "a second entry was written";

  trage_aus_vdds_aus();
  // Appending the section gave the last line its line break; that break stays.
  EXPECT_EQ(inhalt(mmi()), kMmi + "\r\n");
  trage_aus_vdds_aus();
  EXPECT_EQ(inhalt(mmi()), kMmi + "\r\n");
  EXPECT_EQ(inhalt(sicherung()), kMmi);
}

TEST_F(VddsRegistrierung, TheKeyIsTheFirstNumberNoKeyNameContains) {
  struct Fall {
    const char* bvs;  // the key lines of "BVS"
    const char* neu;
  };
  const Fall faelle[] = {
      {"", "NAME1"},
      {"NAME12=Abc\r\n", "NAME2"},  // NAME12 also blocks NAME1
      {"name2=Abc\r\nNAME3=Def\r\n", "NAME1"},
      {"NAME1=Abc\r\nNAME2=Def\r\nNAME21=Ghi\r\nPFAD=x\r\n", "NAME3"},
  };
  const QByteArray rest = "\r\n[Abc]\r\nNAME=Abc\r\n";
  for (const Fall& fall : faelle) {
    const QByteArray vorher = QByteArray("; Liste\r\n[BVS]\r\n") + fall.bvs + rest;
    schreibe(mmi(), vorher);
    trage_in_vdds_ein();
    EXPECT_EQ(inhalt(mmi()), QByteArray("; Liste\r\n[BVS]\r\n") + fall.bvs + fall.neu +
                                 "=Morv_Trelvano\r\n" + rest + eigenerAbschnitt())
        << fall.bvs;
  }

  // Without a section "BVS" it is made, at the end.
  schreibe(mmi(), "[Abc]\r\nNAME=Abc\r\n");
  trage_in_vdds_ein();
  EXPECT_EQ(inhalt(mmi()),
            "[Abc]\r\nNAME=Abc\r\n[BVS]\r\nNAME1=Morv_Trelvano\r\n" + eigenerAbschnitt());
}

// "Our entry" is a program-list value equal to "Morv_Trelvano" in any letter case, in both
// directions; another program whose name contains ours is no reason to skip registering.
// Whatever registration added, unregistering takes away again, byte for byte.
TEST_F(VddsRegistrierung, OwnEntryIsExactlyOurSectionNameAndUnregisteringRestoresTheFile) {
  struct Fall {
    const char* was;
    QByteArray vorher;
    QByteArray eingetragen;  // empty: the file stays as it was
  };
  const QByteArray zweites =
      "[BVS]\r\nNAME1=Abc\r\nNAME2=Morv_Trelvano_2\r\n\r\n"
      "[Morv_Trelvano_2]\r\nNAME=Trelvano 2\r\n";
  const QByteArray alt = "[BVS]\nNAME1=trelvano_alt\n";
  const QByteArray gross = "[BVS]\r\nNAME1=Abc\r\nNAME2= MORV_TRELVANO \r\n";
  const Fall faelle[] = {
      {"another program's entry containing our name", zweites,
       QByteArray(zweites).replace("Trelvano_2\r\n\r\n",
                                   "Trelvano_2\r\nNAME3=Morv_Trelvano\r\n\r\n") +
           eigenerAbschnitt()},
      {"an older name containing ours, LF line ends", alt,
       alt + "NAME2=Morv_Trelvano\n" + QByteArray(eigenerAbschnitt()).replace("\r\n", "\n")},
      {"our entry in capitals", gross, gross},
      {"the practice's file", kMmi + "\r\n", kMmiRegistriert()},
  };
  frmHaupt* f = ladeFenster();
  for (const Fall& fall : faelle) {
    schreibe(mmi(), fall.vorher);
    klickeVdds(f);
    erwarteMeldung("Das Programm hat sich in die VDDS-Datei eingetragen!");
    EXPECT_TRUE(f->vdds_schnittstelle->isChecked()) << fall.was;
    EXPECT_EQ(inhalt(mmi()), fall.eingetragen) << fall.was;

    klickeVdds(f);
    erwarteMeldung("Das Programm hat sich aus der VDDS-Datei ausgetragen!");
    EXPECT_FALSE(f->vdds_schnittstelle->isChecked()) << fall.was;
    const bool war_eingetragen = fall.vorher == fall.eingetragen;
    // Our own entry that was there before goes as well.
    EXPECT_EQ(inhalt(mmi()), war_eingetragen ? "[BVS]\r\nNAME1=Abc\r\n" : fall.vorher)
        << fall.was;
    QFile::remove(sicherung());
  }
}

// Only the entries naming this program's own section go: a duplicate of it as well, but not
// another program whose name merely contains ours, even when it comes last.
TEST_F(VddsRegistrierung, UnregisteringRemovesOwnEntriesAndLeavesEveryOtherProgram) {
  const QByteArray andere =
      "[ABC_Roentgen]\r\n"
      "NAME=R\xF6ntgen\r\n"
      "\r\n";
  const QByteArray netz =
      "[Morv_TrelvanoNet]\r\n"
      "NAME=TrelvanoNet\r\n"
      "\r\n";
  const QByteArray vorher =
      "; Liste\r\n"
      "[BVS]\r\n"
      "NAME1=Morv_Trelvano\r\n"
      "NAME2=ABC_Roentgen\r\n"
      "NAME3=morv_trelvano\r\n"
      "NAME4=XYZ_Kamera\r\n"
      "NAME5=Morv_TrelvanoNet\r\n"
      "\r\n" +
      andere +
      "[Morv_Trelvano]\r\n"
      "NAME=Trelvano\r\n"
      "VERSION=2.10\r\n"
      "\r\n" +
      netz + "[XYZ_Kamera]\r\nNAME=Kamera";
  schreibe(mmi(), vorher);
  trage_aus_vdds_aus();
  EXPECT_EQ(inhalt(mmi()),
            "; Liste\r\n"
            "[BVS]\r\n"
            "NAME2=ABC_Roentgen\r\n"
            "NAME4=XYZ_Kamera\r\n"
            "NAME5=Morv_TrelvanoNet\r\n"
            "\r\n" +
                andere + netz + "[XYZ_Kamera]\r\nNAME=Kamera");
  EXPECT_EQ(inhalt(sicherung()), vorher);
}

TEST_F(VddsRegistrierung, TheBackupIsMadeOnceAndNeverReplaced) {
  // Unregistering makes it too, even with nothing to remove.
  schreibe(mmi(), kMmi);
  trage_aus_vdds_aus();
  EXPECT_EQ(inhalt(sicherung()), kMmi);
  EXPECT_EQ(inhalt(mmi()), kMmi);

  // A backup of an earlier state survives any number of runs.
  const QByteArray alt = "[BVS]\r\nNAME1=Alt\r\n";
  schreibe(sicherung(), alt);
  trage_in_vdds_ein();
  trage_aus_vdds_aus();
  trage_in_vdds_ein();
  EXPECT_EQ(inhalt(sicherung()), alt);
  EXPECT_EQ(QDir(windows).entryList(QDir::Files),
            QStringList({"VDDS_MMI.INI", "VDDS_MMI_B_Trel.INI"}))
      << "a temporary file was left behind";
}

// A practice program under Wine may have written the file in lower case: that file is the
// one registered in, and no second one appears beside it.
TEST_F(VddsRegistrierung, ARegistrationFileInAnyLetterCaseIsUsed) {
  const QString klein = windows + "/vdds_mmi.ini";
  schreibe(klein, kMmi);
  ASSERT_TRUE(trage_in_vdds_ein());
  EXPECT_EQ(inhalt(klein), kMmiRegistriert());
  EXPECT_EQ(inhalt(windows + "/VDDS_MMI_B_Trel.INI"), kMmi);
  ASSERT_TRUE(trage_aus_vdds_aus());
  EXPECT_EQ(inhalt(klein), kMmi + "\r\n");
  EXPECT_EQ(QDir(windows).entryList(QDir::Files, QDir::Name),
            QStringList({"VDDS_MMI_B_Trel.INI", "vdds_mmi.ini"}));
}

TEST_F(VddsRegistrierung, TheMenuEntrySwitchesRegistrationMarkerAndCheckMark) {
  schreibe(mmi(), kMmi);
  frmHaupt* f = ladeFenster();
  ASSERT_FALSE(f->vdds_schnittstelle->isChecked());

  klickeVdds(f);
  EXPECT_TRUE(f->vdds_schnittstelle->isChecked());
  erwarteMeldung("Das Programm hat sich in die VDDS-Datei eingetragen!");
  EXPECT_EQ(inhalt(marker()), kMarker);
  EXPECT_EQ(inhalt(mmi()), kMmiRegistriert());

  // The next start shows the check mark again.
  f = ladeFenster();
  ASSERT_TRUE(f->vdds_schnittstelle->isChecked());

  klickeVdds(f);
  EXPECT_FALSE(f->vdds_schnittstelle->isChecked());
  erwarteMeldung("Das Programm hat sich aus der VDDS-Datei ausgetragen!");
  EXPECT_FALSE(QFile::exists(marker()));
  EXPECT_EQ(inhalt(mmi()), kMmi + "\r\n");
  EXPECT_EQ(boxen.requests().size(), 2u);
  EXPECT_FALSE(ladeFenster()->vdds_schnittstelle->isChecked());
}

// Without a registration file nothing is registered, and the user is told so: no marker, no
// check mark, no file made in the Windows folder.
TEST_F(VddsRegistrierung, WithoutRegistrationFileTheUserIsToldNothingWasRegistered) {
  const QString nicht_gefunden = "Die VDDS-Datei wurde nicht gefunden:\r\n" + mmi() + "\r\n\r\n";
  frmHaupt* f = ladeFenster();
  klickeVdds(f);
  EXPECT_FALSE(f->vdds_schnittstelle->isChecked());
  ASSERT_EQ(boxen.requests().size(), 1u);
  erwarteMeldung(nicht_gefunden + "Das Programm wurde nicht eingetragen.");
  EXPECT_FALSE(QFile::exists(marker()));
  EXPECT_TRUE(QDir(windows).entryList(QDir::Files).isEmpty()) << "file made in the Windows folder";
  // The next start: the window of the first is gone.
  f = ladeFenster();
  EXPECT_FALSE(f->vdds_schnittstelle->isChecked());

  // Registered once, and the file has gone since: unregistering takes the check mark and the
  // marker away and says where it looked.
  schreibe(mmi(), kMmi);
  klickeVdds(f);
  ASSERT_TRUE(f->vdds_schnittstelle->isChecked());
  QFile::remove(mmi());
  klickeVdds(f);
  EXPECT_FALSE(f->vdds_schnittstelle->isChecked());
  erwarteMeldung(nicht_gefunden + "Das Programm ist dort nicht eingetragen.");
  EXPECT_FALSE(QFile::exists(marker()));
}

// Already registered: nothing is written, but the toggle still goes its way.
TEST_F(VddsRegistrierung, RegisteredAlreadyStillSetsMarkerAndCheckMark) {
  const QByteArray datei = "[BVS]\r\nNAME1=Morv_Trelvano\r\n";
  schreibe(mmi(), datei);
  frmHaupt* f = ladeFenster();
  klickeVdds(f);
  EXPECT_TRUE(f->vdds_schnittstelle->isChecked());
  EXPECT_EQ(inhalt(marker()), kMarker);
  EXPECT_EQ(inhalt(mmi()), datei);
}

// An error is reported under the menu handler's label; check mark and marker keep telling the
// same, and no success is claimed.
TEST_F(VddsRegistrierung, MarkerThatCannotBeWrittenIsReportedAndNothingIsRegistered) {
  schreibe(mmi(), kMmi);
  frmHaupt* f = ladeFenster();
  platform::setProgramFolder(programmordner() + "/weg");  // a program folder that is gone
  QString bericht;
  dialoge.then([&](QDialog& d) {
    auto* fehler = qobject_cast<frmError*>(&d);
    ASSERT_NE(fehler, nullptr) << d.windowTitle().toStdString();
    bericht = fehler->Details();
    fehler->cmdOK->click();
  });
  f->vdds_schnittstelle->trigger();
  platform::setProgramFolder(programmordner());
  EXPECT_TRUE(bericht.contains("Procedure: Error in frmHaupt: Sub vdds_schnittstelle_Click"))
      << bericht.toStdString();
  EXPECT_FALSE(f->vdds_schnittstelle->isChecked());
  EXPECT_TRUE(boxen.requests().empty());
  EXPECT_EQ(inhalt(mmi()), kMmi);
  EXPECT_FALSE(QFile::exists(sicherung()));
}

// The file stops growing once the program's key is in "BVS": the half registration is taken
// back, the error reported, and the marker made for it removed again.
TEST_F(VddsRegistrierung, RegistrationFileThatCannotBeWrittenKeepsNoHalfEntry) {
  // Large enough that the backup and the error log stay below the file size limit.
  const QByteArray vorher = "; " + QByteArray(20000, 'x') + "\r\n" + kMmi;
  schreibe(mmi(), vorher);
  frmHaupt* f = ladeFenster();
  QString bericht;
  dialoge.then([&](QDialog& d) {
    auto* fehler = qobject_cast<frmError*>(&d);
    ASSERT_NE(fehler, nullptr) << d.windowTitle().toStdString();
    bericht = fehler->Details();
    fehler->cmdOK->click();
  });

  // The file size limit holds for root as well (permissions would not).
  struct rlimit alt {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &alt), 0);
  struct rlimit grenze = alt;
  grenze.rlim_cur = rlim_t(vorher.size() + QByteArray("NAME3=Morv_Trelvano\r\n").size() + 4);
  const auto signal_vorher = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &grenze), 0);
  f->vdds_schnittstelle->trigger();
  ::setrlimit(RLIMIT_FSIZE, &alt);
  std::signal(SIGXFSZ, signal_vorher);

  EXPECT_TRUE(bericht.startsWith("Error 75: ")) << bericht.toStdString();
  EXPECT_TRUE(bericht.contains("Procedure: Error in frmHaupt: Sub vdds_schnittstelle_Click"));
  EXPECT_TRUE(inhalt(mmi()) == vorher) << "registration file changed";
  EXPECT_TRUE(inhalt(sicherung()) == vorher) << "no whole backup";
  EXPECT_FALSE(QFile::exists(marker()));
  EXPECT_FALSE(f->vdds_schnittstelle->isChecked());
  EXPECT_TRUE(boxen.requests().empty());
}

// Practice programs run under Wine: they start the executable by the drive path that their
// prefix gives it.
TEST_F(VddsRegistrierung, TheImportPathIsTheExecutableAsTheWinePrefixNamesIt) {
  ASSERT_TRUE(QDir().mkpath(aussen.path() + "/dosdevices"));
  ASSERT_TRUE(QFile::link("../drive_c", aussen.path() + "/dosdevices/c:"));
  ASSERT_TRUE(QFile::link("/", aussen.path() + "/dosdevices/z:"));
  // A long folder name: there are no 8.3 names here, so it is written as it is.
  const QString lang = programmordner() + "/Praxisprogramme mit langem Namen";
  const QString in_c = aussen.path() + "/drive_c/Programme/Trelvano";
  const std::pair<QString, QString> faelle[] = {
      {lang, "Z:" + QString(lang).replace('/', '\\') + "\\trelvano"},
      {in_c, "C:\\Programme\\Trelvano\\trelvano"},
  };
  for (const auto& [ordner, pfad] : faelle) {
    ASSERT_TRUE(QDir().mkpath(ordner));
    platform::setProgramFolder(ordner);
    schreibe(mmi(), "[BVS]\r\n");
    trage_in_vdds_ein();
    vdds_ini = cIniFile();
    vdds_ini.setPath(mmi());
    vdds_ini.setSection("Morv_Trelvano");
    vdds_ini.setKey("PATDATIMPORT");
    EXPECT_EQ(vdds_ini.Value(), pfad);
  }
  platform::setProgramFolder(programmordner());
}

}  // namespace
