#include "platform/instance.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <memory>
#include <optional>

#include "platform/app.h"

namespace platform {

namespace {

std::function<bool()>& probeHook() {
  static std::function<bool()> hook;
  return hook;
}

int heldFd = -1;

QPointer<QLocalServer>& server() {
  static QPointer<QLocalServer> s;
  return s;
}

// No line of a hand-over is longer; anything longer is no hand-over of ours.
constexpr qsizetype kMaxLine = 64 * 1024;

// The first line of every hand-over. An older version's later start sends the file alone and
// an older running copy never says "bereit": either way nothing is taken over, and the later
// start says so.
constexpr char kKennung[] = "trelvano-uebergabe 2";

// Where another user could have been first, a name of ours is tried under a few spares.
constexpr int kErsatznamen = 9;

// Open folder descriptors are closed however a function leaves.
struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

bool isPrivateDir(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 077) == 0;
}

// The folder when it is this user's alone (owner, no access for others, not a symbolic
// link), checked on the opened folder itself; -1 otherwise.
int openPrivateDir(const QString& path) {
  if (path.isEmpty()) return -1;
  const int fd = ::open(QFile::encodeName(path).constData(),
                        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  if (isPrivateDir(fd)) return fd;
  ::close(fd);
  return -1;
}

// Creates the folder for this user alone, or opens it when it is ours already. A folder of
// ours that others may enter (a umask, another program) is closed to them: it is still the
// one every start of this user finds. A link or another user's folder is never taken; why
// not goes to ursache.
int makePrivateDir(const QString& path, QString* ursache = nullptr) {
  const auto nein = [ursache](const QString& grund) {
    if (ursache) *ursache = grund;
    return -1;
  };
  const QByteArray name = QFile::encodeName(path);
  const bool neu = ::mkdir(name.constData(), 0700) == 0;
  if (!neu && errno != EEXIST) return nein(QStringLiteral("lässt sich nicht anlegen"));
  const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
      return nein(QStringLiteral("lässt sich nicht öffnen"));
    if (S_ISLNK(st.st_mode)) return nein(QStringLiteral("ist ein symbolischer Verweis"));
    if (!S_ISDIR(st.st_mode)) return nein(QStringLiteral("ist kein Ordner"));
    return nein(QStringLiteral("lässt sich nicht öffnen"));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
    ::close(fd);
    return nein(QStringLiteral("ist kein Ordner"));
  }
  if (st.st_uid != ::getuid()) {
    ::close(fd);
    return nein(QStringLiteral("gehört einem anderen Benutzer"));
  }
  if ((st.st_mode & 0777) != 0700) ::fchmod(fd, 0700);
  if (isPrivateDir(fd)) return fd;
  ::close(fd);
  return nein(QStringLiteral("lässt sich nicht auf Zugriff nur für diesen Benutzer stellen"));
}

QString runtimeFolder() {
  QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
  while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  return QDir::isAbsolutePath(folder) ? folder : QString();
}

QString tempName(int nummer) {
  const QString name = QStringLiteral("trelvano-%1").arg(::getuid());
  return nummer == 0 ? name : name + QStringLiteral("-%1").arg(nummer);
}

// Where another user took every name in the temporary folder: a folder in this user's home,
// which no other user can make. Named for this computer, as several may share one home.
QString homeFolder() {
  QString rechner = QSysInfo::machineHostName();
  rechner.replace(QLatin1Char('/'), QLatin1Char('_'));
  if (rechner.isEmpty()) rechner = QStringLiteral("localhost");
  return QDir(QDir::homePath()).filePath(QStringLiteral(".trelvano-") + rechner);
}

// The instance folder, opened; its path into pfad. -1 when there is none; why the home
// folder's place is not one then goes to ursache.
int openInstanceFolder(QString* pfad, QString* ursache = nullptr) {
  const QString laufzeit = runtimeFolder();
  if (const int fd = openPrivateDir(laufzeit); fd >= 0) {
    *pfad = laufzeit;
    return fd;
  }
  const QString temp = QDir(QDir::tempPath()).absolutePath();
  // The first of our names that is ours or still free: every start of this user finds the
  // same one, since another user can neither take nor remove a folder of ours.
  for (int i = 0; i <= kErsatznamen; ++i) {
    const QString folder = temp + QLatin1Char('/') + tempName(i);
    if (const int fd = makePrivateDir(folder); fd >= 0) {
      *pfad = folder;
      return fd;
    }
  }
  const QString heim = homeFolder();
  if (const int fd = makePrivateDir(heim, ursache); fd >= 0) {
    *pfad = heim;
    return fd;
  }
  return -1;
}

// A file of ours in the folder dir, created exclusively; an existing one is used only when
// it is an ordinary file of this user, then for this user alone. A file of another owner in
// our folder is replaced.
int openOwnFile(int dir, const QString& name) {
  const QByteArray n = QFile::encodeName(name);
  for (int versuch = 0; versuch < 2; ++versuch) {
    int fd = ::openat(dir, n.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0600);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return -1;
    fd = ::openat(dir, n.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid()) {
      if ((st.st_mode & 077) != 0) ::fchmod(fd, 0600);
      return fd;
    }
    if (fd >= 0) ::close(fd);
    if (::unlinkat(dir, n.constData(), 0) != 0) return -1;
  }
  return -1;
}

// Whether the process at the other end of a local socket runs as this user.
bool peerIsThisUser(qintptr socket) {
  struct ucred cred {};
  socklen_t laenge = sizeof cred;
  return socket >= 0 &&
         ::getsockopt(int(socket), SOL_SOCKET, SO_PEERCRED, &cred, &laenge) == 0 &&
         cred.uid == ::getuid();
}

// Whether two paths name the same program folder (links and spellings aside).
bool sameFolder(const QString& a, const QString& b) {
  struct stat x {}, y {};
  if (::stat(QFile::encodeName(a).constData(), &x) == 0 &&
      ::stat(QFile::encodeName(b).constData(), &y) == 0)
    return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
  return QDir::cleanPath(a) == QDir::cleanPath(b);
}

QByteArray zeile(const QString& text) { return text.toUtf8() + '\n'; }

// A local socket's name holds at most 107 bytes. A deeper path (a long home or host name) is
// reached through the folder opened by this process, whose name in /proc is short; ordner
// then holds it open. Empty when the folder cannot be opened.
QString socketName(const QString& path, std::optional<Fd>& ordner) {
  constexpr qsizetype kMaxSocketName = 107;
  ordner.reset();
  if (path.isEmpty() || QFile::encodeName(path).size() <= kMaxSocketName) return path;
  const QFileInfo info(path);
  ordner.emplace(openPrivateDir(info.absolutePath()));
  if (ordner->fd < 0) {
    ordner.reset();
    return QString();
  }
  const QString kurz = QStringLiteral("/proc/self/fd/%1/%2").arg(ordner->fd).arg(info.fileName());
  return QFile::encodeName(kurz).size() <= kMaxSocketName ? kurz : QString();
}

// The folder the running copy's socket is reached through, while it listens.
std::optional<Fd>& serverDir() {
  static std::optional<Fd> dir;
  return dir;
}

}  // namespace

