#pragma once
#include <QString>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <new>

#include "platform/runtime_error.h"

// The central error routine and the error tail every guarding procedure ends in.

// Reports one runtime error: releases the lock, logs it, shows the error dialog modally.
// Returns when the user chose "O&K"; ends the program when the user chose "&Abbruch".
// Called again while it runs (from a hook or an event during the dialog), it only logs the
// error and writes it to standard error.
void ShowErrMsg(int32_t& nummer, QString& text, QString& label, bool& fatal, QString& loesung,
                bool& information);

// Releases this copy's lock on the data folder; set by the start-up once the lock exists.
void setze_sperre_freigeben_hook(std::function<void()> hook);
// Takes the lock again when the report is closed with "O&K" (or the routine returns without
// a dialog) and this copy held it before the release.
void setze_sperre_wiedernehmen_hook(std::function<void()> hook);
// Closes the table files before "&Abbruch" ends the program.
void setze_dateien_schliessen_hook(std::function<void()> hook);
// Ends the process for "&Abbruch"; empty: std::_Exit. Tests set a hook that returns.
void setze_programmende_hook(std::function<void()> hook);

// What the program still owes others when it ends on its own (an abort, or the main window
// unloaded), e.g. the acknowledgement of patient files handed over and not taken over; set
// by the layer that owes it.
void setze_vor_programmende_hook(std::function<void()> hook);
// Runs that hook; both ways the program ends call it before the process is gone.
void vor_programmende();

// What "&Abbruch" does: closes the table files and releases the lock through their hooks,
// then ends the process at once (no unload handler runs).
void programm_abbrechen();

// True while ShowErrMsg runs.
bool fehlerroutine_aktiv();

// The error tail: report a caught error under the procedure's label and go on. The error's
// source and system error code fill the lines "Error Source: " and "Last DLL Error: ".
void melde_fehler(const platform::RuntimeError& e, const QString& label,
                  const QString& loesung = QString());

// The error routine without its dialog, where a modal report would hold up what the user
// asked for (the closing screen, which must close on time): the details are logged as
// ShowErrMsg logs them and written to standard error; the lock stays with this copy.
void protokolliere_fehler(const platform::RuntimeError& e, const QString& label,
                          const QString& loesung = QString());

// Runs one step of a procedure; a runtime error in it is reported (with the solution text
// loesung) and the procedure goes on with its next step. Returns false when the step failed.
template <class F>
bool schritt_mit_loesung(const QString& label, const QString& loesung, F&& step) {
  try {
    step();
    return true;
  } catch (const platform::RuntimeError& e) {
    melde_fehler(e, label, loesung);
  } catch (const std::bad_alloc&) {
    melde_fehler(platform::RuntimeError(7), label, loesung);
  } catch (const std::exception& e) {
    melde_fehler(platform::RuntimeError(51, QString::fromLocal8Bit(e.what())), label, loesung);
  }
  return false;
}

template <class F>
bool schritt(const QString& label, F&& step) {
  return schritt_mit_loesung(label, QString(), std::forward<F>(step));
}

// schritt for the helpers of the error routine itself: while the routine runs, a failure
// goes to standard error only, since reporting it would recurse.
template <class F>
bool schritt_in_fehlerroutine(const char* label, F&& step) {
  if (!fehlerroutine_aktiv()) return schritt(QString::fromLatin1(label), std::forward<F>(step));
  try {
    step();
    return true;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", label, e.what());
  }
  return false;
}
