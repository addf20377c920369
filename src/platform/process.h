#pragma once
#include <QString>
#include <vector>

// Starts other programs by path: the program runs on its own and the caller does not wait
// for it.
namespace platform {

enum class WindowStyle { Normal, MinimizedWithFocus };

class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;
  // Starts program without waiting for it. Throws RuntimeError when it cannot be started
  // (53 when the file is missing, else the number for the system's error).
  virtual void start(const QString& program, WindowStyle style) = 0;
};

void setProcessLauncher(ProcessLauncher* launcher);  // nullptr: the system's launcher
void startProgram(const QString& program, WindowStyle style = WindowStyle::Normal);

}  // namespace platform