QString instanceFolder() {
  QString pfad;
  const Fd dir(openInstanceFolder(&pfad));
  return dir.fd >= 0 ? pfad : QString();
}

QString instanceFolderProblem() {
  QString pfad, ursache;
  const Fd dir(openInstanceFolder(&pfad, &ursache));
  if (dir.fd >= 0) return QString();
  return QStringLiteral("Im Ordner %1 gehören die Namen %2 bis %3 anderen Benutzern oder "
                        "lassen sich nicht anlegen, und der Ordner %4 %5")
      .arg(QDir::toNativeSeparators(QDir(QDir::tempPath()).absolutePath()), tempName(0),
           tempName(kErsatznamen), QDir::toNativeSeparators(homeFolder()), ursache);
}

QString instanceLockPath() {
  const QString folder = instanceFolder();
  if (folder.isEmpty()) return QString();
  return folder + QStringLiteral("/trelvano-%1.instance").arg(::getuid());
}

bool probeInstanceLock(const QString& path) {
  if (heldFd >= 0 || path.isEmpty()) return false;
  // Only in a folder of this user alone: no other user can take the name first or hold it.
  const QFileInfo info(path);
  const Fd dir(openPrivateDir(info.absolutePath()));
  if (dir.fd < 0) return false;
  const int fd = openOwnFile(dir.fd, info.fileName());
  if (fd < 0) return false;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    const int err = errno;
    ::close(fd);
    return err == EAGAIN || err == EACCES;
  }
  heldFd = fd;
  return false;
}

void releaseInstanceLock() {
  stopListeningForHandovers();
  if (heldFd >= 0) ::close(heldFd);
  heldFd = -1;
}

bool previousInstance() {
  if (probeHook()) return probeHook()();
  return probeInstanceLock(instanceLockPath());
}

void setPreviousInstanceProbe(std::function<bool()> probe) { probeHook() = std::move(probe); }

QString instanceSocketPath() {
  QString path = instanceLockPath();
  if (path.isEmpty()) return path;
  path.chop(int(QStringLiteral(".instance").size()));
  return path + QStringLiteral(".socket");
}

