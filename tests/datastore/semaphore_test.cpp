/*
 * Tests the lock that lets only one program copy at a time write the data folder: an
 * open-file-description lock on sem.fct in dbpfad. FremdeSperre plays a second copy inside this
 * process, because such locks conflict between separate opens even in one process. The Python
 * helper plays a copy in another process. Each test starts with dbpfad set to a fresh temporary
 * folder and the lock wired up. TearDown kills the helpers, releases the lock, and resets the
 * hooks and globals so that no state carries into the next test.
 */
#include "datastore/semaphore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "datastore/DB_Interface.h"
#include "datastore/dbpfad.h"
#include "fixtures/platform_doubles.h"
#include "fixtures/table_builder.h"
#include "platform/app.h"
#include "platform/dialog_runner.h"
#include "support/ShowErrMsg.h"

namespace {

// The helper prints one line: "gesperrt" when it got the lock, and "belegt" when another holder
// had it.
const char* const kHalter = TRELVANO_SOURCE_DIR "/tests/fixtures/lock_holder.py";

// Another copy's view of the lock: a description of its own, opened and locked the same way.
class FremdeSperre {
 public:
  explicit FremdeSperre(const QString& datei) {
    // O_CREAT lets this side make the file when the program has not yet probed. O_CLOEXEC keeps
    // the descriptor out of child processes.
    fd_ = ::open(QFile::encodeName(datei).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // Zero-initialised: l_start and l_len of 0 lock the whole file to any length, and OFD locks
    // require l_pid to be 0.
    struct flock f {};
    f.l_type = F_WRLCK;
    f.l_whence = SEEK_SET;
    // F_OFD_SETLK does not wait. On conflict the descriptor is closed at once, so haelt() reports
    // false. If open itself failed, fd_ is already -1.
    if (fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &f) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  // Closing the only descriptor of this open file description drops its lock.
  ~FremdeSperre() { freigeben(); }
  bool haelt() const { return fd_ >= 0; }
  // A second call finds fd_ at -1 and does nothing.
  void freigeben() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

class SperreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ordner.isValid());
    platform::setProgramFolder(ordner.path());
    // No trailing slash here; the first probe appends it, as the first test checks.
    dbpfad = ordner.path();  // semaphore_belegt completes it
    verdrahte_sperre();
  }
  void TearDown() override {
    for (QProcess* p : prozesse) {
      p->kill();
      // Waiting for the exit lets the kernel drop the helper's lock before the next test probes.
      p->waitForFinished(5000);
      delete p;
    }
    loesche_semaphore();
    fremde_sperre_gesehen = false;
    setze_sperre_freigeben_hook({});
    dbpfad.clear();
    platform::setProgramFolder(QString());
    EXPECT_EQ(dialoge.unexpected, 0) << "unexpected error dialog";
  }

  QString sem() const { return ordner.path() + QStringLiteral("/sem.fct"); }

  // Starts the helper that holds the lock as another copy would; returns its first line.
  QByteArray starte_halter(QProcess*& p) {
    // The process is recorded before it starts, so TearDown kills and deletes it even when an
    // assertion aborts the test.
    p = new QProcess;
    prozesse.push_back(p);
    p->start(QStringLiteral("/usr/bin/python3"), {QString::fromUtf8(kHalter), sem()});
    if (!p->waitForStarted(10000)) return "nicht gestartet";
    while (!p->canReadLine() && p->state() == QProcess::Running) p->waitForReadyRead(10000);
    return p->readLine().trimmed();
  }

  QTemporaryDir ordner;
  platform::ScriptedDialogRunner dialoge;
  std::vector<QProcess*> prozesse;
};

TEST_F(SperreTest, ZweiHalterImSelbenProzess) {
  // Under umask 077 a plain 0666 create would become 0600. The mode check below expects the full
  // 0666.
  const mode_t alt = ::umask(077);
  // With nobody holding the lock, the probe reports it free and leaves behind an empty lock file.
  EXPECT_FALSE(semaphore_belegt());
  ::umask(alt);
  EXPECT_EQ(dbpfad, ordner.path() + "/");
  ASSERT_TRUE(QFileInfo::exists(sem()));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(sem()).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u) << "umask must not narrow the lock file";
  EXPECT_EQ(st.st_size, 0);

