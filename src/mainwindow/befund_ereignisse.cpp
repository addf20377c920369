// Handlers of the screening tab: the six check boxes and the evaluation button.
#include <QCheckBox>
#include <QLabel>
#include <QSignalBlocker>

#include "datastore/DB_Interface.h"
#include "findings/befund.h"
#include "mainwindow/form/frmHaupt.h"
#include "platform/runtime_error.h"
#include "support/ShowErrMsg.h"

namespace {

// The findings go into the current record set: each table must stand on one of its records,
// all three with the same number; otherwise the user is told and nothing is written. Writes
// refused by another copy's lock are dropped without a word, as everywhere.
bool pruefe_datensatz() { return datenbank().aktueller_satz_schreibbar(); }

}  // namespace

void frmHaupt::chkmnu_Click(int index) {
  // All six items are written on every click, not only the clicked one.
  const QString label = QStringLiteral("Error in frmHaupt: Sub chkmnu_Click");
  if (wird_gefuellt) return;
  bool schreibbar = false;
  if (!schritt(label, [&] { schreibbar = pruefe_datensatz(); }) || !schreibbar) {
    // Nothing was stored: the box must not say otherwise.
    QCheckBox* box = chkmnu[size_t(index)];
    const QSignalBlocker still(box);
    box->setChecked(!box->isChecked());
    return;
  }
  schritt(label, [] { schreibe_befund_zurueck(); });
  for (const char* tabelle : {"PERSON", "CMDDAT1", "CMDDAT2"})
    schritt(label, [tabelle] { datenbank().schreibe_gesamt(QString::fromLatin1(tabelle)); });
}

void frmHaupt::cmd_auswertung_Click() {
  const QString label = QStringLiteral("Error in frmHaupt: Sub cmd_auswertung_Click");
  schritt(label, [] { werte_befund_aus(); });
  schritt(label, [this] { lblhinweis->setVisible(true); });
}
