/*
 * Builds the German texts the user sees when saving is refused because of the data folder's lock
 * file, and shows them in message boxes. sperrgrund probes the lock file itself, so
 * zeige_sperrmeldung can tell a lock held by another copy (the fixed wording) apart from a file
 * that cannot be opened at all (the file name plus a reason derived from the errno). Both show
 * functions stay silent while neu_einlesen_noetig is set.
 */
#include "datastore/sperrmeldung.h"

#include <cerrno>
#include <cstring>

#include "datastore/DB_Interface.h"
#include "datastore/semaphore.h"
#include "platform/messagebox.h"

QString sperrmeldung() {
  return QStringLiteral(
      "Die Datenbanken sind gesperrt, bitte beenden Sie erst die weitere Instanz. Speichern "
      "neuer Werte ist nicht möglich.");
}

QString sperrgrund() {
  const QString datei = sperrdatei_des_datenordners();
  if (datei.isEmpty()) return QString();
  const int fehler = probiere_sperre(datei);
  // 0 means the lock is free and EAGAIN means another open holds it; neither is an opening fault,
  // so no text comes back.
  if (fehler == 0 || fehler == EAGAIN) return QString();
  return sperrdatei_meldung(datei, fehler);
}

void zeige_sperrmeldung(const QString& titel) {
  // Refused for the re-read, which tells the user itself: no other copy holds the lock.
  if (neu_einlesen_noetig) return;
  // A lock file that cannot be opened at all is not another copy's doing.
  QString text = sperrgrund();
  // An empty reason, including the case of no data folder, falls back to the fixed wording about
  // another copy.
  if (text.isEmpty()) text = sperrmeldung();
  platform::msgBox(text, platform::MsgButtons::OK, platform::MsgIcon::Exclamation, titel);
}

// Errnos without a case of their own get the number and strerror's text after "Systemfehler", so
// an unexpected failure is still named.
QString sperrdatei_grund(int fehler) {
  switch (fehler) {
    case EROFS:
      return QStringLiteral("das Laufwerk ist schreibgeschützt");
    case EACCES:
    case EPERM:
      return QStringLiteral("keine Berechtigung");
    case EISDIR:
      return QStringLiteral("sie ist ein Ordner");
    case ENOENT:
    case ENOTDIR:
      return QStringLiteral("der Datenordner ist nicht vorhanden");
    case ENOSPC:
    case EDQUOT:
      return QStringLiteral("der Datenträger ist voll");
    case ENOLCK:
    case EOPNOTSUPP:
      return QStringLiteral("das Laufwerk unterstützt keine Dateisperren");
    default:
      return QStringLiteral("Systemfehler %1: %2")
          .arg(fehler)
          .arg(QString::fromLocal8Bit(std::strerror(fehler)));
  }
}

// With EROFS the text reads "Die Sperrdatei <datei> kann nicht geöffnet werden (das Laufwerk ist
// schreibgeschützt)." followed by the saving sentence.
QString sperrdatei_meldung(const QString& datei, int fehler) {
  return QStringLiteral("Die Sperrdatei ") + datei +
         QStringLiteral(" kann nicht geöffnet werden (") + sperrdatei_grund(fehler) +
         QStringLiteral("). Speichern neuer Werte ist nicht möglich.");
}

void zeige_sperrdatei_meldung(const QString& datei, int fehler, const QString& titel) {
  if (neu_einlesen_noetig) return;
  platform::msgBox(sperrdatei_meldung(datei, fehler), platform::MsgButtons::OK,
                   platform::MsgIcon::Exclamation, titel);
}