  EXPECT_TRUE(setze_semaphore());
  EXPECT_TRUE(semaphore_gesetzt);
  EXPECT_TRUE(semaphore_belegt()) << "the holder's own probe says held";
  EXPECT_TRUE(setze_semaphore()) << "taking it again keeps it";
  // The temporary is destroyed at the end of the statement, so a failed attempt leaves nothing
  // open.
  EXPECT_FALSE(FremdeSperre(sem()).haelt());

  EXPECT_TRUE(loesche_semaphore());
  EXPECT_FALSE(semaphore_gesetzt);
  EXPECT_TRUE(QFileInfo::exists(sem())) << "releasing never deletes the file";

  // Now the other copy holds it: nothing here can take it, and nothing is reported.
  FremdeSperre andere(sem());
  ASSERT_TRUE(andere.haelt());
  EXPECT_TRUE(semaphore_belegt());
  EXPECT_FALSE(setze_semaphore());
  EXPECT_FALSE(darf_schreiben_sperre());
  // Releasing a lock held elsewhere returns false and does not touch that lock.
  EXPECT_FALSE(loesche_semaphore()) << "another copy holds it";
  EXPECT_FALSE(semaphore_gesetzt);

  // Free again: the next write takes it and this copy is the writer from then on.
  andere.freigeben();
  // Once the other copy has let go, the write check takes the lock itself.
  EXPECT_TRUE(darf_schreiben_sperre());
  EXPECT_TRUE(semaphore_gesetzt);
  EXPECT_FALSE(FremdeSperre(sem()).haelt());
}

// With nothing held, releasing still succeeds and changes nothing.
TEST_F(SperreTest, FreigebenOhneHalterAendertNichts) {
  EXPECT_TRUE(loesche_semaphore());
  EXPECT_FALSE(semaphore_gesetzt);
  // A deleted lock file means nothing: the next probe makes it again.
  ASSERT_FALSE(semaphore_belegt());
  ASSERT_TRUE(QFile::remove(sem()));
  EXPECT_FALSE(semaphore_belegt());
  EXPECT_TRUE(QFileInfo::exists(sem()));
}

// A folder that does not exist counts as held, so every write is refused and no file is created.
TEST_F(SperreTest, FehlenderOrdnerGiltAlsBelegt) {
  dbpfad = ordner.path() + "/fehlt/";
  EXPECT_TRUE(semaphore_belegt());
  EXPECT_FALSE(setze_semaphore());
  EXPECT_FALSE(darf_schreiben_sperre());
  EXPECT_FALSE(semaphore_gesetzt);
}

TEST_F(SperreTest, AndererProzessHaeltSperreBisZumKill) {
  QProcess* halter = nullptr;
  ASSERT_EQ(starte_halter(halter), "gesperrt");
  EXPECT_TRUE(semaphore_belegt());
  EXPECT_FALSE(setze_semaphore());
  EXPECT_FALSE(darf_schreiben_sperre());
  EXPECT_FALSE(semaphore_gesetzt);

  ::kill(pid_t(halter->processId()), SIGKILL);
  ASSERT_TRUE(halter->waitForFinished(10000));
  EXPECT_TRUE(darf_schreiben_sperre()) << "the kernel dropped the dead holder's lock";
  EXPECT_TRUE(semaphore_gesetzt);

  QProcess* zweiter = nullptr;
  // Now this copy holds the lock, so a second helper is refused.
  EXPECT_EQ(starte_halter(zweiter), "belegt");
}

