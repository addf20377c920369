// A practice program under Wine presses its VDDS button for one patient after another while
// the program stays open: the first press starts the program, the second one's start hands its
// patient over to the running copy and ends.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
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
#include "vdds/vdds_ini.h"
#include "vdds/vdds_registrierung.h"

[[maybe_unused]] static void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace {

const QString kWine = QStringLiteral(TRELVANO_WINE);
const QString kWineserver = QStringLiteral(TRELVANO_WINESERVER);
const QString kPraxis = QStringLiteral(TRELVANO_PRAXIS_EXE);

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

class WineLaufendeKopie : public GuiHarness {
 protected:
  void SetUp() override {
    GuiHarness::SetUp();
    if (kWine.isEmpty() || kPraxis.isEmpty()) {
      if (qEnvironmentVariable("CI") == QLatin1String("true"))
        FAIL() << "wine64 or x86_64-w64-mingw32-g++ missing: run tools/setup.sh --tests";
      GTEST_SKIP() << "wine64 or x86_64-w64-mingw32-g++ missing: run tools/setup.sh --tests";
    }
    ASSERT_TRUE(wurzel.isValid());
    QDir(wurzel.path()).mkpath(QStringLiteral("run"));
    ::chmod(QFile::encodeName(wurzel.path() + QStringLiteral("/run")).constData(), 0700);
    hatte_prefix = qEnvironmentVariableIsSet("WINEPREFIX");
    alter_prefix = qgetenv("WINEPREFIX");
    qputenv("WINEPREFIX", QFile::encodeName(prefix()));
    platform::setSettingsFolder(wurzel.path() + QStringLiteral("/settings"));
    vdds_ini = cIniFile();
  }
  void TearDown() override {
    if (!programm.isEmpty()) {
      for (const qint64 pid : prozesse_von(programm)) ::kill(pid_t(pid), SIGKILL);
    }
    if (!kWine.isEmpty() && QDir(prefix()).exists()) {
      QProcess ende;
      ende.setProcessEnvironment(umgebung(QString()));
      ende.start(kWineserver, {QStringLiteral("-k")});
      ende.waitForFinished(30000);
    }
    vdds_ini = cIniFile();
    platform::setSettingsFolder(QString());
    if (hatte_prefix)
      qputenv("WINEPREFIX", alter_prefix);
    else
      qunsetenv("WINEPREFIX");
    GuiHarness::TearDown();
  }

  QString prefix() const { return wurzel.path() + QStringLiteral("/prefix"); }

  QProcessEnvironment umgebung(const QString& display) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WINEPREFIX"), prefix());
    env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
    env.insert(QStringLiteral("DISPLAY"), display);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // For the program that Wine starts: its settings store, its instance lock and socket.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), wurzel.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), wurzel.path() + QStringLiteral("/run"));
    return env;
  }

  // praxis.exe under Wine; its exit code, or -1 when it did not end in time.
  int wine(const QStringList& argumente, QString* ausgabe, const QString& display = QString()) {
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
    *ausgabe = platform::fromCp1252(p.readAll());
    return fertig && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }

  QTemporaryDir wurzel;
  bool hatte_prefix = false;
  QByteArray alter_prefix;
  QString programm;
};

// A virtual X server for the program that Wine starts.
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

