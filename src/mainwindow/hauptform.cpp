#include "mainwindow/hauptform.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>

#include "datastore/frmDatenbankpfad.h"
#include "mainwindow/hauptform_laden.h"

frmHaupt* erzeuge_hauptform() {
  zerstoere_hauptform();
  fhauptform = new frmHaupt;
  fhauptform->verbinde_ereignisse();
  return fhauptform;
}

// Every handler of the main window is connected here, once, after all controls exist (the tab
// control's change must not fire for the tabs being added). Code that "presses" a button
// calls its handler directly; code that sets a combo's text or index goes through
// platform::setComboText / setComboIndex so that Change / Click run as for the user.
void frmHaupt::verbinde_ereignisse() {
  using namespace platform;

  // Screening tab
  for (int i = 0; i < 6; ++i) onCheckClick(chkmnu[i], [this, i] { chkmnu_Click(i); });
  onButtonClick(cmd_auswertung, [this] { cmd_auswertung_Click(); });

  // Patient selection and the patient box
  verbinde_patientenauswahl();

  // Patient fields and notes
  verbinde_patientenfelder();
  schreibe_fokusfeld_zurueck = [this] { return speichere_eingaben(); };
  // Typed in this window while the modeless data-folder dialog stood open.
  frmDatenbankpfad::setze_vor_dem_ende([w = QPointer<frmHaupt>(this)] {
    return !w || w->speichere_eingaben();
  });

  // Help pane and side tab bar
  onTabChange(mstmenu, [this](int vorher) { mstmenu_Click(vorher); });
  verbinde_hilfe();

  // Menus and command buttons
  verbinde_menues();

  // Load, resize and unload
  verbinde_fensterereignisse(*this);
  fokus->onLostFocus(lstzeitpunkt, [this] { lstzeitpunkt_LostFocus(); });
  // Only the user's scrolling: code selecting an entry scrolls the list too.
  QObject::connect(lstzeitpunkt->verticalScrollBar(), &QScrollBar::actionTriggered, this,
                   [this](int) { lstzeitpunkt_Scroll(); });
}
