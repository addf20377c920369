#include "support/ShowErrMsg.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <cstdlib>
#include <memory>

#include "platform/app.h"
#include "platform/clock.h"
#include "platform/cp1252.h"
#include "platform/dialog_runner.h"
#include "support/ErrorFunction.h"
#include "support/frmError.h"

namespace {
std::function<void()>& freigabe() {
  static std::function<void()> h;
  return h;
}
std::function<void()>& wiedernahme() {
  static std::function<void()> h;
  return h;
}
std::function<void()>& schliessen() {
  static std::function<void()> h;
  return h;
}
std::function<void()>& programmende() {
  static std::function<void()> h;
  return h;
}
std::function<void()>& vor_ende() {
  static std::function<void()> h;
  return h;
}

int tiefe = 0;

// The runtime's current error: what melde_fehler knows beyond number and text.
struct AktuellerFehler {
  int letzterSystemfehler = 0;
  QString quelle;
};
AktuellerFehler aktueller;

// A failing step of the routine is ignored; the routine goes on with the next one.
template <class F>
void versuche(F&& step) {
  try {
    step();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ShowErrMsg: %s\n", e.what());
  } catch (...) {
  }
}

// File, path and device errors: shown, not logged, and the user cannot end the program.
bool ist_information(int32_t nummer) {
  switch (nummer) {
    case 52: case 53: case 54: case 56: case 57: case 58: case 59: case 60: case 61: case 62:
    case 63: case 64: case 65: case 67: case 68: case 69: case 70: case 71: case 72: case 76:
    case 32755:
      return true;
    default:
      return false;
  }
}

QString programmordner() { return CorrectPath(platform::programFolder()); }

// Creates the log with its header block; false (with the reason) when that fails.
bool schreibe_kopf(QString* fehler) {
  QFile f(programmordner() + QStringLiteral("Errorlog.txt"));
  const QString nl = QStringLiteral("\r\n");
  const QString kopf =
      QStringLiteral("===================== General Information =====================") + nl +
      QStringLiteral("AppName: ") + platform::appTitle() + nl + QStringLiteral("Version: ") +
      GetVersion() + nl + QStringLiteral("Location: ") + platform::programFolder() + nl +
      QStringLiteral("===================== End General Information =================") + nl +
      nl;
  const QByteArray bytes = platform::toCp1252(kopf);
  // NewOnly: a log that appeared meanwhile is never truncated.
  const bool angelegt = f.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered);
  const bool ok = angelegt && f.write(bytes) == bytes.size() && f.flush();
  if (!ok && fehler) *fehler = f.fileName() + QStringLiteral(": ") + f.errorString();
  // A log without its header (a full disk) is not left behind: the next error creates it anew.
  if (!ok && angelegt) f.remove();
  return ok;
}

QString protokollnotiz(const QString& grund) {
  return QStringLiteral("Das Fehlerprotokoll konnte nicht geschrieben werden (") + grund +
         QStringLiteral(")\r\n");
}

void schreibe_stderr(const QString& text) {
  std::fprintf(stderr, "%s", text.toLocal8Bit().constData());
  std::fflush(stderr);
}

// Steps 3 to 9 without the dialog; returns the details (with a note when the log failed).
QString bearbeite(int32_t nummer, const QString& text, const QString& label, bool& fatal,
                  QString& loesung, bool& information) {
  if (text == QLatin1String("Out of Memory")) {
    fatal = true;
    information = false;
  }
  if (nummer == 7) {
    fatal = true;
    information = false;
  }
  versuche([&] {
    loesung = ReadIniFile(programmordner() + QStringLiteral("error.dat"),
                          QStringLiteral("Errors"), QString::number(nummer), QString());
  });
  QString notiz;
  bool ohne_kopf = false;
  versuche([&] {
    if (QFileInfo::exists(programmordner() + QStringLiteral("Errorlog.txt"))) return;
    QString grund;
    ohne_kopf = !schreibe_kopf(&grund);
    if (ohne_kopf) notiz = protokollnotiz(grund);
  });
  QString details;
  versuche([&] {
    details = frmError::Detailblock(nummer, text, loesung, aktueller.letzterSystemfehler,
                                    aktueller.quelle, label, platform::clock().now());
  });
  if (ist_information(nummer)) information = true;
  // Without its header the log stays absent rather than start with a details block.
  if (!information && !ohne_kopf) {
    versuche([&] {
      QString grund;
      if (!frmError::WritetoLog(details, &grund) && notiz.isEmpty())
        notiz = protokollnotiz(grund);
    });
  }
  if (!notiz.isEmpty()) {
    details += notiz;
    schreibe_stderr(QStringLiteral("frmError.WritetoLog: ") + notiz);
  }
  return details;
}

