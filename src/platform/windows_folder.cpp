#include "platform/windows_folder.h"

#include <QDir>
#include <QFileInfo>

#include "platform/settings.h"

namespace platform {

QString winePrefix() {
  QString prefix = qEnvironmentVariable("WINEPREFIX");
  if (prefix.isEmpty()) prefix = QDir::homePath() + QStringLiteral("/.wine");
  while (prefix.size() > 1 && prefix.endsWith(QLatin1Char('/'))) prefix.chop(1);
  return prefix;
}

QString windowsFolder() {
  QString folder = getSetting(QStringLiteral("Trelvano"), QStringLiteral("Settings"),
                              QStringLiteral("Windowsverzeichnis"));
  if (folder.trimmed().isEmpty()) folder = winePrefix() + QStringLiteral("/drive_c/windows");
  while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  return folder;
}

QString shortPathName(const QString& path) {
  if (path.isEmpty() || !QFileInfo::exists(path)) return QString(QLatin1String(""));
  return path;
}

}  // namespace platform
