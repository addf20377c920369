/*
 * Runs one step, reporting a runtime error, an out-of-memory or a standard exception under label
 * with loesung; true only when the step completed.
 */
#pragma once
#include <QString>
#include <new>

#include "support/ShowErrMsg.h"

// schritt() for procedures whose reports carry a solution text.
template <class F>
bool schritt_mit_loesung(const QString& label, const QString& loesung, F&& step) {
  // Any other exception type passes through uncaught.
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
