/*
 * Builds the program's numbered runtime errors with their German wording. Each error keeps its
 * number, its text, an optional source and the errno it came from, and what() gives "Error N:
 * text". errorNumberFromErrno maps errno values to these numbers. errorText appends the file
 * concerned, in native separators. fromErrno and about combine the two, and throwErrno and
 * throwError throw the result.
 */
#include "platform/runtime_error.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>

namespace platform {

// A null text takes the standard wording for number, while an empty non-null text stays empty.
// what_ is built once, so what() returns a pointer that lives as long as the error.
RuntimeError::RuntimeError(int number, QString text, QString source, int lastSystemError)
    : number_(number),
      text_(text.isNull() ? errorText(number) : std::move(text)),
      source_(std::move(source)),
      lastSystemError_(lastSystemError),
      what_(QStringLiteral("Error %1: %2").arg(number_).arg(text_).toStdString()) {}

// 0 gives a null string, and any number not listed gives the generic application-defined wording.
QString errorText(int number) {
  switch (number) {
    case 0: return QString();
    case 3: return QStringLiteral("Return ohne GoSub");
    case 5: return QStringLiteral("Unzulässiger Prozeduraufruf oder ungültiges Argument");
    case 6: return QStringLiteral("Überlauf");
    case 7: return QStringLiteral("Nicht genügend Speicher");
    case 9: return QStringLiteral("Index außerhalb des gültigen Bereichs");
    case 11: return QStringLiteral("Division durch Null");
    case 13: return QStringLiteral("Typen unverträglich");
    case 51: return QStringLiteral("Interner Fehler");
    case 52: return QStringLiteral("Dateiname oder -nummer falsch");
    case 53: return QStringLiteral("Datei nicht gefunden");
    case 54: return QStringLiteral("Dateimodus falsch");
    case 55: return QStringLiteral("Datei bereits geöffnet");
    case 57: return QStringLiteral("Fehler beim Geräte-E/A");
    case 58: return QStringLiteral("Datei existiert bereits");
    case 59: return QStringLiteral("Falsche Datensatzlänge");
    case 61: return QStringLiteral("Datenträger voll");
    case 62: return QStringLiteral("Einlesen hinter Dateiende");
    case 63: return QStringLiteral("Falsche Datensatznummer");
    case 67: return QStringLiteral("Zu viele Dateien");
    case 68: return QStringLiteral("Gerät nicht verfügbar");
    case 70: return QStringLiteral("Zugriff verweigert");
    case 71: return QStringLiteral("Datenträger nicht bereit");
    case 74: return QStringLiteral("Umbenennen bei Angabe unterschiedlicher Laufwerke nicht möglich");
    case 75: return QStringLiteral("Fehler beim Zugriff auf Pfad/Datei");
    case 76: return QStringLiteral("Pfad nicht gefunden");
    case 91: return QStringLiteral("Objektvariable oder With-Blockvariable nicht festgelegt");
    case 321: return QStringLiteral("Ungültiges Dateiformat");
    case 380: return QStringLiteral("Unzulässiger Eigenschaftswert");
    case 482: return QStringLiteral("Druckerfehler");
    case 32755: return QStringLiteral("Abbrechen wurde gewählt.");
    default: return QStringLiteral("Anwendungs- oder objektdefinierter Fehler");
  }
}

QString errorText(int number, const QString& what) {
  if (what.isEmpty()) return errorText(number);
  return errorText(number) + QStringLiteral(": ") + QDir::toNativeSeparators(what);
}

// ENOENT with an empty path gives 53. With a path, it gives 53 when the parent folder exists and
// 76 when it does not. EEXIST gives 75 for folder operations and 58 otherwise. Any errno value not
// listed gives 75.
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

// The text names the path, the source stays empty, and err is kept as lastSystemError.
RuntimeError RuntimeError::fromErrno(int err, const QString& path, bool folderOperation) {
  const int number = errorNumberFromErrno(err, path, folderOperation);
  return RuntimeError(number, errorText(number, path), QString(), err);
}

RuntimeError RuntimeError::about(int number, const QString& what, int lastSystemError) {
  return RuntimeError(number, errorText(number, what), QString(), lastSystemError);
}

// errno is read when the throw happens, so call this directly after the failing call, before
// anything can change errno.
void throwErrno(const QString& path, bool folderOperation) {
  throw RuntimeError::fromErrno(errno, path, folderOperation);
}

// A null text gives the standard wording for number.
void throwError(int number, const QString& text) { throw RuntimeError(number, text); }

}  // namespace platform
