#pragma once
#include <QString>
#include <exception>
#include <string>

// A runtime error with its number (53 file not found, 76 path not found, ...).
namespace platform {

class RuntimeError : public std::exception {
 public:
  RuntimeError(int number, QString text = QString(), QString source = QString(), int lastSystemError = 0);

  int number() const { return number_; }
  const QString& text() const { return text_; }
  const QString& source() const { return source_; }
  int lastSystemError() const { return lastSystemError_; }
  const char* what() const noexcept override { return what_.c_str(); }

  // The error for a failed system call on path; errno value err. The text names the path.
  static RuntimeError fromErrno(int err, const QString& path = QString(), bool folderOperation = false);
  // The error with its runtime wording followed by the file, folder or printer concerned.
  static RuntimeError about(int number, const QString& what, int lastSystemError = 0);

 private:
  int number_;
  QString text_;
  QString source_;
  int lastSystemError_;
  std::string what_;
};

// The runtime's wording of an error number, as a German system shows it.
QString errorText(int number);
// That wording with the file, folder or printer concerned: "Datenträger voll: /daten/person.fct".
QString errorText(int number, const QString& what);
// The error number for an errno value; path tells 53 from 76.
int errorNumberFromErrno(int err, const QString& path = QString(), bool folderOperation = false);

[[noreturn]] void throwErrno(const QString& path = QString(), bool folderOperation = false);
[[noreturn]] void throwError(int number, const QString& text = QString());

}  // namespace platform
