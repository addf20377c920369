/*
 * Creates the application, runs the start-up, then enters the event loop only if it succeeded.
 */
#include <QApplication>

#include "app/programmstart.h"
#include "platform/app.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(platform::appTitle());
  // A start that only passed its patient to a running copy exits here with 0.
  if (!Main()) return 0;
  return app.exec();
}
