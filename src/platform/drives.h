#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

// The machine's drives, each with a root, a type and whether it is ready. On Linux a drive
// is a mounted file system; its root is the mount point (the root "/" itself, "/home",
// "/media/stick", ...).
namespace platform {

// Drive types by number.
enum class DriveType { Unknown = 0, Removable = 1, Fixed = 2, Network = 3, CdRom = 4, RamDisk = 5 };

struct Drive {
  QString path;  // the root without trailing "/" ("/" for the root itself)
  DriveType type = DriveType::Unknown;
  bool ready = false;
};

class DriveList {
 public:
  virtual ~DriveList() = default;
  virtual QList<Drive> drives() = 0;
};

void setDriveList(DriveList* list);  // nullptr: the mounted file systems
// The drives in the order of the list; the root file system comes first.
QList<Drive> drives();

// The drives of a mount table in the format of /proc/self/mounts (device, mount point, type,
// ...; blanks and the like in names as octal escapes), ordered as drives() orders them. A
// mount point that is no folder is left out; of several mounts on one point the last counts.
// removable says whether a block device is a removable disk (USB stick, card reader).
QList<Drive> drivesFromMountTable(const QByteArray& table,
                                  const std::function<bool(const QByteArray&)>& removable);

// The drive a folder lies on: the drive whose root is the longest leading part of it.
// Empty path when none is.
Drive driveOf(const QString& folder);

}  // namespace platform
