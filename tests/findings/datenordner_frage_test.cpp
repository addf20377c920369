// The real start-up when the data folder it would normally use is not the practice's: the
// pointer file names a folder without tables or names none it can be read as, or the data
// folder cannot be created and the drive search finds another installation's. The user is
// asked; "Nein" ends the program with nothing created.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>

#include "app/programmstart.h"
#include "datastore/dbpfad.h"
#include "datastore/semaphore.h"
#include "fixtures/platform_doubles.h"
#include "fixtures/start_harness.h"
#include "mainwindow/form/frmHaupt.h"
#include "platform/drives.h"
#include "support/frmError.h"

namespace {

using platform::MsgResult;

class DatenordnerFrage : public StartHarness {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartHarness::SetUp());
    schreibeTabellen(programmordner() + "/", {}, {}, {});  // empty templates
    ASSERT_TRUE(QDir(datenordner()).removeRecursively());
    wineprefix = qgetenv("WINEPREFIX");
    qputenv("WINEPREFIX", QFile::encodeName(wurzel() + "/keine_wine"));
  }
  void TearDown() override {
    qputenv("WINEPREFIX", wineprefix);
    if (wineprefix.isNull()) qunsetenv("WINEPREFIX");
    StartHarness::TearDown();
  }

  QString wurzel() const { return QDir::cleanPath(programmordner() + "/.."); }
  QString zeiger() const { return programmordner() + "/dbpfad.ini"; }
  // Every file and folder below the root, one a line, to see what a start left behind.
  std::string bestand() const {
    QStringList liste;
    QDirIterator it(wurzel(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) liste << it.next().mid(wurzel().size());
    liste.sort();
    return liste.join('\n').toStdString();
  }
  static QByteArray inhalt(const QString& datei) {
    QFile f(datei);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(fehlt)");
  }
  static void schreibe(const QString& datei, const QByteArray& bytes) {
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // The one question of the start (message boxes from the index ab on): its text names both
  // folders, "Nein" is the default.
  void pruefe_frage(size_t ab, const QString& fehlt, const QString& ersatz) {
    ASSERT_EQ(boxen.requests().size(), ab + 1);
    const auto& frage = boxen.requests()[ab];
    EXPECT_TRUE(frage.text.contains("\r\n" + fehlt + "\r\n")) << frage.text.toStdString();
    EXPECT_TRUE(frage.text.contains("\r\n" + ersatz + "\r\n")) << frage.text.toStdString();
    EXPECT_TRUE(frage.text.endsWith("\"Nein\" beendet das Programm.")) << frage.text.toStdString();
    EXPECT_EQ(frage.buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(frage.defaultButton, 2);
    EXPECT_EQ(frage.title, "Trelvano");
  }

  QByteArray wineprefix;
};

// The pointer names a share that is not mounted.
TEST_F(DatenordnerFrage, ZeigerAufFehlendenOrdner) {
  const QString share = wurzel() + "/share/Morvask_Patientendaten/";
  const QByteArray zeile = "\"" + QFile::encodeName(share) + "\"\r\n";
  for (MsgResult antwort : {MsgResult::No, MsgResult::Yes}) {
    SCOPED_TRACE(antwort == MsgResult::No ? "Nein" : "Ja");
    ASSERT_TRUE(QDir(datenordner()).removeRecursively());
    schreibe(zeiger(), zeile);
    const std::string vorher = bestand();
    const size_t ab = boxen.requests().size();
    boxen.answer(antwort);
    abgebrochen = 0;

    const bool laeuft = Main(0);

    pruefe_frage(ab, share, datenordner());
    EXPECT_EQ(inhalt(zeiger()), zeile) << "the pointer is kept for the next start";
    if (antwort == MsgResult::No) {
      EXPECT_FALSE(laeuft);
      EXPECT_EQ(abgebrochen, 1);
      EXPECT_EQ(bestand(), vorher) << "nothing created";
      EXPECT_FALSE(fhauptform->isVisible());
    } else {
      EXPECT_TRUE(laeuft);
      EXPECT_EQ(abgebrochen, 0);
      EXPECT_EQ(dbpfad, datenordner());
      for (const char* datei : {"person.fct", "cmddat1.fct", "cmddat2.fct", "sem.fct"})
        EXPECT_TRUE(QFile::exists(datenordner() + datei)) << datei;
      EXPECT_TRUE(fhauptform->isVisible());
    }
    zerstoere_hauptform();
    warte();
    loesche_semaphore();
  }
}

// While it lives, this thread reads files as their mode says, also as root: the rights to
// bypass file modes are put aside from the effective set and restored after.
class OhneLeserecht {
 public:
  OhneLeserecht() {
    if (syscall(SYS_capget, &kopf_, vorher_) != 0) return;
    __user_cap_data_struct ohne[2] = {vorher_[0], vorher_[1]};
    ohne[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    gesetzt_ = syscall(SYS_capset, &kopf_, ohne) == 0;
  }
  ~OhneLeserecht() {
    if (gesetzt_) syscall(SYS_capset, &kopf_, vorher_);
  }
  bool gesetzt() const { return gesetzt_; }

 private:
  __user_cap_header_struct kopf_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct vorher_[2]{};
  bool gesetzt_ = false;
};

// A pointer file that names no folder is never taken for a first start: the question names the
// pointer file and the folder beside the program; "Nein" creates nothing, "Ja" works there and
// keeps the pointer file as it is.
TEST_F(DatenordnerFrage, ZeigerdateiOhneLesbarenOrdner) {
  struct Fall {
    const char* name;
    QByteArray inhalt;  // bytes of the pointer file
    mode_t modus;       // its mode
    const char* grund;  // what the question says about it
  };
  const Fall faelle[] = {
      {"leer", "", 0644, "ist leer"},
      {"nur Zeilenende", "  \r\n", 0644, "ist leer"},
      {"leere Anfuehrungszeichen", "\"\"\r\n", 0644, "ist leer"},
      {"Byte ohne Zeichen in Windows-1252", "\"/praxis/M\x81ller/\"\r\n", 0644,
       "Windows-1252"},
      {"UTF-16", QByteArray("\"\0/\0p\0\"\0\r\0\n\0", 12), 0644, "Windows-1252"},
      {"ohne schliessendes Anfuehrungszeichen", "\"/praxis/Morvask_Patientendaten/\r\n", 0644,
       "kein schließendes Anführungszeichen"},
      {"nicht lesbar", "\"/praxis/Morvask_Patientendaten/\"\r\n", 0, "kann nicht gelesen werden"},
      {"Ordner statt Datei", {}, 0755, "kann nicht gelesen werden"},
  };
  for (const Fall& f : faelle) {
    for (MsgResult antwort : {MsgResult::No, MsgResult::Yes}) {
      SCOPED_TRACE(std::string(f.name) + (antwort == MsgResult::No ? ": Nein" : ": Ja"));
      ASSERT_TRUE(QDir(datenordner()).removeRecursively());
      QFile::remove(zeiger());
      QDir().rmdir(zeiger());
      if (f.inhalt.isNull())
        ASSERT_TRUE(QDir().mkdir(zeiger()));
      else
        schreibe(zeiger(), f.inhalt);
      ASSERT_EQ(::chmod(QFile::encodeName(zeiger()).constData(), f.modus), 0);
      const std::string vorher = bestand();
      const size_t ab = boxen.requests().size();
      boxen.answer(antwort);
      abgebrochen = 0;

      bool laeuft = false;
      {
        OhneLeserecht nur_nach_modus;
        ASSERT_TRUE(nur_nach_modus.gesetzt() || ::geteuid() != 0);
        laeuft = Main(0);
      }

      pruefe_frage(ab, zeiger(), datenordner());
      ASSERT_GT(boxen.requests().size(), ab);
      EXPECT_TRUE(boxen.requests()[ab].text.contains(f.grund))
          << boxen.requests()[ab].text.toStdString();
      if (!f.inhalt.isNull()) {
        ASSERT_EQ(::chmod(QFile::encodeName(zeiger()).constData(), 0644), 0);
        EXPECT_EQ(inhalt(zeiger()), f.inhalt) << "the pointer file is kept";
      }
      if (antwort == MsgResult::No) {
        EXPECT_FALSE(laeuft);
        EXPECT_EQ(abgebrochen, 1);
        EXPECT_EQ(bestand(), vorher) << "nothing created";
      } else {
        EXPECT_TRUE(laeuft);
        EXPECT_EQ(abgebrochen, 0);
        EXPECT_EQ(dbpfad, datenordner());
        for (const char* datei : {"person.fct", "cmddat1.fct", "cmddat2.fct", "sem.fct"})
          EXPECT_TRUE(QFile::exists(datenordner() + datei)) << datei;
        EXPECT_TRUE(fhauptform->isVisible());
      }
      zerstoere_hauptform();
      warte();
      loesche_semaphore();
    }
  }
}

// The data folder beside the program cannot be created (a file of its name is in the way);
// the drive search finds another installation's data folder.
TEST_F(DatenordnerFrage, GefundenerOrdnerEinerAnderenInstallation) {
  schreibe(wurzel() + "/Morvask_Patientendaten", "im Weg");
  const QString fremd = wurzel() + "/platte/alt/Morvask_Patientendaten/";
  ASSERT_TRUE(QDir().mkpath(fremd));
  schreibeTabellen(fremd, {satz("1", "Fremd", "Frieda")}, {satz("1", "Fremd", "Frieda")},
                   {satz("1", "Fremd", "Frieda")});
  platform::FixedDriveList laufwerke(
      {{wurzel() + "/platte", platform::DriveType::Fixed, true}});
  for (MsgResult antwort : {MsgResult::No, MsgResult::Yes}) {
    SCOPED_TRACE(antwort == MsgResult::No ? "Nein" : "Ja");
    const std::string vorher = bestand();
    const size_t ab = boxen.requests().size();
    boxen.answer(antwort);
    abgebrochen = 0;
    dialoge.then([](QDialog& d) {  // the failed creation is reported (and logged) first
      auto* f = qobject_cast<frmError*>(&d);
      ASSERT_NE(f, nullptr);
      f->cmdOK->click();
    });

    const bool laeuft = Main(0);

    pruefe_frage(ab, datenordner(), fremd);
    if (antwort == MsgResult::No) {
      EXPECT_FALSE(laeuft);
      EXPECT_EQ(abgebrochen, 1);
      ASSERT_TRUE(QFile::remove(programmordner() + "/Errorlog.txt"));
      EXPECT_EQ(bestand(), vorher) << "neither a lock nor a pointer file";
    } else {
      EXPECT_TRUE(laeuft);
      EXPECT_EQ(dbpfad, fremd);
      EXPECT_TRUE(QFile::exists(fremd + "sem.fct"));
      EXPECT_EQ(inhalt(zeiger()), "\"" + QFile::encodeName(fremd) + "\"\r\n");
      EXPECT_EQ(fhauptform->cbopatienten->currentText(), "Fremd, Frieda");
    }
    zerstoere_hauptform();
    warte();
    loesche_semaphore();
  }
}

}  // namespace
