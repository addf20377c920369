// Placeholder until the private-profile functions land: every lookup gives the default.
#include "platform/profile.h"

namespace platform {
int getPrivateProfileString(const QString&, const QString&, const QString& def, QString& out,
                            int size, const QString&) {
  out = def.left(qMax(0, size - 1));
  return int(out.size());
}
bool writePrivateProfileString(const QString&, const QString&, const QString&, const QString&) {
  return false;
}
}  // namespace platform
