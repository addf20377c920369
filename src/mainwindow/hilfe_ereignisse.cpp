// Handlers of the help pane and the side tab bar.
#include <QTabWidget>

#include "findings/hilfe.h"
#include "mainwindow/form/frmHaupt.h"
#include "support/ShowErrMsg.h"

void frmHaupt::mstmenu_Click(int) {
  const QString label = QStringLiteral("Error in frmHaupt: Sub mstmenu_Click");
  // Help reached by changing tabs pages on at the end of a topic.
  schritt(label, [] {
    if (hilfethema.isEmpty()) hilfethema = QStringLiteral("SSTAB");
  });
  // The program changes the tab itself (lade_hilfe): the flag stays set.
  if (wird_gefuellt) return;

  // The tab actions (help overview, focus on the first-name box, notes header) go here.

  wird_gefuellt = false;
}
