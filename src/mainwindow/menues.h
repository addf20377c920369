#pragma once
#include <functional>

// Printing sits above the main window, so the start-up hands its print dialog in here.
// modal: true from the print buttons (DruckGDI), false from the menu entry "&Drucken".
// Without one the print entries do nothing.
void setze_druckdialog(std::function<void(bool modal)> zeige);
