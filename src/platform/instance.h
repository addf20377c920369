#pragma once
#include <QString>
#include <functional>

// The previous-instance test: whether another copy of this program already runs for this
// user on this machine.
//
// A copy that finds none becomes the running copy: it holds an open-file-description lock on
// "trelvano-<uid>.instance" in the instance folder until it ends. The kernel drops the lock
// with the process, so a crashed copy never blocks the next start.
namespace platform {

// The instance folder, this user's alone: $XDG_RUNTIME_DIR when only this user can enter it,
// else "trelvano-<uid>" in the temporary folder, created for this user alone (mode 0700), or
// the first of "trelvano-<uid>-1" to "-9" that is, where another user took the names before,
// or, when another user took them all, ".trelvano-<host name>" in this user's home. Checked on
// the opened folder (owner, mode, no symbolic link); a folder of this user at one of these
// names that others may enter is set back to mode 0700. Empty when there is none.
QString instanceFolder();
// Why there is no instance folder (for a message, naming what is wrong with the home folder's
// place); empty when there is one.
QString instanceFolderProblem();

// True when another copy holds the instance lock. A file that cannot be created or locked
// for another reason counts as no other copy: the test must never keep the program from
// starting.
bool previousInstance();

// Tests: stands in for the real probe; an empty function restores it.
void setPreviousInstanceProbe(std::function<bool()> probe);

// The real probe on a given lock file, which must lie in a folder of this user alone; it is
// created exclusively, and an existing one is used only as an ordinary file of this user.
// The lock, once taken, stays with this process until releaseInstanceLock(); asking again
// while it is held answers false.
bool probeInstanceLock(const QString& path);
void releaseInstanceLock();

// "<instance folder>/trelvano-<uid>.instance"; empty without an instance folder.
QString instanceLockPath();

// Hand-overs from later starts to the running copy, over a local socket beside the instance
// lock ("trelvano-<uid>.socket"); both ends check that the other runs as this user. A later
// start names its program folder and a line of text; a running copy of the same program
// folder says it is ready, and acts on the text only once the later start, still waiting,
// confirms. Empty without an instance folder. A path longer than a socket name may be (107
// bytes) is reached through the opened folder's name in /proc/self/fd.
QString instanceSocketPath();

// The running copy: from now on every text a later start hands over reaches empfang on the
// UI thread, after its receipt is confirmed. Only the copy that holds the instance lock
// listens (it alone may replace a socket a crashed copy left); false otherwise.
bool listenForHandovers(std::function<void(const QString&)> empfang);
void stopListeningForHandovers();
bool listensForHandovers();

enum class HandoverAnswer {
  NoAnswer,           // nothing taken: no answer in time, or none of ours
  Taken,              // the running copy takes the text
  OtherInstallation,  // the running copy belongs to another program folder, and took nothing
};
struct HandoverResult {
  HandoverAnswer answer = HandoverAnswer::NoAnswer;
  QString otherFolder;  // the running copy's program folder, for OtherInstallation
};

// A later start: hands text to the running copy of its own program folder. Tries for up to
// wartezeit_ms, since the running copy may be just about to listen. Unless the answer is
// Taken, the running copy does not act on the text, also when it goes on later.
HandoverResult handOverToRunningInstance(const QString& text, int wartezeit_ms = 5000);

}  // namespace platform
