// A lock file that cannot be opened at all (a folder of that name, a read-only drive, no
// right): the real start-up and main window say so once, naming the file and the reason,
// store nothing, and the lock-removal dialog does not claim the folder unlocked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "app/programmstart.h"
#include "datastore/frmloesch_semaphore.h"
#include "datastore/semaphore.h"
#include "fixtures/start_harness.h"
#include "mainwindow/form/frmHaupt.h"
#include "platform/open_fault.h"

namespace {

struct Fall {
  const char* name;
  enum Art { Ordner, Schreibgeschuetzt, KeinRecht } art;
  bool sem_da;  // a lock file left by an earlier run
  const char* grund;
  // What the lock-removal dialog says.
  const char* entsperren;
};
void PrintTo(const Fall& f, std::ostream* os) { *os << f.name; }

class Sperrdatei : public StartHarness, public ::testing::WithParamInterface<Fall> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartHarness::SetUp());
    Satz s = satz("1", "Albers", "Anna");
    s.patnr = "100";
    s.befund = befund({});
    schreibeTabellen(programmordner() + "/", {s}, {s}, {s});  // templates
    schreibeTabellen(datenordner(), {s}, {s}, {s});
  }
  void TearDown() override {
    platform::setOpenFault({});
    frmloesch_semaphore::entladen();
    StartHarness::TearDown();
  }
};

TEST_P(Sperrdatei, SaidOnceWithFileAndReasonAndNotUnlocked) {
  const Fall fall = GetParam();
  const QString sem = datenordner() + "sem.fct";
  if (fall.art == Fall::Ordner) {
    ASSERT_TRUE(QDir().mkpath(sem));
  }
  if (fall.sem_da) {
    ASSERT_TRUE(QFile(sem).open(QIODevice::WriteOnly));
  }
  const QByteArray ordner = QFile::encodeName(datenordner());
  if (fall.art != Fall::Ordner) {
    // What the file system answers for a write open in the data folder: the lock file and
    // the tables.
    const int fehler = fall.art == Fall::Schreibgeschuetzt ? EROFS : EACCES;
    platform::setOpenFault([ordner, fehler](const QByteArray& pfad, int flags) {
      return pfad.startsWith(ordner) && (flags & (O_WRONLY | O_RDWR | O_CREAT)) ? fehler : 0;
    });
  }
  const QByteArray tabellen = bytes("person.fct") + bytes("cmddat1.fct") + bytes("cmddat2.fct");

  boxen.answer(platform::MsgResult::OK);
  ASSERT_TRUE(Main(0));
  ASSERT_EQ(boxen.requests().size(), 1u);
  const platform::MsgRequest r = boxen.requests()[0];
  EXPECT_EQ(r.text.toStdString(),
            ("Die Sperrdatei " + sem + " kann nicht geöffnet werden (" +
             QString::fromUtf8(fall.grund) + "). Speichern neuer Werte ist nicht möglich.")
                .toStdString());
  EXPECT_EQ(r.icon, platform::MsgIcon::Exclamation);
  EXPECT_EQ(dialoge.titles.size(), 0) << "no error dialog";
  EXPECT_FALSE(semaphore_gesetzt);

  // The patient is shown; edits are not stored, and not said again.
  frmHaupt& f = *fhauptform;
  EXPECT_EQ(f.txt_nachname->text().toStdString(), "Albers");
  f.mstmenu->setCurrentIndex(1);
  warte();
  klick(f.chkmnu[0]);
  klick(f.chkmnu[1]);
  warte();
  EXPECT_EQ(boxen.requests().size(), 1u);
  EXPECT_EQ(bytes("person.fct") + bytes("cmddat1.fct") + bytes("cmddat2.fct"), tabellen);

  // "Speichern" gives the same reason, not another copy.
  boxen.answer(platform::MsgResult::OK);
  f.mnuspeichern->trigger();
  ASSERT_EQ(boxen.requests().size(), 2u);
  EXPECT_EQ(boxen.requests()[1].text.toStdString(), r.text.toStdString());
  EXPECT_EQ(boxen.requests()[1].title.toStdString(), "Daten speichern");

  // The lock-removal dialog cannot make the lock usable and says why.
  boxen.answer(platform::MsgResult::OK);
  frmloesch_semaphore::zeigen().cmddatenbank->click();
  ASSERT_EQ(boxen.requests().size(), 3u);
  EXPECT_EQ(boxen.requests()[2].text.toStdString(),
            QString::fromUtf8(fall.entsperren).arg(sem).toStdString());
  EXPECT_EQ(boxen.requests()[2].icon, platform::MsgIcon::Critical);
  EXPECT_EQ(QFileInfo(sem).isDir(), fall.art == Fall::Ordner);
  EXPECT_EQ(QFileInfo(sem).isFile(), fall.sem_da);
}

