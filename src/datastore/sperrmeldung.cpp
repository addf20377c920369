#include "datastore/sperrmeldung.h"

#include "datastore/DB_Interface.h"
#include "platform/messagebox.h"

QString sperrmeldung() {
  return QStringLiteral(
      "Die Datenbanken sind gesperrt, bitte beenden Sie erst die weitere Instanz. Speichern "
      "neuer Werte ist nicht möglich.");
}

void zeige_sperrmeldung(const QString& titel) {
  // Refused for the re-read, which tells the user itself: no other copy holds the lock.
  if (neu_einlesen_noetig) return;
  platform::msgBox(sperrmeldung(), platform::MsgButtons::OK, platform::MsgIcon::Exclamation,
                   titel);
}
