#include "platform/process.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/runtime_error.h"

namespace platform {
namespace {

// In the child between fork and exec only async-signal-safe calls are allowed.
void closeRange(int from, int to, int fallbackLimit) {
  if (from > to) return;
  if (::close_range(unsigned(from), unsigned(to), 0) == 0) return;
  for (int fd = from; fd <= to && fd < fallbackLimit; ++fd) ::close(fd);
}

void writeErrno(int fd, int err) {
  ssize_t n;
  do n = ::write(fd, &err, sizeof err);
  while (n < 0 && errno == EINTR);
}

class SystemLauncher : public ProcessLauncher {
 public:
  // The window style cannot be requested from an arbitrary program on X11 or Wayland; the
  // desktop places the new window.
  void start(const QString& program, WindowStyle) override {
    if (program.isEmpty()) throw RuntimeError(53);
    QByteArray path = QFile::encodeName(program);
    char* argv[] = {path.data(), nullptr};

    struct rlimit rl {};
    int fdLimit = (::getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY &&
                   rl.rlim_cur < 65536)
                      ? int(rl.rlim_cur)
                      : 65536;

    // The error pipe tells a failed exec from a started program: it closes on a successful
    // exec and carries errno otherwise.
    int pipefd[2];
    if (::pipe2(pipefd, O_CLOEXEC) != 0) throw RuntimeError::fromErrno(errno, program);

    pid_t child = ::fork();
    if (child < 0) {
      int err = errno;
      ::close(pipefd[0]);
      ::close(pipefd[1]);
      throw RuntimeError::fromErrno(err, program);
    }
    if (child == 0) {
      // Fork twice so the program is no child of ours: nobody has to wait for it.
      pid_t grandchild = ::fork();
      if (grandchild < 0) {
        writeErrno(pipefd[1], errno);
        ::_exit(127);
      }
      if (grandchild > 0) ::_exit(0);
      ::setsid();
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      int wfd = pipefd[1];
      closeRange(3, wfd - 1, fdLimit);
      closeRange(wfd + 1, INT32_MAX, fdLimit);
      ::execv(argv[0], argv);
      writeErrno(wfd, errno);
      ::_exit(127);
    }

    ::close(pipefd[1]);
    int err = 0;
    ssize_t n;
    do n = ::read(pipefd[0], &err, sizeof err);
    while (n < 0 && errno == EINTR);
    ::close(pipefd[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (n == ssize_t(sizeof err)) throw RuntimeError::fromErrno(err, program);
  }
};

SystemLauncher systemLauncher;
ProcessLauncher* current = &systemLauncher;
}  // namespace

void setProcessLauncher(ProcessLauncher* launcher) {
  current = launcher ? launcher : &systemLauncher;
}

void startProgram(const QString& program, WindowStyle style) { current->start(program, style); }

}  // namespace platform
