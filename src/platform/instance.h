#pragma once
#include <QString>
#include <functional>

// The previous-instance test: whether another copy of this program already runs for this
// user on this machine.
//
// A copy that finds none becomes the running copy: it holds an open-file-description lock on
// "trelvano-<uid>.instance" in the user's runtime folder ($XDG_RUNTIME_DIR, else the temporary
// folder) until it ends. The kernel drops the lock with the process, so a crashed copy never
// blocks the next start.
namespace platform {

// True when another copy holds the instance lock. A file that cannot be created or locked
// for another reason counts as no other copy: the test must never keep the program from
// starting.
bool previousInstance();

// Tests: stands in for the real probe; an empty function restores it.
void setPreviousInstanceProbe(std::function<bool()> probe);

// The real probe on a given lock file. The lock, once taken, stays with this process until
// releaseInstanceLock(); asking again while it is held answers false.
bool probeInstanceLock(const QString& path);
void releaseInstanceLock();

// "<runtime folder>/trelvano-<uid>.instance".
QString instanceLockPath();

}  // namespace platform
