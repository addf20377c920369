/*
 * Holds the test hook in a function-local static, so it exists on first use; writeFault calls it
 * only when one is set.
 */
#include "platform/write_fault.h"

namespace platform {

namespace {

std::function<int(const QByteArray&)>& fault() {
  static std::function<int(const QByteArray&)> f;
  return f;
}

}  // namespace

void setWriteFault(std::function<int(const QByteArray& path)> fail) { fault() = std::move(fail); }

int writeFault(const QByteArray& path) { return fault() ? fault()(path) : 0; }

}  // namespace platform
