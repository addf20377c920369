#pragma once
#include <QString>
#include <cstdint>
#include <functional>
#include <new>

#include "platform/runtime_error.h"

// The central error routine and the error tail every guarding procedure ends in.

// Reports one runtime error: releases the lock, logs it, shows the error dialog modally.
// Returns when the user chose "O&K"; ends the program when the user chose "&Abbruch".
void ShowErrMsg(int32_t& nummer, QString& text, QString& label, bool& fatal, QString& loesung,
                bool& information);

// Releases this copy's lock on the data folder; set by the start-up once the lock exists.
void setze_sperre_freigeben_hook(std::function<void()> hook);
// Closes the table files before "&Abbruch" ends the program.
void setze_dateien_schliessen_hook(std::function<void()> hook);

// The error tail: report a caught error under the procedure's label and go on.
void melde_fehler(const platform::RuntimeError& e, const QString& label,
                  const QString& loesung = QString());

// Runs one step of a procedure; a runtime error in it is reported and the procedure goes on
// with its next step. Returns false when the step failed.
template <class F>
bool schritt(const QString& label, F&& step) {
  try {
    step();
    return true;
  } catch (const platform::RuntimeError& e) {
    melde_fehler(e, label);
  } catch (const std::bad_alloc&) {
    melde_fehler(platform::RuntimeError(7), label);
  } catch (const std::exception& e) {
    melde_fehler(platform::RuntimeError(51, QString::fromLocal8Bit(e.what())), label);
  }
  return false;
}
