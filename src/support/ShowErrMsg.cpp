// Placeholder until the error routine lands: prints and continues.
#include "support/ShowErrMsg.h"

#include <cstdio>

namespace {
std::function<void()>& freigabe() {
  static std::function<void()> h;
  return h;
}
std::function<void()>& schliessen() {
  static std::function<void()> h;
  return h;
}
}  // namespace

void setze_sperre_freigeben_hook(std::function<void()> hook) { freigabe() = std::move(hook); }
void setze_dateien_schliessen_hook(std::function<void()> hook) { schliessen() = std::move(hook); }

void ShowErrMsg(int32_t& nummer, QString& text, QString& label, bool&, QString&, bool&) {
  if (freigabe()) freigabe()();
  std::fprintf(stderr, "Error %d: %s (%s)\n", nummer, qPrintable(text), qPrintable(label));
}

void melde_fehler(const platform::RuntimeError& e, const QString& label, const QString& loesung) {
  int32_t n = e.number();
  QString t = e.text(), l = label, s = loesung;
  bool fatal = false, info = false;
  ShowErrMsg(n, t, l, fatal, s, info);
}
