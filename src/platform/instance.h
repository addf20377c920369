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

// Hand-overs from later starts to the running copy, over a local socket beside the instance
// lock ("trelvano-<uid>.socket", this user only). A later start sends one line of text and
// the running copy confirms its receipt before it acts on it.
QString instanceSocketPath();

// The running copy: from now on every text a later start hands over reaches empfang on the
// UI thread, after its receipt is confirmed. Only the copy that holds the instance lock
// listens (it alone may replace a socket a crashed copy left); false otherwise.
bool listenForHandovers(std::function<void(const QString&)> empfang);
void stopListeningForHandovers();
bool listensForHandovers();

// A later start: hands text to the running copy. True once the running copy confirmed its
// receipt; tries for up to wartezeit_ms, since the running copy may be just about to listen.
bool handOverToRunningInstance(const QString& text, int wartezeit_ms = 5000);

}  // namespace platform
