#pragma once

// The program's start-up: from nothing to the shown main window with the first or the
// handed-over patient, in its fixed order (main window loaded hidden, splash and wait, data
// location, lock file, tables, findings, main window shown, VDDS hand-over, patient data,
// patient list, focus and patient-box text, previous-instance test).
//
// Returns true when the event loop should run. Where the program ends during start-up
// (tables missing, another copy running, "&Abbruch" in the error dialog) the process ends
// there; only when that end is hooked (tests) does Main return, with false.
bool Main(int splash_wartezeit_ms = 3000);
