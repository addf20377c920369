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

// A clock standing still at a given time (tests, reproducible output).
class FixedClock : public Clock {
 public:
  explicit FixedClock(QDateTime t) : t_(std::move(t)) {}
  QDateTime now() const override { return t_; }
  void set(QDateTime t) { t_ = std::move(t); }

 private:
  QDateTime t_;
};

// Waits while processing events, as the classic DoEvents loops did.
void waitProcessingEvents(int milliseconds);

}  // namespace platform
