/*
 * Holds the replaceable time source, which is the system clock by default, and a timed wait that
 * keeps the event loop running.
 */
#include "platform/clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace platform {
namespace {
class SystemClock : public Clock {
 public:
  QDateTime now() const override { return QDateTime::currentDateTime(); }
};
SystemClock systemClock;
Clock* current = &systemClock;
}  // namespace

Clock& clock() { return *current; }
void setClock(Clock* c) { current = c ? c : &systemClock; }

void waitProcessingEvents(int milliseconds) {
  QElapsedTimer t;
  t.start();
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Sleeps only while time is left, so a wait of 0 still processes events once; each pass
    // processes events for at most 20 ms.
    if (t.elapsed() < milliseconds) QThread::msleep(5);
  } while (t.elapsed() < milliseconds);
}

}  // namespace platform
