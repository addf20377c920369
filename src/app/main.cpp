#include <QApplication>
#include <QMainWindow>

#include "platform/app.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(platform::appTitle());
  QMainWindow w;
  w.setWindowTitle(platform::appTitle());
  w.show();
  return app.exec();
}