bool listenForHandovers(std::function<void(const QString&)> empfang) {
  stopListeningForHandovers();
  if (heldFd < 0) return false;
  const QString path = socketName(instanceSocketPath(), serverDir());
  if (path.isEmpty()) return false;
  auto* s = new QLocalServer();
  s->setSocketOptions(QLocalServer::UserAccessOption);
  // Whoever made the socket before us no longer holds the instance lock.
  QLocalServer::removeServer(path);
  if (!s->listen(path)) {
    delete s;
    return false;
  }
  server() = s;
  QObject::connect(s, &QLocalServer::newConnection, s, [s, empfang = std::move(empfang)] {
    while (QLocalSocket* c = s->nextPendingConnection()) {
      QObject::connect(c, &QLocalSocket::disconnected, c, &QObject::deleteLater);
      // Only this user's own processes hand patients over.
      if (!peerIsThisUser(c->socketDescriptor())) {
        c->abort();
        c->deleteLater();
        continue;
      }
      // The later start names its program folder and the file, this copy says whether it
      // takes it, and the later start confirms that it still waits. Only then is the file
      // taken over: a later start that gave up meanwhile has told the practice program
      // already that the patient was not taken over.
      auto zeilen = std::make_shared<QStringList>();
      QObject::connect(c, &QLocalSocket::readyRead, c, [c, empfang, zeilen] {
        while (c->canReadLine()) {
          zeilen->append(QString::fromUtf8(c->readLine(kMaxLine)).chopped(1));
          if (zeilen->size() == 1 && zeilen->first() != QLatin1String(kKennung)) {
            c->abort();
            return;
          }
          if (zeilen->size() == 3) {
            const QString eigener = programFolder();
            if (!sameFolder(zeilen->at(1), eigener)) {
              // A hand-over for another installation: its tables are not ours.
              c->write("anderer\n" + zeile(eigener));
              c->flush();
              c->disconnectFromServer();
              return;
            }
            c->write("bereit\n");
            c->flush();
          } else if (zeilen->size() == 4) {
            const QString text = zeilen->at(2);
            const bool los = zeilen->at(3) == QLatin1String("los");
            c->disconnectFromServer();
            // Not inside the socket's signal: taking a patient over may open a message box.
            if (los)
              QTimer::singleShot(0, QCoreApplication::instance(),
                                 [empfang, text] { empfang(text); });
            return;
          }
        }
        if (c->bytesAvailable() > kMaxLine) c->abort();
      });
    }
  });
  return true;
}

void stopListeningForHandovers() {
  if (QLocalServer* s = server()) {
    s->close();
    delete s;
  }
  server() = nullptr;
  serverDir().reset();
}

bool listensForHandovers() { return !server().isNull(); }

HandoverResult handOverToRunningInstance(const QString& text, int wartezeit_ms) {
  HandoverResult ergebnis;
  const QString eigener = programFolder();
  if (text.contains(QLatin1Char('\n')) || eigener.contains(QLatin1Char('\n'))) return ergebnis;
  std::optional<Fd> ordner;
  const QString path = socketName(instanceSocketPath(), ordner);
  if (path.isEmpty()) return ergebnis;
  const QDeadlineTimer frist(wartezeit_ms);
  const auto rest = [&] { return int(std::max<qint64>(1, frist.remainingTime())); };
  while (true) {
    QLocalSocket s;
    s.connectToServer(path);
    if (s.waitForConnected(rest())) {
      // Nothing of the patient reaches a process of another user.
      if (!peerIsThisUser(s.socketDescriptor())) return ergebnis;
      s.write(zeile(QLatin1String(kKennung)) + zeile(eigener) + zeile(text));
      if (!s.waitForBytesWritten(rest())) return ergebnis;
      QStringList antwort;
      const auto lies_zeilen = [&] {
        while (s.canReadLine()) antwort.append(QString::fromUtf8(s.readLine(kMaxLine)).chopped(1));
      };
      // "anderer" comes with the running copy's folder on a second line.
      const auto vollstaendig = [&] {
        return !antwort.isEmpty() &&
               (antwort.first() != QLatin1String("anderer") || antwort.size() >= 2);
      };
      lies_zeilen();
      while (!vollstaendig() && !frist.hasExpired() && s.waitForReadyRead(rest())) lies_zeilen();
      lies_zeilen();
      if (antwort.value(0) == QLatin1String("anderer") && antwort.size() >= 2) {
        ergebnis.answer = HandoverAnswer::OtherInstallation;
        ergebnis.otherFolder = antwort.at(1);
        return ergebnis;
      }
      // Too late, or no answer we know: the running copy takes nothing without the
      // confirmation, so this start may say that the patient was not taken over.
      if (antwort.value(0) != QLatin1String("bereit") || frist.hasExpired()) return ergebnis;
      s.write("los\n");
      if (!s.waitForBytesWritten(rest())) return ergebnis;
      s.disconnectFromServer();
      ergebnis.answer = HandoverAnswer::Taken;
      return ergebnis;
    }
    if (frist.hasExpired()) return ergebnis;
    QThread::msleep(100);
  }
}

}  // namespace platform
