#pragma once
#include "mainwindow/form/frmHaupt.h"

// Creates the main window into fhauptform with every handler connected; the window is not
// shown. An existing main window is deleted first.
frmHaupt* erzeuge_hauptform();