INSTANTIATE_TEST_SUITE_P(
    Sperre, Sperrdatei,
    ::testing::Values(
        Fall{"SemIstOrdner", Fall::Ordner, false, "sie ist ein Ordner",
             "Die Sperrdatei %1 kann nicht geöffnet werden (sie ist ein Ordner). Die Datenbank "
             "kann nicht entsperrt werden!"},
        Fall{"SchreibgeschuetztOhneSem", Fall::Schreibgeschuetzt, false,
             "das Laufwerk ist schreibgeschützt",
             "Die Sperrdatei %1 kann nicht geöffnet werden (das Laufwerk ist schreibgeschützt). "
             "Die Datenbank kann nicht entsperrt werden!"},
        Fall{"SchreibgeschuetztMitSem", Fall::Schreibgeschuetzt, true,
             "das Laufwerk ist schreibgeschützt",
             "Die Sperrdatei %1 konnte nicht gelöscht werden (das Laufwerk ist "
             "schreibgeschützt)!"},
        Fall{"KeinRecht", Fall::KeinRecht, true, "keine Berechtigung",
             "Die Sperrdatei %1 konnte nicht gelöscht werden (keine Berechtigung)!"}),
    [](const ::testing::TestParamInfo<Fall>& i) { return std::string(i.param.name); });

// The data folder on a read-only bind mount (as a share mounted read-only): the start-up,
// "Speichern" and the "Beenden" question name the lock file and the read-only drive, never
// another copy; nothing is written.
class SchreibgeschuetzterOrdner : public StartHarness {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartHarness::SetUp());
    boxen.allowAny();
    Satz s = satz("1", "Albers", "Anna");
    s.befund = befund({});
    schreibeTabellen(programmordner() + "/", {s}, {s}, {s});  // templates
    schreibeTabellen(datenordner(), {s}, {s}, {s});
    ASSERT_TRUE(QFile(datenordner() + "sem.fct").open(QIODevice::WriteOnly));
    ordner = QFile::encodeName(datenordner());
    if (::mount(ordner.constData(), ordner.constData(), nullptr, MS_BIND, nullptr) != 0)
      GTEST_SKIP() << "no bind mount: " << std::strerror(errno);
    gemountet = true;
    if (::mount(nullptr, ordner.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                nullptr) != 0)
      GTEST_SKIP() << "no read-only remount: " << std::strerror(errno);
  }
  void TearDown() override {
    StartHarness::TearDown();
    if (gemountet) ::umount2(ordner.constData(), MNT_DETACH);
  }
  QByteArray ordner;
  bool gemountet = false;
};

TEST_F(SchreibgeschuetzterOrdner, SpeichernNamesTheReadOnlyDriveNotAnotherCopy) {
  const QString grund = "Die Sperrdatei " + datenordner() +
                        "sem.fct kann nicht geöffnet werden (das Laufwerk ist schreibgeschützt). "
                        "Speichern neuer Werte ist nicht möglich.";
  const QByteArray tabellen = bytes("person.fct") + bytes("cmddat1.fct") + bytes("cmddat2.fct");
  ASSERT_TRUE(Main(0));
  ASSERT_EQ(boxen.requests().size(), 1u);
  EXPECT_EQ(boxen.requests()[0].text.toStdString(), grund.toStdString());

  frmHaupt& f = *fhauptform;
  fokus(f.txt_ort);
  f.txt_ort->selectAll();
  for (QChar c : QString("Kiel")) taste(0, Qt::NoModifier, QString(c));
  f.mnuspeichern->trigger();
  ASSERT_EQ(boxen.requests().size(), 2u);
  EXPECT_EQ(boxen.requests()[1].text.toStdString(), grund.toStdString());
  boxen.answer(platform::MsgResult::Cancel);
  f.mnuFileExit->trigger();
  ASSERT_EQ(boxen.requests().size(), 3u);
  EXPECT_EQ(boxen.requests()[2].text.toStdString(),
            ("Die Daten sind nicht gesichert.\r" + grund + "\rWirklich das Programm beenden?")
                .toStdString());
  for (const platform::MsgRequest& r : boxen.requests())
    EXPECT_FALSE(r.text.contains("weitere Instanz")) << r.text.toStdString();
  EXPECT_EQ(bytes("person.fct") + bytes("cmddat1.fct") + bytes("cmddat2.fct"), tabellen);
  EXPECT_EQ(dialoge.titles.size(), 0) << "no error dialog";
}

}  // namespace