bool gui_vorhanden() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }
}  // namespace

void setze_sperre_freigeben_hook(std::function<void()> hook) { freigabe() = std::move(hook); }
void setze_sperre_wiedernehmen_hook(std::function<void()> hook) {
  wiedernahme() = std::move(hook);
}
void setze_dateien_schliessen_hook(std::function<void()> hook) { schliessen() = std::move(hook); }
void setze_programmende_hook(std::function<void()> hook) { programmende() = std::move(hook); }
void setze_vor_programmende_hook(std::function<void()> hook) { vor_ende() = std::move(hook); }

void vor_programmende() {
  // An error reported from the hook may end the program in turn.
  static bool laeuft = false;
  if (laeuft || !vor_ende()) return;
  laeuft = true;
  versuche([] { vor_ende()(); });
  laeuft = false;
}

bool fehlerroutine_aktiv() { return tiefe > 0; }

void programm_abbrechen() {
  versuche([] {
    if (schliessen()) schliessen()();
  });
  versuche([] {
    if (freigabe()) freigabe()();
  });
  // After the release: a message shown here holds no other workstation up.
  vor_programmende();
  std::fflush(nullptr);
  if (programmende()) {
    programmende()();
    return;
  }
  std::_Exit(0);
}

void ShowErrMsg(int32_t& nummer, QString& text, QString& label, bool& fatal, QString& loesung,
                bool& information) {
  if (tiefe > 0) {
    // Reported while the routine runs: no second dialog and no second release of the lock.
    ++tiefe;
    schreibe_stderr(bearbeite(nummer, text, label, fatal, loesung, information));
    --tiefe;
    return;
  }
  ++tiefe;
  struct Ende {
    ~Ende() {
      --tiefe;
      aktueller = AktuellerFehler{};
    }
  } ende;

  // 1. This copy no longer holds the lock while the report is shown; a copy that held it
  // takes it again when the routine returns.
  versuche([] {
    if (freigabe()) freigabe()();
  });
  struct Wiedernahme {
    ~Wiedernahme() {
      versuche([] {
        if (wiedernahme()) wiedernahme()();
      });
    }
  } wiedernahme_am_ende;

  // 2. The dialog, and the normal mouse pointer again.
  std::unique_ptr<frmError> dlg;
  if (gui_vorhanden()) {
    versuche([&] {
      while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
      dlg = std::make_unique<frmError>();
    });
  }

  // 3. to 9.
  const QString details = bearbeite(nummer, text, label, fatal, loesung, information);
  if (!dlg) {
    schreibe_stderr(details);
    return;
  }
  versuche([&] {
    dlg->SetzeDetails(details);
    dlg->SetForm();
    if (information) dlg->SetzeInformationsform(fatal);
    // 10.
    if (fatal) dlg->cmdOK->setEnabled(false);
    // 11.
    dlg->SetzeMeldung(frmError::ChangeErrMsg(nummer, text, label));
  });

  // 12. Modal, without an owner, until the dialog is hidden.
  versuche([&] { platform::runModal(*dlg); });
  // 13. Unloaded when dlg goes; the current error is cleared by Ende.
}

namespace {
void setze_aktuellen_fehler(const platform::RuntimeError& e) {
  aktueller.letzterSystemfehler = e.lastSystemError();
  // The runtime names the program as the source of the errors it raises itself.
  aktueller.quelle = e.source().isEmpty() ? platform::appTitle() : e.source();
}
}  // namespace

void protokolliere_fehler(const platform::RuntimeError& e, const QString& label,
                          const QString& loesung) {
  const AktuellerFehler vorher = aktueller;
  setze_aktuellen_fehler(e);
  bool fatal = false, info = false;
  QString s = loesung;
  schreibe_stderr(bearbeite(e.number(), e.text(), label, fatal, s, info));
  aktueller = vorher;
}

void melde_fehler(const platform::RuntimeError& e, const QString& label, const QString& loesung) {
  const AktuellerFehler vorher = aktueller;
  setze_aktuellen_fehler(e);
  int32_t n = e.number();
  QString t = e.text(), l = label, s = loesung;
  bool fatal = false, info = false;
  ShowErrMsg(n, t, l, fatal, s, info);
  if (tiefe > 0) aktueller = vorher;
}
