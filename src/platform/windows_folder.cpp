/*
 * Maps between Unix paths and the Windows drive paths of a Wine prefix. The prefix and Windows
 * folder come from the stored Windowsverzeichnis setting when it is set, else from WINEPREFIX or
 * ~/.wine. windowsPath and unixPath resolve drive letters by following the prefix's dosdevices
 * links themselves. unixPathThroughWine asks winepath instead and caches its answers for the
 * process.
 */
#include "platform/windows_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "platform/fileops.h"
#include "platform/settings.h"

namespace platform {
namespace {

QString withoutTrailingSlash(QString folder) {
  while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  return folder;
}

QString windowsFolderSetting() {
  const QString folder = getSetting(QStringLiteral("Trelvano"), QStringLiteral("Settings"),
                                    QStringLiteral("Windowsverzeichnis"));
  // A blank setting counts as unset.
  return folder.trimmed().isEmpty() ? QString() : withoutTrailingSlash(folder);
}

// The folder a drive letter's link leads to, resolved; empty without a link.
QString driveRoot(const QString& prefix, QChar letter) {
  // Drive letters are lowercase links such as "c:" under dosdevices. canonicalFilePath resolves
  // the link and is empty when the target is missing.
  const QString link = prefix + QStringLiteral("/dosdevices/") + letter.toLower() +
                       QLatin1Char(':');
  const QFileInfo info(link);
  if (!info.exists()) return QString();
  return info.canonicalFilePath();
}

}  // namespace

QString winePrefix() {
  const QString windows = windowsFolderSetting();
  if (!windows.isEmpty()) {
    // The first ancestor holding dosdevices is taken as the prefix. For example,
    // /p/drive_c/windows tries /p/drive_c and then /p.
    QDir dir(QFileInfo(windows).absoluteFilePath());
    while (dir.cdUp())
      if (QFileInfo(dir.filePath(QStringLiteral("dosdevices"))).isDir())
        return withoutTrailingSlash(dir.path());
    // If no ancestor holds dosdevices, the prefix is taken as two levels above the Windows folder.
    return withoutTrailingSlash(
        QDir::cleanPath(QFileInfo(windows).absoluteFilePath() + QStringLiteral("/../..")));
  }
  const QString prefix = qEnvironmentVariable("WINEPREFIX");
  return withoutTrailingSlash(prefix.isEmpty() ? QDir::homePath() + QStringLiteral("/.wine")
                                               : prefix);
}

QString windowsFolder() {
  const QString windows = windowsFolderSetting();
  if (!windows.isEmpty()) return windows;
  return winePrefix() + QStringLiteral("/drive_c/windows");
}

QString windowsPath(const QString& unixPath) {
  // Drive roots are canonical, so the path is resolved the same way. A path that does not exist
  // has no canonical form, so its cleaned absolute form is used.
  const QString absolute = QDir::cleanPath(QFileInfo(unixPath).absoluteFilePath());
  QString real = QFileInfo(absolute).canonicalFilePath();
  if (real.isEmpty()) real = absolute;
  const QString prefix = winePrefix();
  QChar drive;
  QString root;
  // The longest containing root wins; for example, c: at /p/drive_c beats z: at "/". When roots
  // are equal, the earlier letter is kept.
  for (char c = 'a'; c <= 'z'; ++c) {
    const QString r = driveRoot(prefix, QLatin1Char(c));
    if (r.isEmpty() || r.size() <= root.size()) continue;
    const bool holds = real == r || r == QLatin1String("/") ||
                       real.startsWith(r + QLatin1Char('/'));
    if (holds) {
      drive = QLatin1Char(c);
      root = r;
    }
  }
  QString rest = real;
  if (drive.isNull()) {
    // When no drive holds the path, it becomes Z: with the full Unix path.
    drive = QLatin1Char('z');
  } else {
    // For example, root /p/drive_c and /p/drive_c/windows/x give C:\windows\x.
    rest = root == QLatin1String("/") ? real : real.mid(root.size());
  }
  if (!rest.startsWith(QLatin1Char('/'))) rest.prepend(QLatin1Char('/'));
  rest.replace(QLatin1Char('/'), QLatin1Char('\\'));
  return drive.toUpper() + QLatin1Char(':') + rest;
}

bool isDrivePath(const QString& path) {
  // This needs a letter, a colon and a slash or backslash; "C:" alone and "C:foo" do not match.
  static const QRegularExpression form(QStringLiteral("^[A-Za-z]:[\\\\/]"));
  return form.match(path).hasMatch();
}

QString unixPath(const QString& drivePath) {
  if (!isDrivePath(drivePath)) return QString();
  const QString root = driveRoot(winePrefix(), drivePath[0]);
  if (root.isEmpty()) return QString();
  QStringList parts;
  static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
  // mid(3) skips "X:\". "." is skipped, ".." removes the previous part, and going above the root
  // gives an empty result.
  for (const QString& part : drivePath.mid(3).split(separators, Qt::SkipEmptyParts)) {
    if (part == QLatin1String(".")) continue;
    if (part == QLatin1String("..")) {
      if (parts.isEmpty()) return QString();
      parts.removeLast();
      continue;
    }
    parts << part;
  }
  QString path = root == QLatin1String("/") ? QString() : root;
  for (const QString& part : std::as_const(parts)) {
    QString name = part;
    const QString here = path.isEmpty() ? QStringLiteral("/") : path;
    // A part is matched ignoring case only when the exact name is missing. If that finds nothing
    // as well, the given name is kept.
    if (!QFileInfo::exists(QDir(here).filePath(name))) {
      const QString entry = entryIgnoringCase(here, part, false);
      if (!entry.isEmpty()) name = entry;
    }
    path += QLatin1Char('/') + name;
  }
  return path.isEmpty() ? QStringLiteral("/") : path;
}

QString unixPathThroughWine(const QString& drivePath) {
  if (!isDrivePath(drivePath)) return QString();
  const QString prefix = winePrefix();
  // winepath would set up a prefix that is not there yet.
  if (!QFileInfo(prefix + QStringLiteral("/dosdevices")).isDir() ||
      !QFileInfo(prefix + QStringLiteral("/system.reg")).isFile())
    return QString();
  // A start asks for the same name more than once; Wine may take seconds to start.
  static QHash<QString, QString> answers;
  // The key includes the prefix. Empty results are cached too, so a failed lookup is not retried
  // during this run.
  const QString question = prefix + QLatin1Char('\n') + drivePath;
  if (const auto it = answers.constFind(question); it != answers.constEnd()) return *it;
  // winepath is searched for on PATH first, then in a few fixed folders.
  QString winepath = QStandardPaths::findExecutable(QStringLiteral("winepath"));
  if (winepath.isEmpty())
    winepath = QStandardPaths::findExecutable(
        QStringLiteral("winepath"), {QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin"),
                                     QStringLiteral("/opt/wine-stable/bin")});
  if (winepath.isEmpty()) return QString();
  QProcess wine;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("WINEPREFIX"), prefix);
  // Wine's debug output is silenced, and stdin comes from the null device so winepath never waits
  // for input.
  env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
  wine.setProcessEnvironment(env);
  wine.setStandardInputFile(QProcess::nullDevice());
  wine.start(winepath, {QStringLiteral("-u"), drivePath});
  // The first Wine program of a session starts Wine's services, which takes a while.
  if (!wine.waitForFinished(30000)) {
    // After a timeout the process is killed and reaped. Nothing is cached, so a later call tries
    // again.
    wine.kill();
    wine.waitForFinished(5000);
    return QString();
  }
  QString path;
  if (wine.exitStatus() == QProcess::NormalExit && wine.exitCode() == 0) {
    const QByteArray out = wine.readAllStandardOutput();
    const qsizetype end = out.indexOf('\n');
    // Only the first line of output counts, and a result that does not start with '/' counts as
    // failure.
    path = QFile::decodeName(end < 0 ? out : out.left(end));
    if (!path.startsWith(QLatin1Char('/'))) path.clear();
  }
  answers.insert(question, path);
  return path;
}

QString shortPathName(const QString& path) {
  // An existing path comes back unchanged; otherwise the result is an empty non-null string.
  if (path.isEmpty() || !QFileInfo::exists(path)) return QString(QLatin1String(""));
  return path;
}

}  // namespace platform
