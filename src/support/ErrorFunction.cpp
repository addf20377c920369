/*
 * Helpers of the error module, each doing its work inside schritt_in_fehlerroutine: a thrown error
 * is reported, or only written to standard error while the error routine runs, and the function
 * returns its starting value (empty text, or the path unchanged).
 */
#include "support/ErrorFunction.h"

#include "platform/app.h"
#include "platform/profile.h"
#include "support/ShowErrMsg.h"

QString ReadIniFile(const QString& datei, const QString& sektion, const QString& schluessel,
                    const QString& vorgabe) {
  QString ergebnis;
  schritt_in_fehlerroutine("ErrorFunction.ReadIniFile", [&] {
    QString puffer;
    int n = platform::getPrivateProfileString(sektion, schluessel, vorgabe, puffer, 500, datei);
    // The count is clamped to 0..499 characters, so a negative count gives empty text.
    ergebnis = puffer.left(qBound(0, n, 499));
  });
  return ergebnis;
}

QString GetVersion() {
  QString ergebnis;
  schritt_in_fehlerroutine("ErrorFunction.GetVersion", [&] {
    ergebnis = QStringLiteral("%1.%2.%3")
                   .arg(platform::versionMajor())
                   .arg(platform::versionMinor())
                   .arg(platform::versionRevision());
  });
  return ergebnis;
}

QString CorrectPath(const QString& pfad) {
  QString ergebnis = pfad;
  schritt_in_fehlerroutine("ErrorMsg.CorrectPath", [&] {
    if (!pfad.endsWith(QLatin1Char('/'))) ergebnis = pfad + QLatin1Char('/');
  });
  return ergebnis;
}
