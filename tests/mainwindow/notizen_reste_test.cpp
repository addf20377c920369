// What a notes save killed before its rename left beside the notes file goes at the next
// save of that file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTabBar>
#include <QTabWidget>

#include "app/programmstart.h"
#include "fixtures/dateien.h"
#include "fixtures/start_harness.h"
#include "findings/patientendaten.h"
#include "mainwindow/form/frmHaupt.h"

namespace {

// A notes save killed between writing its hidden temporary file and the rename left that file
// beside the notes; the next save of those notes removes it. The file of a save that is under
// way (its writer holds the file's lock) and the leftovers of other notes files stay.
class NotizenReste : public StartHarness {};

TEST_F(NotizenReste, TheNextSaveOfTheNotesRemovesWhatAKilledSaveLeft) {
  ASSERT_TRUE(QDir().mkpath(datenordner()));
  Satz a = satz("1", "Albers", "Anna");
  a.befund = befund({});
  schreibeTabellen(datenordner(), {a}, {a}, {a});
  const QString albers = notizdateiname("Albers", "05", "03", "1960", "01", "02", "2010");
  const QString berger = notizdateiname("Berger", "05", "03", "1960", "01", "02", "2010");
  const QString tot = "." + albers + ".k1lled.tmp", laufend = "." + albers + ".l4uft.tmp",
                fremd = "." + berger + ".k1lled.tmp";
  for (const QString& name : {tot, laufend, fremd})
    ASSERT_TRUE(schreibe_dateiinhalt(datenordner() + name, "{\\rtf1 Notiz}"));
  const int fd =
      ::open(QFile::encodeName(datenordner() + laufend).constData(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct flock l {};
  l.l_type = F_WRLCK;
  l.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &l), 0);

  ASSERT_TRUE(Main(0));
  frmHaupt& f = *fhauptform;
  EXPECT_TRUE(QFile::exists(datenordner() + tot)) << "only a save removes it";
  fokus(f.mstmenu->tabBar());
  f.mstmenu->setCurrentIndex(2);
  warte();
  for (QChar c : QStringLiteral("Neu")) taste(0, Qt::NoModifier, QString(c));
  klick(f.mstmenu->tabBar(), f.mstmenu->tabBar()->tabRect(1).center());
  warte();
  ::close(fd);

  EXPECT_TRUE(dateiinhalt(datenordner() + albers).contains("Neu"));
  EXPECT_FALSE(QFile::exists(datenordner() + tot));
  EXPECT_TRUE(QFile::exists(datenordner() + laufend));
  EXPECT_TRUE(QFile::exists(datenordner() + fremd));
}

}  // namespace
