/*
 * Reports the program's folder, title, executable name and version numbers. programFolder returns
 * the override from setProgramFolder when one is set, else the executable's folder, or the working
 * folder before a QCoreApplication exists.
 */
#include "platform/app.h"

#include <QCoreApplication>
#include <QDir>

#include "platform/version.h"

namespace platform {
namespace {
QString& folderOverride() {
  static QString folder;
  return folder;
}
}  // namespace

QString programFolder() {
  if (!folderOverride().isEmpty()) return folderOverride();
  QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                             : QDir::currentPath();
  while (dir.size() > 1 && dir.endsWith('/')) dir.chop(1);
  return dir;
}

void setProgramFolder(const QString& folder) {
  QString f = folder;
  while (f.size() > 1 && f.endsWith('/')) f.chop(1);
  folderOverride() = f;
}

QString appTitle() { return QStringLiteral("Trelvano"); }
QString exeName() { return QStringLiteral("trelvano"); }
int versionMajor() { return kVersionMajor; }
int versionMinor() { return kVersionMinor; }
int versionRevision() { return kVersionRevision; }

}  // namespace platform
