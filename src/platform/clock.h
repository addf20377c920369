#pragma once
#include <QDateTime>

namespace platform {

// The time source for dates shown, stored and logged, and for timed waits.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual QDateTime now() const = 0;
};

Clock& clock();
void setClock(Clock* c);  // nullptr: the system clock again

// Waits the given time while processing events, so the windows keep answering.
void waitProcessingEvents(int milliseconds);

}  // namespace platform
