#include "platform/drives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <algorithm>

namespace platform {

namespace {

DriveList* installed = nullptr;

bool isOneOf(const QByteArray& type, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (type == n) return true;
  return false;
}

// Whether the kernel marks the block device behind a mount as removable (USB sticks, card
// readers). A partition's flag sits on its parent disk.
bool removableDevice(const QByteArray& device) {
  if (!device.startsWith("/dev/")) return false;
  const QString name = QString::fromLocal8Bit(device.mid(5));
  if (name.contains(QLatin1Char('/'))) return false;
  const QString block = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
  if (block.isEmpty()) return false;
  for (const QString& candidate : {block + QStringLiteral("/removable"),
                                   QFileInfo(block).path() + QStringLiteral("/removable")}) {
    QFile f(candidate);
    if (f.open(QIODevice::ReadOnly)) return f.read(1) == "1";
  }
  return false;
}

DriveType classify(const QStorageInfo& volume) {
  const QByteArray type = volume.fileSystemType();
  const QByteArray device = volume.device();
  if (isOneOf(type, {"iso9660", "udf"}) || device.startsWith("/dev/sr")) return DriveType::CdRom;
  if (isOneOf(type, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "afs", "ceph", "glusterfs",
                     "fuse.sshfs", "davfs", "fuse.davfs2"}))
    return DriveType::Network;
  if (isOneOf(type, {"tmpfs", "ramfs"})) return DriveType::RamDisk;
  // Kernel interfaces and package images hold no data of users.
  if (isOneOf(type, {"proc",       "sysfs",    "devtmpfs",  "devpts", "cgroup",      "cgroup2",
                     "securityfs", "debugfs",  "tracefs",   "pstore", "bpf",         "mqueue",
                     "hugetlbfs",  "fusectl",  "configfs",  "autofs", "binfmt_misc", "efivarfs",
                     "nsfs",       "squashfs", "rpc_pipefs"}))
    return DriveType::Unknown;
  if (removableDevice(device)) return DriveType::Removable;
  return DriveType::Fixed;
}

QList<Drive> mountedDrives() {
  QList<Drive> list;
  QSet<QString> seen;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    QString root = volume.rootPath();
    if (root.isEmpty() || seen.contains(root)) continue;
    // Single files bind-mounted into containers are no drives.
    if (!QFileInfo(root).isDir()) continue;
    seen.insert(root);
    if (root.size() > 1 && root.endsWith(QLatin1Char('/'))) root.chop(1);
    list.push_back({root, classify(volume), volume.isValid() && volume.isReady()});
  }
  // The root first, then by mount point, as drive letters come in order.
  std::stable_sort(list.begin(), list.end(), [](const Drive& a, const Drive& b) {
    if ((a.path == QLatin1String("/")) != (b.path == QLatin1String("/")))
      return a.path == QLatin1String("/");
    return a.path < b.path;
  });
  return list;
}

}  // namespace

void setDriveList(DriveList* list) { installed = list; }

QList<Drive> drives() { return installed ? installed->drives() : mountedDrives(); }

Drive driveOf(const QString& folder) {
  Drive best;
  qsizetype bestLength = -1;
  for (const Drive& d : drives()) {
    const QString root = d.path.endsWith(QLatin1Char('/')) ? d.path : d.path + QLatin1Char('/');
    const bool inside = folder == d.path || folder.startsWith(root);
    if (inside && root.size() > bestLength) {
      best = d;
      bestLength = root.size();
    }
  }
  return best;
}

}  // namespace platform
