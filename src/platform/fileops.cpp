#include "platform/fileops.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <ctime>
#include <vector>

#include "platform/runtime_error.h"

namespace platform {
namespace {

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  // Closes now, so that a failed close (a full disk on some file systems) is seen.
  int close() {
    const int r = ::close(fd);
    fd = -1;
    return r;
  }
};

// A write lock on the whole file, held by this open file description until it is closed.
bool lockWhole(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// ".<name>.<random>.tmp", the name TempBeside gives a temporary file beside <name>.
bool isTempName(const QByteArray& entry, const QByteArray& prefix) {
  if (!entry.startsWith(prefix) || !entry.endsWith(".tmp")) return false;
  const QByteArray random = entry.mid(prefix.size(), entry.size() - prefix.size() - 4);
  if (random.isEmpty() || random.size() > 7) return false;
  for (char c : random)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

// Removes what earlier writes of target left beside it: a process killed before its rename
// leaves its temporary file behind. A writer holds its file's lock from before its first byte
// to the end, on this workstation or another; a file nobody holds that has content, or that
// has been empty for a minute, belongs to a dead writer. Links are not followed.
void removeDeadTemps(const QFileInfo& info) {
  const int folder =
      ::open(QFile::encodeName(info.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  DIR* entries = ::fdopendir(folder);
  if (!entries) {
    ::close(folder);
    return;
  }
  const QByteArray prefix =
      QFile::encodeName(QLatin1Char('.') + info.fileName() + QLatin1Char('.'));
  std::vector<QByteArray> names;
  while (const dirent* e = ::readdir(entries))
    if (isTempName(QByteArray(e->d_name), prefix)) names.emplace_back(e->d_name);
  for (const QByteArray& name : names) {
    Fd temp;
    temp.fd = ::openat(folder, name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st {}, now {};
    if (temp.fd < 0 || ::fstat(temp.fd, &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (!lockWhole(temp.fd)) continue;  // a live writer's, or no way to tell
    if (st.st_size == 0 && st.st_mtime + 60 > ::time(nullptr)) continue;
    if (::fstatat(folder, name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
        now.st_ino != st.st_ino || now.st_dev != st.st_dev)
      continue;
    ::unlinkat(folder, name.constData(), 0);
  }
  ::closedir(entries);
}

// An empty file under a fresh hidden name beside target, removed again unless kept. It is
// locked while it lives.
struct TempBeside {
  QByteArray name;
  Fd file;
  bool keep = false;

  // False with errno set when no such file can be made.
  bool create(const QString& target) {
    const QFileInfo info(target);
    removeDeadTemps(info);
    for (int attempt = 0; attempt < 100; ++attempt) {
      name = QFile::encodeName(
          info.path() + QLatin1String("/.") + info.fileName() + QLatin1Char('.') +
          QString::number(QRandomGenerator::global()->generate(), 36) + QLatin1String(".tmp"));
      file.fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (file.fd >= 0) {
        lockWhole(file.fd);  // a file system without locks: its leftovers stay
        return true;
      }
      if (errno != EEXIST) break;
    }
    name.clear();  // not ours to remove
    return false;
  }
  ~TempBeside() {
    if (file.fd >= 0) ::close(file.fd);
    file.fd = -1;
    if (!keep && !name.isEmpty()) ::unlink(name.constData());
  }
};

// Copies what is left of from into to and flushes it to the disk.
void copyContents(int from, int to, const QString& source, const QString& target) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      throwErrno(source);
    }
    if (n == 0) break;
    if (!writeAll(to, buffer, size_t(n))) throwErrno(target);
  }
  if (::fsync(to) != 0 && errno != EINVAL) throwErrno(target);
}

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

void addMode(int fd, mode_t extraMode) {
  if (extraMode == 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0) (void)::fchmod(fd, (st.st_mode & 07777) | extraMode);
}

}  // namespace

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= size_t(n);
  }
  return true;
}

void writeFileReplacing(const QString& path, const QByteArray& data) {
  const QByteArray target = QFile::encodeName(path);
  struct stat st {};
  const bool exists = ::stat(target.constData(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) throw RuntimeError::fromErrno(EISDIR, path);

  TempBeside temp;
  if (!temp.create(path)) {
    const int err = errno;
    if (exists && (err == EACCES || err == EPERM)) {
      Fd direct;
      direct.fd = ::open(target.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      if (direct.fd < 0) throwErrno(path);
      const bool ok = writeAll(direct.fd, data.constData(), size_t(data.size()));
      const int writeErr = errno;
      if (direct.close() != 0 && ok) throwErrno(path);
      if (!ok) throw RuntimeError::fromErrno(writeErr, path);
      return;
    }
    throw RuntimeError::fromErrno(err, path);
  }
  if (exists) ::fchmod(temp.file.fd, st.st_mode & 07777);
  int err = 0;
  if (!writeAll(temp.file.fd, data.constData(), size_t(data.size()))) err = errno;
  if (!err && ::fsync(temp.file.fd) != 0 && errno != EINVAL) err = errno;
  if (temp.file.close() != 0 && !err) err = errno;
  if (!err && ::rename(temp.name.constData(), target.constData()) != 0) err = errno;
  if (err) throw RuntimeError::fromErrno(err, path);
  temp.keep = true;
}

bool writeNewFile(const QString& path, const QByteArray& data) {
  const QByteArray name = QFile::encodeName(path);
  Fd file;
  file.fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (file.fd < 0) {
    if (errno == EEXIST) return false;
    throwErrno(path);
  }
  int err = 0;
  if (!writeAll(file.fd, data.constData(), size_t(data.size()))) err = errno;
  if (file.close() != 0 && err == 0) err = errno;
  if (err != 0) {
    // Half a file would be taken for the whole one.
    ::unlink(name.constData());
    throw RuntimeError::fromErrno(err, path);
  }
  return true;
}

void copyFileReplacing(const QString& source, const QString& target) {
  Fd from;
  from.fd = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
  if (from.fd < 0) throwErrno(source);
  struct stat st {};
  if (::fstat(from.fd, &st) != 0) throwErrno(source);
  if (S_ISDIR(st.st_mode)) throw RuntimeError::about(75, source);

  TempBeside temp;
  if (!temp.create(target)) throwErrno(target);
  copyContents(from.fd, temp.file.fd, source, target);
  const mode_t mode = (0666 | (st.st_mode & 0111)) & ~currentUmask();
  if (::fchmod(temp.file.fd, mode) != 0) throwErrno(target);
  if (temp.file.close() != 0) throwErrno(target);
  if (::rename(temp.name.constData(), QFile::encodeName(target).constData()) != 0)
    throwErrno(target);
  temp.keep = true;
}

void copyFileNoReplace(const QString& source, const QString& target, mode_t extraMode) {
  Fd from;
  from.fd = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
  if (from.fd < 0) throwErrno(source);
  const QByteArray targetName = QFile::encodeName(target);
  {
    TempBeside temp;
    if (!temp.create(target)) throwErrno(target);
    copyContents(from.fd, temp.file.fd, source, target);
    addMode(temp.file.fd, extraMode);
    if (temp.file.close() != 0) throwErrno(target);

    // A hard link refuses an existing name; the temporary name goes either way.
    if (::link(temp.name.constData(), targetName.constData()) == 0 || errno == EEXIST) return;
    // File systems without hard links: rename without replacing, else create exclusively.
    if (::renameat2(AT_FDCWD, temp.name.constData(), AT_FDCWD, targetName.constData(),
                    RENAME_NOREPLACE) == 0) {
      temp.keep = true;
      return;
    }
    const int err = errno;
    if (err == EEXIST) return;
    if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP && err != EPERM)
      throw RuntimeError::fromErrno(err, target);
  }
  if (::lseek(from.fd, 0, SEEK_SET) < 0) throwErrno(source);
  Fd to;
  to.fd = ::open(targetName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (to.fd < 0) {
    if (errno == EEXIST) return;
    throwErrno(target);
  }
  copyContents(from.fd, to.fd, source, target);
  addMode(to.fd, extraMode);
}

QString entryIgnoringCase(const QString& folder, const QString& name, bool filesOnly) {
  const QByteArray ordner = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
  DIR* d = ::opendir(ordner.constData());
  if (!d) return QString();
  QByteArray found;
  while (const dirent* e = ::readdir(d)) {
    const QByteArray n(e->d_name);
    if (n == "." || n == "..") continue;
    if (QFile::decodeName(n).compare(name, Qt::CaseInsensitive) != 0) continue;
    if (!found.isEmpty() && found < n) continue;
    struct stat st {};
    const QByteArray full = ordner + '/' + n;
    if (filesOnly && (::stat(full.constData(), &st) != 0 || !S_ISREG(st.st_mode))) continue;
    found = n;
  }
  ::closedir(d);
  return QFile::decodeName(found);
}

}  // namespace platform
