// Handlers of the screening tab: the six check boxes and the evaluation button.
#include <QLabel>

#include "datastore/DB_Interface.h"
#include "findings/befund.h"
#include "mainwindow/form/frmHaupt.h"
#include "support/ShowErrMsg.h"

void frmHaupt::chkmnu_Click(int) {
  // All six items are written on every click; the index does not matter.
  const QString label = QStringLiteral("Error in frmHaupt: Sub chkmnu_Click");
  if (wird_gefuellt) return;
  schritt(label, [] { schreibe_befund_zurück(); });
  for (const char* tabelle : {"PERSON", "CMDDAT1", "CMDDAT2"})
    schritt(label, [tabelle] { datenbank().schreibe_gesamt(QString::fromLatin1(tabelle)); });
}

void frmHaupt::cmd_auswertung_Click() {
  const QString label = QStringLiteral("Error in frmHaupt: Sub cmd_auswertung_Click");
  schritt(label, [] { werte_befund_aus(); });
  schritt(label, [this] { lblhinweis->setVisible(true); });
}
