#pragma once
#include <sys/types.h>

#include <QByteArray>
#include <QString>

// Writing files so that a failure never leaves a half-written file under the target's name.
// Errors are thrown as RuntimeError naming the file concerned.
namespace platform {

// Writes every byte to fd, retrying after interrupts; false with errno set on failure.
bool writeAll(int fd, const char* data, size_t size);

// Writes data to a temporary file beside path and renames it over path. Where the folder
// lets us replace an existing file but not create one, the file is overwritten in place.
// Temporary files that earlier writes of path left behind (a writer killed before its rename)
// are removed first; one whose writer still works on it stays.
void writeFileReplacing(const QString& path, const QByteArray& data);

// Creates path exclusively with data; false when path exists already. A file that could not
// be written whole is removed again.
bool writeNewFile(const QString& path, const QByteArray& data);

// Copies source over target through a temporary file beside it. The copy keeps the source's
// execute bits and is writable by its owner even when the source is read-only. A folder as
// source is error 75.
void copyFileReplacing(const QString& source, const QString& target);

// Copies source to target unless target exists; a file that appears under that name
// meanwhile (another workstation was quicker) is never replaced. extraMode is added to the
// new file's mode.
void copyFileNoReplace(const QString& source, const QString& target, mode_t extraMode = 0);

// The name of the entry of folder whose name equals name without regard to letter case, as a
// Windows share or Wine finds it; the first in byte order should there be several, only
// regular files when filesOnly. Empty when there is none or the folder cannot be read.
QString entryIgnoringCase(const QString& folder, const QString& name, bool filesOnly);

}  // namespace platform
