#include "platform/instance.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>

namespace platform {

namespace {

std::function<bool()>& probeHook() {
  static std::function<bool()> hook;
  return hook;
}

int heldFd = -1;

}  // namespace

QString instanceLockPath() {
  QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::tempPath();
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder + QStringLiteral("trelvano-%1.instance").arg(::getuid());
}

bool probeInstanceLock(const QString& path) {
  if (heldFd >= 0) return false;
  const QByteArray name = QFile::encodeName(path);
  // Owner only: in a shared temporary folder another user must not be able to take it.
  const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    const int err = errno;
    ::close(fd);
    return err == EAGAIN || err == EACCES;
  }
  heldFd = fd;
  return false;
}

void releaseInstanceLock() {
  if (heldFd >= 0) ::close(heldFd);
  heldFd = -1;
}

bool previousInstance() {
  if (probeHook()) return probeHook()();
  return probeInstanceLock(instanceLockPath());
}

void setPreviousInstanceProbe(std::function<bool()> probe) { probeHook() = std::move(probe); }

}  // namespace platform
