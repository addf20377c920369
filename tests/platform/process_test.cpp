/*
 * Tests platform::startProgram in three ways: a real launch of a small shell script that lists its
 * own open descriptors, launches that fail with a RuntimeError, and the recording double. The
 * first test writes the script with skript, starts it, and then polls with warte_auf_datei until
 * the script's listing is complete. The script writes to a .tmp file and renames it at the end, so
 * the reader never sees a half-written list. The double records only the calls made after it is
 * created.
 */
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

#include "fixtures/platform_doubles.h"
#include "platform/process.h"
#include "platform/runtime_error.h"

namespace {

// Puts text after a /bin/sh line, makes the file executable by its owner only, and returns its
// path; a failed open shows up as a test failure, but the path is still returned.
QString skript(const QTemporaryDir& tmp, const QString& name, const QByteArray& text) {
  QString pfad = tmp.path() + "/" + name;
  QFile f(pfad);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("#!/bin/sh\n" + text);
  f.close();
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return pfad;
}

// Polls every 20 ms for up to 10 s until the file can be read and ends with the script's closing
// "ende\n". On timeout it returns an empty array, which the caller reads as "the program did not
// run".
QByteArray warte_auf_datei(const QString& pfad) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 10000) {
    QFile f(pfad);
    if (f.open(QIODevice::ReadOnly)) {
      QByteArray inhalt = f.readAll();
      if (inhalt.endsWith("ende\n")) return inhalt;
    }
    QThread::msleep(20);
  }
  return QByteArray();
}

// The program runs on its own: start() returns at once, and it sees stdio but none of our
// other descriptors, not even one opened without close-on-exec.
TEST(ProcessLauncher, StartsWithoutWaitingAndWithoutOurDescriptors) {
  QTemporaryDir tmp;
  const QString aus = tmp.path() + "/fds.txt";
  const QByteArray a = aus.toUtf8();
  // The script sleeps for 1 s before it lists anything, so the timing check below can tell a start
  // that waits for the program from one that does not.
  const QString prog = skript(tmp, "prog.sh",
                              "sleep 1\nls -l /proc/$$/fd > '" + a + ".tmp'\necho ende >> '" +
                                  a + ".tmp'\nmv '" + a + ".tmp' '" + a + "'\n");
  const QString marke = tmp.path() + "/marke";
  // Opened without O_CLOEXEC, then duplicated to fd 57. Both descriptors would reach the child
  // unless the launcher closes them itself.
  int offen = ::open(QFile::encodeName(marke).constData(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(offen, 0);
  ASSERT_EQ(::dup2(offen, 57), 57);  // inheritable on purpose

  QElapsedTimer t;
  t.start();
  platform::startProgram(prog, platform::WindowStyle::MinimizedWithFocus);
  // The limit is under the script's 1 s sleep, so a launcher that waited for the program to finish
  // would fail here.
  EXPECT_LT(t.elapsed(), 800);
  ::close(offen);
  ::close(57);

  const QByteArray liste = warte_auf_datei(aus);
  ASSERT_FALSE(liste.isEmpty()) << "the program did not run";
  std::map<int, QByteArray> offen_im_kind;
  for (const QByteArray& zeile : liste.split('\n')) {
    // "lr-x------ 1 u g 64 Jan 1 00:00 11 -> /path"
    qsizetype pfeil = zeile.indexOf(" -> ");
    // Each ls -l line for a descriptor ends in "N -> target"; N is the last blank-separated field
    // before the arrow.
    if (pfeil >= 0) offen_im_kind[zeile.left(pfeil).split(' ').last().toInt()] = zeile.mid(pfeil + 4);
  }
  QByteArrayList stdio;
  // operator[] gives an empty target for any stdio descriptor that is not listed.
  for (int fd = 0; fd <= 2; ++fd) stdio << offen_im_kind[fd];
  for (const auto& [fd, ziel] : offen_im_kind) {
    if (fd <= 2) continue;
    // The shell's own descriptors (its script, saved copies of stdio) may be open, ours not.
    EXPECT_NE(fd, 57);
    // A pipe, socket or anonymous inode that is not one of stdio's targets would be a channel
    // inherited from this test process.
    const bool kanal = ziel.startsWith("pipe:") || ziel.startsWith("socket:") ||
                       ziel.startsWith("anon_inode:");
    EXPECT_FALSE(ziel.contains("marke") || (kanal && !stdio.contains(ziel)))
        << "inherited descriptor " << fd << " -> " << ziel.constData();
  }
  EXPECT_GE(offen_im_kind.size(), 3u);
}

// A missing program must throw error number 53; a file that is executable but not a program for
// this system must also throw.
TEST(ProcessLauncher, FailuresThrowTheRuntimeErrorNumber) {
  QTemporaryDir tmp;
  try {
    platform::startProgram(tmp.path() + "/divxcodecsetup.exe");
    ADD_FAILURE() << "a missing program started";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.number(), 53);
  }
  QFile f(tmp.path() + "/kein_programm.exe");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("MZ not for this system");
  f.close();
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_THROW(platform::startProgram(f.fileName()), platform::RuntimeError);
}

// A call made without a style is recorded as WindowStyle::Normal; once failWith is set, the next
// call throws, and it is still recorded.
TEST(ProcessLauncher, RecordingDoubleRecordsAndFailsOnRequest) {
  platform::RecordingProcessLauncher starter;
  platform::startProgram("/x/setup.exe", platform::WindowStyle::MinimizedWithFocus);
  starter.failWith = 53;
  EXPECT_THROW(platform::startProgram("/x/zwei.exe"), platform::RuntimeError);
  ASSERT_EQ(starter.starts.size(), 2u);
  EXPECT_EQ(starter.starts[0].program, QStringLiteral("/x/setup.exe"));
  EXPECT_EQ(starter.starts[1].style, platform::WindowStyle::Normal);
}

}  // namespace
