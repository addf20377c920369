/*
 * Tests drivesFromMountTable, which turns mount-table text into a list of drives, each with a
 * path, a type and a ready flag. The caller supplies a predicate that is asked about devices, and
 * the two devices it answers true for are the ones expected as Removable. Every mount point sits
 * under a temporary root, so the test depends on no real mounts.
 */
#include "platform/drives.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using platform::Drive;
using platform::DriveType;

// The drives of a given mount table; its mount points are folders of a temporary root, so
// nothing but those folders is looked at.
TEST(DrivesTest, ClassifiesTheMountsOfAMountTable) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const QString R = tmp.path();
  for (const char* o : {"cdrom", "dvd", "nfs", "mit Leer", "ram", "stick", "home", "proc", "usb"})
    ASSERT_TRUE(QDir().mkpath(R + "/" + o));
  QFile datei(R + "/datei");
  ASSERT_TRUE(datei.open(QIODevice::WriteOnly));
  datei.close();

  const QByteArray r = QFile::encodeName(R);
  // The table mixes edge cases: \040 is the mount-table escape for a space, /datei is a file and
  // /fehlt does not exist so neither shows up, "kaputt" is a line with a single field, and /usb is
  // mounted twice, once with a trailing slash.
  const QByteArray tabelle =
      "/dev/sda2 " + r + "/home ext4 rw,relatime 0 0\n"
      "/dev/sda1 / ext4 rw,relatime 0 0\n"
      "/dev/sr0 " + r + "/cdrom iso9660 ro 0 0\n"
      "/dev/sdc " + r + "/dvd udf ro 0 0\n"
      "server:/export " + r + "/nfs nfs4 rw 0 0\n"
      "//server/praxis " + r + "/mit\\040Leer cifs rw 0 0\n"
      "tmpfs " + r + "/ram tmpfs rw 0 0\n"
      "/dev/sdb1 " + r + "/stick vfat rw 0 0\n"
      "proc " + r + "/proc proc rw 0 0\n"
      "/dev/sda3 " + r + "/datei ext4 rw 0 0\n"
      "/dev/sda4 " + r + "/fehlt ext4 rw 0 0\n"
      "tmpfs " + r + "/usb tmpfs rw 0 0\n"
      "/dev/sdd1 " + r + "/usb/ vfat rw 0 0\n"
      "kaputt\n";
  QList<QByteArray> gefragt;
  const QList<Drive> liste = platform::drivesFromMountTable(tabelle, [&](const QByteArray& d) {
    gefragt << d;
    return d == "/dev/sdb1" || d == "/dev/sdd1";
  });

  struct Erwartet {
    QString pfad;
    DriveType typ;
  };
  // The expected order is by path, not table order: "/" first, then the folders alphabetically.
  // /usb appears once, and its type comes from the vfat mount listed after the tmpfs one.
  const std::vector<Erwartet> erwartet = {
      {"/", DriveType::Fixed},           {R + "/cdrom", DriveType::CdRom},
      {R + "/dvd", DriveType::CdRom},    {R + "/home", DriveType::Fixed},
      {R + "/mit Leer", DriveType::Network}, {R + "/nfs", DriveType::Network},
      {R + "/proc", DriveType::Unknown}, {R + "/ram", DriveType::RamDisk},
      {R + "/stick", DriveType::Removable}, {R + "/usb", DriveType::Removable},
  };
  ASSERT_EQ(liste.size(), qsizetype(erwartet.size()));
  for (size_t i = 0; i < erwartet.size(); ++i) {
    SCOPED_TRACE(erwartet[i].pfad.toStdString());
    EXPECT_EQ(liste[qsizetype(i)].path, erwartet[i].pfad);
    EXPECT_EQ(liste[qsizetype(i)].type, erwartet[i].typ);
    EXPECT_TRUE(liste[qsizetype(i)].ready);
  }
  // Only block devices of local file systems are asked about.
  EXPECT_FALSE(gefragt.contains("server:/export"));
  EXPECT_FALSE(gefragt.contains("tmpfs"));
  EXPECT_TRUE(gefragt.contains("/dev/sdb1"));
}

}  // namespace
