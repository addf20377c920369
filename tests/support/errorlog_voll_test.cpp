#include <sys/mount.h>

#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "support_fixture.h"

namespace {

// The program folder on a small tmpfs that the test fills up. Mounting needs root; without it
// the test is skipped.
class VollePlatteTest : public SupportTest {
 protected:
  void SetUp() override {
    SupportTest::SetUp();
    platte = ordner.path() + QStringLiteral("/platte");
    ASSERT_TRUE(QDir().mkpath(platte));
    if (::mount("tmpfs", QFile::encodeName(platte).constData(), "tmpfs", 0, "size=64k") != 0)
      GTEST_SKIP() << "no tmpfs mount: " << std::strerror(errno);
    gemountet = true;
    platform::setProgramFolder(platte);
  }
  void TearDown() override {
    if (gemountet) ::umount2(QFile::encodeName(platte).constData(), MNT_DETACH);
    SupportTest::TearDown();
  }

  // Writes a filler file until the file system refuses more.
  void fuelle() {
    QFile f(platte + QStringLiteral("/fueller"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(512, 'x');
    while (f.write(block) == block.size()) {
    }
  }
  QString log() const { return platte + QStringLiteral("/Errorlog.txt"); }

  QString platte;
  bool gemountet = false;
};

// A header that cannot be written leaves no log behind, so the first error after space is
// freed again creates the log with its header.
TEST_F(VollePlatteTest, KopfNichtGeschriebenLaesstKeinProtokollZurueck) {
  fuelle();
  testing::internal::CaptureStderr();
  for (int i = 0; i < 2; ++i) {
    bestaetige();
    melde(5, QStringLiteral("Invalid procedure call or argument"));
    EXPECT_FALSE(QFileInfo::exists(log())) << "after error " << i + 1;
  }
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(details.size(), 2);
  EXPECT_TRUE(details[0].contains(QStringLiteral("Das Fehlerprotokoll konnte nicht geschrieben")));

  ASSERT_TRUE(QFile::remove(platte + QStringLiteral("/fueller")));
  bestaetige();
  melde(55, QStringLiteral("File already open"));
  QFile f(log());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray inhalt = f.readAll();
  EXPECT_TRUE(inhalt.startsWith(
      "===================== General Information =====================\r\nAppName: "))
      << inhalt.constData();
  EXPECT_TRUE(inhalt.contains("\r\n\r\nError 55: File already open\r\n"));
  EXPECT_FALSE(inhalt.contains("Error 5:"));
  EXPECT_EQ(dialoge.unexpected + dialoge.leftOpen, 0);
}

}  // namespace
