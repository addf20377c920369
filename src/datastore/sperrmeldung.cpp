#include "datastore/sperrmeldung.h"

#include "platform/messagebox.h"

QString sperrmeldung() {
  return QStringLiteral(
      "Die Datenbanken sind gesperrt, bitte beenden Sie erst die weitere Instanz. Speichern "
      "neuer Werte ist nicht möglich.");
}

void zeige_sperrmeldung(const QString& titel) {
  platform::msgBox(sperrmeldung(), platform::MsgButtons::OK, platform::MsgIcon::Exclamation,
                   titel);
}
