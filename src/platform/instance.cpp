#include "platform/instance.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <cerrno>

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

// A hand-over is one line; anything longer is no hand-over of ours.
constexpr qsizetype kMaxLine = 64 * 1024;

}  // namespace

QString instanceLockPath() {
  QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::tempPath();
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder + QStringLiteral("trelvano-%1.instance").arg(::getuid());
}

bool probeInstanceLock(const QString& path) {
  if (heldFd >= 0) return false;
  const QByteArray name = QFile::encodeName(path);
  // Owner only: in a shared temporary folder another user must not be able to take it.
  const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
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
  path.chop(int(QStringLiteral(".instance").size()));
  return path + QStringLiteral(".socket");
}

bool listenForHandovers(std::function<void(const QString&)> empfang) {
  stopListeningForHandovers();
  if (heldFd < 0) return false;
  auto* s = new QLocalServer();
  s->setSocketOptions(QLocalServer::UserAccessOption);
  const QString path = instanceSocketPath();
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
      QObject::connect(c, &QLocalSocket::readyRead, c, [c, empfang] {
        if (!c->canReadLine()) {
          if (c->bytesAvailable() > kMaxLine) c->abort();
          return;
        }
        const QString text = QString::fromUtf8(c->readLine(kMaxLine)).chopped(1);
        c->write("ok\n");
        c->flush();
        c->disconnectFromServer();
        // Not inside the socket's signal: taking a patient over may open a message box.
        QTimer::singleShot(0, QCoreApplication::instance(), [empfang, text] { empfang(text); });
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
}

bool listensForHandovers() { return !server().isNull(); }

bool handOverToRunningInstance(const QString& text, int wartezeit_ms) {
  if (text.contains(QLatin1Char('\n'))) return false;
  const QString path = instanceSocketPath();
  const QDeadlineTimer frist(wartezeit_ms);
  while (true) {
    QLocalSocket s;
    s.connectToServer(path);
    if (s.waitForConnected(int(std::max<qint64>(1, frist.remainingTime())))) {
      s.write(text.toUtf8() + '\n');
      if (!s.waitForBytesWritten(int(std::max<qint64>(1, frist.remainingTime())))) return false;
      QByteArray antwort;
      while (!antwort.contains('\n') &&
             s.waitForReadyRead(int(std::max<qint64>(1, frist.remainingTime()))))
        antwort += s.readAll();
      antwort += s.readAll();
      return antwort.startsWith("ok\n");
    }
    if (frist.hasExpired()) return false;
    QThread::msleep(100);
  }
}

}  // namespace platform
