/*
 * Builds the drive list from /proc/self/mounts unless a DriveList is installed. Each mount line is
 * unescaped, kept only when its mount point is a folder, classified by file system type and block
 * device, checked for readiness with statvfs, and sorted with the root first. The removable check
 * reads the kernel's sysfs flag and is passed in as a function, so a mount table can be parsed
 * without touching the machine. driveOf picks the drive whose root is the longest prefix of a
 * folder.
 */
#include "platform/drives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/statvfs.h>

#include <algorithm>

namespace platform {

namespace {

// Not owned; null means the real mount table is read.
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
  // Only plain names such as "/dev/sdb1" are looked up. "/dev/mapper/x" still has a slash after
  // the prefix and counts as not removable.
  if (name.contains(QLatin1Char('/'))) return false;
  const QString block = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
  // canonicalFilePath is empty when no sysfs entry exists for the name.
  if (block.isEmpty()) return false;
  // The device's own flag is tried first, then the one in its parent folder, which for a partition
  // is the whole disk. The first readable file decides.
  for (const QString& candidate : {block + QStringLiteral("/removable"),
                                   QFileInfo(block).path() + QStringLiteral("/removable")}) {
    QFile f(candidate);
    if (f.open(QIODevice::ReadOnly)) return f.read(1) == "1";
  }
  return false;
}

DriveType classify(const QByteArray& type, const QByteArray& device,
                   const std::function<bool(const QByteArray&)>& removable) {
  // Order matters. A CD type or a /dev/sr device wins before the network and RAM checks, and the
  // removable callback runs only for types that none of the lists claim.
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
  // A null callback means no drive is ever Removable.
  if (removable && removable(device)) return DriveType::Removable;
  return DriveType::Fixed;
}

// A field of the mount table: "\040" and the like stand for the byte of that octal value.
QByteArray unescape(const QByteArray& field) {
  QByteArray out;
  for (qsizetype i = 0; i < field.size(); ++i) {
    // Needs three characters after the backslash, all octal digits. Otherwise the backslash is
    // copied as it is.
    if (field[i] == '\\' && i + 3 < field.size()) {
      const QByteArray oct = field.mid(i + 1, 3);
      bool ok = true;
      for (char c : oct) ok = ok && c >= '0' && c <= '7';
      if (ok) {
        // Example: "/media/my\040stick" becomes "/media/my stick".
        out.append(char(oct.toInt(nullptr, 8)));
        i += 3;
        continue;
      }
    }
    out.append(field[i]);
  }
  return out;
}

QList<Drive> mountedDrives() {
  QFile mounts(QStringLiteral("/proc/self/mounts"));
  QByteArray table;
  if (mounts.open(QIODevice::ReadOnly)) table = mounts.readAll();
  QList<Drive> list = drivesFromMountTable(table, removableDevice);
  // An unreadable or empty table still yields a ready root, so drives() without an installed list
  // never returns empty.
  if (list.isEmpty()) list.push_back({QStringLiteral("/"), DriveType::Fixed, true});
  return list;
}

}  // namespace

QList<Drive> drivesFromMountTable(const QByteArray& table,
                                  const std::function<bool(const QByteArray&)>& removable) {
  QList<Drive> list;
  for (const QByteArray& line : table.split('\n')) {
    // simplified collapses runs of whitespace, so the fields split on single blanks. Lines with
    // fewer than three fields, such as the empty one after the last newline, are skipped.
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 3) continue;
    const QByteArray device = unescape(fields[0]), type = unescape(fields[2]);
    QString root = QFile::decodeName(unescape(fields[1]));
    if (root.isEmpty() || !root.startsWith(QLatin1Char('/'))) continue;
    // Keeps "/" but turns "/mnt/x/" into "/mnt/x", so the duplicate check and sorting compare the
    // same strings.
    if (root.size() > 1 && root.endsWith(QLatin1Char('/'))) root.chop(1);
    // Single files bind-mounted into containers are no drives.
    if (!QFileInfo(root).isDir()) continue;
    // A later mount on the same point hides the earlier one.
    list.removeIf([&](const Drive& d) { return d.path == root; });
    struct statvfs st {};
    // A drive is ready when statvfs succeeds on its mount point; the statistics themselves are not
    // used.
    const bool ready = ::statvfs(QFile::encodeName(root).constData(), &st) == 0;
    list.push_back({root, classify(type, device, removable), ready});
  }
  // The root first, then by mount point, as drive letters come in order.
  std::stable_sort(list.begin(), list.end(), [](const Drive& a, const Drive& b) {
    // Example: "/home", "/", "/boot" sorts to "/", "/boot", "/home".
    if ((a.path == QLatin1String("/")) != (b.path == QLatin1String("/")))
      return a.path == QLatin1String("/");
    return a.path < b.path;
  });
  return list;
}

void setDriveList(DriveList* list) { installed = list; }

// An installed list is returned in its own order; only the mount table is sorted here.
QList<Drive> drives() { return installed ? installed->drives() : mountedDrives(); }

Drive driveOf(const QString& folder) {
  Drive best;
  qsizetype bestLength = -1;
  for (const Drive& d : drives()) {
    // Matching against the root plus "/" keeps "/home" from claiming "/homework". For "/home/a"
    // with drives "/" and "/home", "/home/" is longer and wins. A folder under no root returns a
    // default Drive: empty path, Unknown, not ready.
    const QString root = d.path.endsWith(QLatin1Char('/')) ? d.path : d.path + QLatin1Char('/');
    const bool inside = folder == d.path || folder.startsWith(root);
    // Only a strictly longer root replaces the best one, so of equal roots the first listed is
    // kept.
    if (inside && root.size() > bestLength) {
      best = d;
      bestLength = root.size();
    }
  }
  return best;
}

}  // namespace platform
