// Start-up time: from starting the program's process to the end of Main (main window shown
// with the first patient, patient box filled), splash wait 0, 100,000 record sets. The second
// case holds the findings records in reverse order, so that aligning them on the first
// patient walks the whole of CMDDAT1 and CMDDAT2.
//
// Each iteration starts this executable again in its child role, which runs the real Main
// on a prepared program and data folder and reports on a pipe when Main has returned.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "app/programmstart.h"
#include "fixtures/table_builder.h"
#include "mainwindow/form/frmHaupt.h"
#include "platform/app.h"
#include "platform/dialog_runner.h"
#include "platform/instance.h"
#include "platform/messagebox.h"
#include "platform/settings.h"
#include "vdds/vdds_import.h"

extern char** environ;

namespace {

constexpr int kSaetze = 100000;
const char kKindRolle[] = "--startup-child";

// <root>/program (nowarning.txt, temp14.avi) and <root>/Morvask_Patientendaten with the tables.
QString baue_wurzel(const QString& p, bool umgekehrt) {
  QDir(p).mkpath("program");
  QDir(p).mkpath("Morvask_Patientendaten");
  QDir(p).mkpath("settings");
  for (const char* datei : {"/program/nowarning.txt", "/program/temp14.avi"}) {
    QFile f(p + datei);
    f.open(QIODevice::WriteOnly);
  }
  TableBuilder person, cmd1, cmd2;
  person.field("DATNUMMER", 10).field("ANREDE", 4).field("GEEHRTER", 20).field("VORNAME", 30)
      .field("NACHNAME", 30).field("STRASSE", 30).field("PLZ", 6).field("ORT", 30)
      .field("PATNR", 10).field("GEBDATUM", 8).field("UNTDATUM", 8).field("SERNR", 2);
  cmd1.field("DATNUMMER", 10).field("TWWW11", 60);
  cmd2.field("DATNUMMER", 10);
  for (int k = 0; k < 12; ++k) cmd2.field(QStringLiteral("T%1").arg(1341 + k), 1);
  for (int i = 1; i <= kSaetze; ++i) {
    const QString n = QString::number(i);
    const QString befund = QString::number(umgekehrt ? kSaetze + 1 - i : i);
    person.record({n, i % 2 ? "Herr" : "Frau", "", QStringLiteral("Vorname%1").arg(i % 311),
                   QStringLiteral("Nachname%1").arg(i % 977), "Hauptstraße 1", "12345",
                   "Musterstadt", QString::number(900000 + i), "01021960", "15032010", "0"});
    cmd1.record({befund});
    cmd2.record({befund, "J", "N", "N", "J", "N", "J", "N", "J", "N", "J", "N", "J"});
  }
  const QString daten = p + "/Morvask_Patientendaten/";
  person.write(daten + "person.fct");
  cmd1.write(daten + "cmddat1.fct");
  cmd2.write(daten + "cmddat2.fct");
  return p;
}

const QString& wurzel(bool umgekehrt) {
  static QTemporaryDir ordner[2];
  static QString pfad[2];
  if (pfad[umgekehrt].isEmpty())
    pfad[umgekehrt] = baue_wurzel(ordner[umgekehrt].path(), umgekehrt);
  return pfad[umgekehrt];
}

// Child role: every box and modal dialog is answered at once (and noted on standard error),
// so that an unexpected one cannot stall the measurement.
struct Stumm : platform::MessageBoxService, platform::DialogRunner {
  platform::MsgResult show(const platform::MsgRequest& r) override {
    std::fprintf(stderr, "message box: %s\n", qPrintable(r.text));
    return platform::MsgResult::OK;
  }
  int runModal(QDialog& d) override {
    std::fprintf(stderr, "dialog: %s\n", qPrintable(d.windowTitle()));
    d.hide();
    return 0;
  }
};

int kind(int argc, char** argv, const QString& root, int meldung) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Stumm stumm;
  platform::setMessageBoxService(&stumm);
  platform::setDialogRunner(&stumm);
  platform::setProgramFolder(root + "/program");
  platform::setSettingsFolder(root + "/settings");
  platform::setPreviousInstanceProbe([] { return false; });
  setze_kommandozeile(QStringList{});
  const bool ok = Main(0) && fhauptform && fhauptform->isVisible();
  const char c = ok ? '1' : '0';
  (void)::write(meldung, &c, 1);
  std::fflush(nullptr);
  std::_Exit(ok ? 0 : 1);
}

void BM_StartupToMainWindow(benchmark::State& state) {
  const QString root = wurzel(state.range(0) != 0);
  char selbst[4096] = {};
  const ssize_t n = ::readlink("/proc/self/exe", selbst, sizeof selbst - 1);
  if (n <= 0) {
    state.SkipWithError("no /proc/self/exe");
    return;
  }
  const QByteArray wurzel_arg = QFile::encodeName(root);
  for (auto _ : state) {
    int rohr[2];
    if (::pipe2(rohr, O_CLOEXEC) != 0) {
      state.SkipWithError("pipe");
      return;
    }
    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    posix_spawn_file_actions_adddup2(&aktionen, rohr[1], 3);  // dup2 clears FD_CLOEXEC
    char* args[] = {selbst, const_cast<char*>(kKindRolle), const_cast<char*>(wurzel_arg.data()),
                    nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int fehler = posix_spawn(&pid, selbst, &aktionen, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&aktionen);
    ::close(rohr[1]);
    char c = 0;
    const bool gemeldet = fehler == 0 && ::read(rohr[0], &c, 1) == 1;
    const auto ende = std::chrono::steady_clock::now();
    ::close(rohr[0]);
    int status = 0;
    if (fehler == 0) ::waitpid(pid, &status, 0);
    if (!gemeldet || c != '1') {
      state.SkipWithError("the start-up did not reach its end");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(ende - start).count());
  }
  state.counters["record_sets"] = kSaetze;
}
BENCHMARK(BM_StartupToMainWindow)
    ->ArgName("findings_reversed")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kKindRolle) == 0)
    return kind(argc, argv, QFile::decodeName(argv[2]), 3);
  ::benchmark::Initialize(&argc, argv);
  if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
