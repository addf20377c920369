// The Wine side of the VDDS tests: a practice program built for Windows (praxis.cpp) runs under
// Wine in a throwaway prefix, one per test program, with the real executable and its tables.
#pragma once
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

#include "fixtures/dateien.h"
#include "fixtures/gui_harness.h"
#include "platform/cp1252.h"
#include "platform/settings.h"
#include "support/cIniFile.h"
#include "vdds/vdds_ini.h"

namespace {

const QString kWine = QStringLiteral(TRELVANO_WINE);
const QString kWineserver = QStringLiteral(TRELVANO_WINESERVER);
const QString kPraxis = QStringLiteral(TRELVANO_PRAXIS_EXE);

// Everything Wine needs, in one temporary folder for the whole test program: the prefix, the
// settings of the program that Wine starts, its runtime folder and the INI files.
class WinePraxis : public GuiHarness {
 public:
  static void SetUpTestSuite() {
    if (kWine.isEmpty() || kPraxis.isEmpty()) return;
    wurzel_ = new QTemporaryDir();
    QDir(wurzel_->path()).mkpath(QStringLiteral("run"));
    ::chmod(QFile::encodeName(wurzel_->path() + QStringLiteral("/run")).constData(), 0700);
    // The first start makes the prefix; the practice program brings its VDDS_MMI.INI along.
    QString ausgabe;
    const int rc = wine({QStringLiteral("einrichten")}, &ausgabe);
    if (rc != 0 || !ausgabe.contains(QStringLiteral("ACP=1252")))
      einrichtung_ = QStringLiteral("praxis.exe einrichten: %1 %2").arg(rc).arg(ausgabe);
  }

  static void TearDownTestSuite() {
    if (!wurzel_) return;
    // Wine's processes end with the wineserver; nothing may outlive the test.
    QProcess ende;
    ende.setProcessEnvironment(umgebung(QString()));
    ende.start(kWineserver, {QStringLiteral("-w")});
    if (!ende.waitForFinished(30000)) {
      ADD_FAILURE() << "wineserver did not end";
      QProcess::execute(kWineserver, {QStringLiteral("-k")});
      ende.waitForFinished(10000);
    }
    delete wurzel_;
    wurzel_ = nullptr;
  }

 protected:
  void SetUp() override {
    GuiHarness::SetUp();
    if (kWine.isEmpty() || kPraxis.isEmpty()) {
      // The test set-up installs Wine and mingw; CI must never pass without them.
      if (qEnvironmentVariable("CI") == QLatin1String("true"))
        FAIL() << "wine64 or x86_64-w64-mingw32-g++ missing: run tools/setup.sh --tests";
      GTEST_SKIP() << "wine64 or x86_64-w64-mingw32-g++ missing: run tools/setup.sh --tests";
    }
    ASSERT_TRUE(einrichtung_.isEmpty()) << einrichtung_.toStdString();
    hatte_prefix_ = qEnvironmentVariableIsSet("WINEPREFIX");
    alter_prefix_ = qgetenv("WINEPREFIX");
    qputenv("WINEPREFIX", QFile::encodeName(prefix()));
    platform::setSettingsFolder(wurzel_->path() + QStringLiteral("/settings"));
    vdds_ini = cIniFile();
  }
  void TearDown() override {
    vdds_ini = cIniFile();
    platform::setSettingsFolder(QString());
    if (hatte_prefix_)
      qputenv("WINEPREFIX", alter_prefix_);
    else
      qunsetenv("WINEPREFIX");
    GuiHarness::TearDown();
  }

  static QString prefix() { return wurzel_->path() + QStringLiteral("/prefix"); }
  // Whether a copy of the program started after seit has ended its start-up: its last step
  // opens the socket for hand-overs in the runtime folder.
  static bool hochgefahren_seit(const QDateTime& seit) {
    const QFileInfoList sockets = QDir(wurzel_->path() + QStringLiteral("/run"))
                                      .entryInfoList({QStringLiteral("*.socket")}, QDir::System);
    for (const QFileInfo& s : sockets)
      if (s.lastModified() >= seit) return true;
    return false;
  }
  static QString ordner(const QString& name) {
    const QString pfad = wurzel_->path() + QLatin1Char('/') + name;
    QDir().mkpath(pfad);
    return pfad;
  }

  static QProcessEnvironment umgebung(const QString& display) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WINEPREFIX"), prefix());
    env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    // No Mono or Gecko installer prompts when the prefix is made.
    env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
    env.insert(QStringLiteral("DISPLAY"), display);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // For the program that Wine starts: its settings store and its single-instance lock.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), wurzel_->path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), wurzel_->path() + QStringLiteral("/run"));
    return env;
  }

  // praxis.exe under Wine; its exit code, or -1 when it did not end in time.
  static int wine(const QStringList& argumente, QString* ausgabe = nullptr,
                  const QString& display = QString()) {
    QProcess p;
    p.setProcessEnvironment(umgebung(display));
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(kWine, QStringList{kPraxis} + argumente);
    p.closeWriteChannel();
    const bool fertig = p.waitForFinished(120000);
    if (!fertig) {
      p.kill();
      p.waitForFinished(5000);
    }
    if (ausgabe) *ausgabe = platform::fromCp1252(p.readAll());
    return fertig && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }

  static inline QTemporaryDir* wurzel_ = nullptr;
  static inline QString einrichtung_;
  bool hatte_prefix_ = false;
  QByteArray alter_prefix_;
};



// A table file's record count once all its records are on disk; -1 before.
int saetze_auf_platte(const QString& datei) {
  const QByteArray b = dateiinhalt(datei);
  if (b.size() < 32) return -1;
  const auto anzahl = qFromLittleEndian<quint32>(b.constData() + 4);
  const auto kopf = qFromLittleEndian<quint16>(b.constData() + 8);
  const auto laenge = qFromLittleEndian<quint16>(b.constData() + 10);
  return b.size() >= qsizetype(kopf) + qsizetype(anzahl) * laenge ? int(anzahl) : -1;
}

// The processes running this executable (Wine starts it detached from its own processes).
QList<qint64> prozesse_von(const QString& programm) {
  QList<qint64> pids;
  for (const QString& eintrag : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool zahl = false;
    const qint64 pid = eintrag.toLongLong(&zahl);
    if (zahl && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == programm)
      pids << pid;
  }
  return pids;
}

void beende(const QString& programm) {
  for (const qint64 pid : prozesse_von(programm)) ::kill(pid_t(pid), SIGTERM);
  QElapsedTimer uhr;
  uhr.start();
  while (!prozesse_von(programm).isEmpty() && uhr.elapsed() < 10000) QThread::msleep(50);
  for (const qint64 pid : prozesse_von(programm)) ::kill(pid_t(pid), SIGKILL);
}

// A virtual X server for the program that Wine starts: Wine passes no QT_ variable on to a
// native program, so the offscreen platform cannot be asked for there.
struct Xvfb {
  Xvfb() {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) return;
    p.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                   QStringLiteral("1024x768x24")});
    QByteArray zeile;
    while (!zeile.contains('\n') && p.waitForReadyRead(10000)) zeile += p.readAllStandardOutput();
    if (zeile.trimmed().isEmpty()) return;
    display = QLatin1Char(':') + QString::fromLatin1(zeile.trimmed());
  }
  ~Xvfb() {
    p.terminate();
    if (!p.waitForFinished(5000)) p.kill();
    p.waitForFinished(5000);
  }
  QProcess p;
  QString display;
};


}  // namespace
