/*
 * Routes file and folder opens through one stored hook: when it is set and returns a nonzero
 * errno, the open fails with that errno without calling the system.
 */
#include "platform/open_fault.h"

#include <fcntl.h>

#include <cerrno>

namespace platform {

namespace {

// Function-local static, so the hook exists on first use, whatever the order of static
// initialisation.
std::function<int(const QByteArray&, int)>& fault() {
  static std::function<int(const QByteArray&, int)> f;
  return f;
}

bool refused(const char* path, int flags) {
  if (!fault()) return false;
  const int error = fault()(QByteArray(path), flags);
  if (error == 0) return false;
  // Callers see this errno after the -1 or nullptr, as after a real refusal.
  errno = error;
  return true;
}

}  // namespace

void setOpenFault(std::function<int(const QByteArray& path, int flags)> fail) {
  fault() = std::move(fail);
}

int openFile(const char* path, int flags, mode_t mode) {
  if (refused(path, flags)) return -1;
  return ::open(path, flags, mode);
}

DIR* openDir(const char* path) {
  if (refused(path, O_RDONLY | O_DIRECTORY)) return nullptr;
  return ::opendir(path);
}

}  // namespace platform