TEST_F(WineLaufendeKopie, TwoPatientsInARowReachTheOneRunningCopy) {
  QString ausgabe;
  ASSERT_EQ(wine({QStringLiteral("einrichten")}, &ausgabe), 0) << ausgabe.toStdString();
  ASSERT_EQ(QProcess::execute(QStringLiteral("cp"),
                              {QStringLiteral("-a"), QStringLiteral(TRELVANO_PROGRAM_DIR "/."),
                               programmordner()}),
            0);
  ASSERT_TRUE(schreibe_dateiinhalt(programmordner() + QStringLiteral("/nowarning.txt"), ""));
  Satz albers = satz(QStringLiteral("1"), QStringLiteral("Albers"), QStringLiteral("Anna"));
  albers.patnr = QStringLiteral("100");
  schreibeTabellen({albers});
  programm = QFileInfo(programmordner() + QStringLiteral("/trelvano")).canonicalFilePath();
  ASSERT_FALSE(programm.isEmpty());
  ASSERT_TRUE(trage_in_vdds_ein());

  Xvfb x;
  ASSERT_FALSE(x.display.isEmpty()) << "no Xvfb";
  const auto saetze = [&] {
    return saetze_auf_platte(datenordner() + QStringLiteral("person.fct"));
  };
  const auto warte_auf = [&](int n) {
    QElapsedTimer uhr;
    uhr.start();
    while (saetze() != n && uhr.elapsed() < 30000) QThread::msleep(50);
    return saetze();
  };
  const auto quittung = [](const QString& a) {
    QMap<QString, QString> werte;
    for (const QString& zeile : a.split(QLatin1Char('\n'))) {
      const qsizetype gleich = zeile.indexOf(QLatin1Char('='));
      if (gleich > 0) werte[zeile.left(gleich)] = zeile.mid(gleich + 1).trimmed();
    }
    return werte.value(QStringLiteral("READY")) + QLatin1Char('/') +
           werte.value(QStringLiteral("ERRORLEVEL"));
  };

  // The first press starts the program, which stays open.
  ASSERT_EQ(wine({QStringLiteral("uebergabe"), QStringLiteral("C:\\users\\Public\\pat1.ini"),
                  QStringLiteral("4712"), QStringLiteral("Erster"), QStringLiteral("Emil")},
                 &ausgabe, x.display),
            0)
      << ausgabe.toStdString();
  EXPECT_EQ(quittung(ausgabe), "1/0");
  EXPECT_EQ(warte_auf(2), 2);
  const QList<qint64> erste = prozesse_von(programm);
  ASSERT_EQ(erste.size(), 1);

  // The second press: its start hands the patient over and ends; the running copy stores it
  // and acknowledges.
  ASSERT_EQ(wine({QStringLiteral("uebergabe"), QStringLiteral("C:\\users\\Public\\pat2.ini"),
                  QStringLiteral("4713"), QStringLiteral("Zweiter"), QStringLiteral("Zora")},
                 &ausgabe, x.display),
            0)
      << ausgabe.toStdString();
  EXPECT_EQ(quittung(ausgabe), "1/0");
  EXPECT_EQ(warte_auf(3), 3);
  QElapsedTimer uhr;
  uhr.start();
  while (prozesse_von(programm) != erste && uhr.elapsed() < 10000) QThread::msleep(50);
  EXPECT_EQ(prozesse_von(programm), erste) << "the later start ended, the first one runs on";

  // The first patient once more: found, nothing stored.
  ASSERT_EQ(wine({QStringLiteral("uebergabe"), QStringLiteral("C:\\users\\Public\\pat3.ini"),
                  QStringLiteral("4712"), QStringLiteral("Erster"), QStringLiteral("Emil")},
                 &ausgabe, x.display),
            0)
      << ausgabe.toStdString();
  EXPECT_EQ(quittung(ausgabe), "1/0");
  QThread::msleep(300);

  const QJsonArray person = dbfread_saetze(datenordner() + QStringLiteral("person.fct"));
  ASSERT_EQ(person.size(), 3);
  EXPECT_EQ(person[1].toObject()[QStringLiteral("PATNR")].toString(), "4712");
  EXPECT_EQ(person[1].toObject()[QStringLiteral("NACHNAME")].toString(), "Erster");
  EXPECT_EQ(person[2].toObject()[QStringLiteral("PATNR")].toString(), "4713");
  EXPECT_EQ(person[2].toObject()[QStringLiteral("NACHNAME")].toString(), "Zweiter");
  for (const char* tabelle : {"cmddat1.fct", "cmddat2.fct"})
    EXPECT_EQ(dbfread_saetze(datenordner() + QString::fromLatin1(tabelle)).size(), 3) << tabelle;
  EXPECT_EQ(prozesse_von(programm), erste);
}

}  // namespace
