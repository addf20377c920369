#pragma once
#include <functional>

#include "mainwindow/form/frmHaupt.h"

// Loading, resizing and closing of the main window.

// Creates the main window into fhauptform with its handlers and runs its load handler; the
// window stays hidden (the codec notice may have been shown meanwhile).
frmHaupt* lade_hauptform();

// Connects the window's own events: a size change runs Form_Resize; closing it (close box,
// close() from the menu or the start-up) first writes back the focused field
// (frmHaupt::schreibe_fokusfeld_zurueck, while wird_gefuellt is clear), then runs
// Form_Unload, which ends the program.
void verbinde_fensterereignisse(frmHaupt& f);

// The end of the program after the unload. Default: the event loop ends and main() returns;
// before the event loop runs (start-up) the process ends at once. Tests set a hook that
// records the end and returns; empty: the default again.
void setze_programmende_nach_entladen(std::function<void()> hook);