// Checks the database facade: while another process holds the lock, both a field write and a
// whole-record write leave the file unchanged, and no lock is taken.
TEST_F(SperreTest, FassadeSchreibtNichtWaehrendAndererProzessHaelt) {
  const QString person = ordner.path() + "/person.fct";
  TableBuilder t;
  t.field("DATNUMMER", 10).field("NACHNAME", 40).record({"1", "Alt"});
  ASSERT_TRUE(t.write(person));
  auto inhalt = [&] {
    QFile f(person);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  const QByteArray vorher = inhalt();

  setze_datenbank_zurueck();
  setze_sperrtest();  // the real lock file
  DB_Interface& db = datenbank();
  db.oeffne_datenbank("PERSON", person);
  db.erster_satz("PERSON");

  QProcess* halter = nullptr;
  ASSERT_EQ(starte_halter(halter), "gesperrt");
  db.schreibe_datum("PERSON", "NACHNAME", "Neu");
  EXPECT_EQ(db.hole_datum("PERSON", "NACHNAME"), "Alt") << "field write dropped";
  db.setze_buffer("PERSON",
                  t.bytes().mid(t.recordOffset(1), t.recordLength()).replace("Alt", "Neu"));
  db.schreibe_gesamt("PERSON");
  db.update_db("PERSON");
  EXPECT_EQ(inhalt(), vorher) << "record write dropped";
  EXPECT_FALSE(semaphore_gesetzt);

  ::kill(pid_t(halter->processId()), SIGKILL);
  ASSERT_TRUE(halter->waitForFinished(10000));
  db.erster_satz("PERSON");
  db.schreibe_datum("PERSON", "NACHNAME", "Neu");
  db.schreibe_gesamt("PERSON");
  EXPECT_TRUE(semaphore_gesetzt) << "the first write took the lock";
  EXPECT_TRUE(inhalt().contains("Neu"));
  // Resets the global database so the open PERSON table does not reach the next test.
  setze_datenbank_zurueck();
}

TEST_F(SperreTest, KindErbtSperreNicht) {
  ASSERT_TRUE(setze_semaphore());
  // A child that lives on after this copy lets go: it must not keep the lock, nor the file open.
  QProcess kind;
  // The child lists its own open descriptors through /proc/self/fd and prints "geerbt" if any of
  // them points at sem.fct.
  kind.start(
      QStringLiteral("/usr/bin/python3"),
      {QStringLiteral("-c"), QStringLiteral("import os,time\n"
                                            "def ziel(f):\n"
                                            "  try: return os.readlink('/proc/self/fd/'+f)\n"
                                            "  except OSError: return ''\n"
                                            "offen=[ziel(f) for f in os.listdir('/proc/self/fd')]\n"
                                            "geerbt=any(p.endswith('/sem.fct') for p in offen)\n"
                                            "print('geerbt' if geerbt else 'frei', flush=True)\n"
                                            "time.sleep(30)\n")});
  ASSERT_TRUE(kind.waitForStarted(10000));
  while (!kind.canReadLine() && kind.state() == QProcess::Running) kind.waitForReadyRead(10000);
  EXPECT_EQ(kind.readLine().trimmed(), "frei");

  EXPECT_TRUE(loesche_semaphore());
  // An inherited descriptor would share the lock's open file description and keep the lock alive
  // after this copy releases it.
  EXPECT_FALSE(semaphore_belegt()) << "the running child holds the lock";
  kind.kill();
  kind.waitForFinished(5000);
}

// Free while the report is shown; held again by this copy once it is closed.
TEST_F(SperreTest, FehlerberichtGibtSperreNurWaehrendDerMeldungFrei) {
  // The callback runs while the error dialog is up and closes it with hide().
  ASSERT_TRUE(setze_semaphore());
  dialoge.then([this](QDialog& d) {
    EXPECT_FALSE(semaphore_gesetzt);
    EXPECT_EQ(semaphore_dateinummer, -1);
    // This temporary takes the lock and frees it again at once, so this copy can take it back when
    // the dialog closes.
    EXPECT_TRUE(FremdeSperre(sem()).haelt());
    d.hide();
  });
  melde_fehler(platform::RuntimeError(5), QStringLiteral("Module1: Sub test"));
  EXPECT_EQ(dialoge.titles.size(), 1);
  EXPECT_TRUE(semaphore_gesetzt);
  EXPECT_FALSE(FremdeSperre(sem()).haelt());
  EXPECT_TRUE(QFileInfo::exists(sem()));
}

}  // namespace
