#include "platform/runtime_error.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>

namespace platform {

RuntimeError::RuntimeError(int number, QString text, QString source, int lastSystemError)
    : number_(number),
      text_(text.isNull() ? errorText(number) : std::move(text)),
      source_(std::move(source)),
      lastSystemError_(lastSystemError),
      what_(QStringLiteral("Error %1: %2").arg(number_).arg(text_).toStdString()) {}

QString errorText(int number) {
  switch (number) {
    case 0: return QString();
    case 3: return QStringLiteral("Return without GoSub");
    case 5: return QStringLiteral("Invalid procedure call or argument");
    case 6: return QStringLiteral("Overflow");
    case 7: return QStringLiteral("Out of memory");
    case 9: return QStringLiteral("Subscript out of range");
    case 11: return QStringLiteral("Division by zero");
    case 13: return QStringLiteral("Type mismatch");
    case 51: return QStringLiteral("Internal error");
    case 52: return QStringLiteral("Bad file name or number");
    case 53: return QStringLiteral("File not found");
    case 54: return QStringLiteral("Bad file mode");
    case 55: return QStringLiteral("File already open");
    case 57: return QStringLiteral("Device I/O error");
    case 58: return QStringLiteral("File already exists");
    case 59: return QStringLiteral("Bad record length");
    case 61: return QStringLiteral("Disk full");
    case 62: return QStringLiteral("Input past end of file");
    case 63: return QStringLiteral("Bad record number");
    case 67: return QStringLiteral("Too many files");
    case 68: return QStringLiteral("Device unavailable");
    case 70: return QStringLiteral("Permission denied");
    case 71: return QStringLiteral("Disk not ready");
    case 74: return QStringLiteral("Can't rename with different drive");
    case 75: return QStringLiteral("Path/File access error");
    case 76: return QStringLiteral("Path not found");
    case 91: return QStringLiteral("Object variable or With block variable not set");
    case 32755: return QStringLiteral("Cancel was selected.");
    default: return QStringLiteral("Application-defined or object-defined error");
  }
}

int errorNumberFromErrno(int err, const QString& path, bool folderOperation) {
  switch (err) {
    case ENOENT: {
      if (path.isEmpty()) return 53;
      QString parent = QFileInfo(path).absolutePath();
      if (folderOperation) return QFileInfo(parent).isDir() ? 53 : 76;
      return QFileInfo(parent).isDir() ? 53 : 76;
    }
    case ENOTDIR: return 76;
    case EACCES:
    case EPERM:
    case EROFS: return 70;
    case ENOSPC:
    case EDQUOT: return 61;
    case EIO: return 57;
    case EMFILE:
    case ENFILE: return 67;
    case EEXIST: return folderOperation ? 75 : 58;
    case ENOMEM: return 7;
    case EISDIR: return 75;
    case ENAMETOOLONG: return 52;
    case ENODEV:
    case ENXIO: return 68;
    default: return 75;
  }
}

RuntimeError RuntimeError::fromErrno(int err, const QString& path, bool folderOperation) {
  return RuntimeError(errorNumberFromErrno(err, path, folderOperation), QString(), QString(), err);
}

void throwErrno(const QString& path, bool folderOperation) {
  throw RuntimeError::fromErrno(errno, path, folderOperation);
}

void throwError(int number, const QString& text) { throw RuntimeError(number, text); }

}  // namespace platform
