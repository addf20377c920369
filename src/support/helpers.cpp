/*
 * Holds path, text and file helpers shared across the program, most of them run inside schritt
 * under a name that identifies them. Paths are "/"-separated text, and folders come back ending in
 * "/". nurpfad and Pfad_hoch cut at the last "/" and finish through pathcomplete, while
 * nur_laufwerk turns a bare drive or empty text into a root folder. leer1, doppelt, pathcomplete
 * and MakeDIR change the caller's variable as well as returning a result. dateivorhanden and
 * datei_im_ordner only test the file system; CopyFile and MakeDIR change it.
 */
#include "support/helpers.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/app.h"
#include "platform/fileops.h"
#include "platform/messagebox.h"
#include "platform/runtime_error.h"
#include "support/ShowErrMsg.h"

bool meldungen_an = false;

void meldetext(const QString& text) {
  schritt(QStringLiteral("Module1: Sub meldetext"), [&] {
    if (meldungen_an)
      platform::msgBox(text, platform::MsgButtons::OK, platform::MsgIcon::None,
                       platform::appTitle());
  });
}

QString leer(const QString& wert) {
  QString ergebnis = wert;
  schritt(QStringLiteral("Module2: Function leer"), [&] {
    // Only a null string changes; empty and other text pass unchanged.
    if (wert.isNull()) ergebnis = QStringLiteral("");
  });
  return ergebnis;
}

QString leer1(QString& wert) {
  QString ergebnis;
  schritt(QStringLiteral("Module2: Function leer1"), [&] {
    wert = leer(wert);
    // A null value becomes "" in the caller's variable and " " as the result; "abc" stays "abc".
    ergebnis = wert.isEmpty() ? QStringLiteral(" ") : wert;
  });
  return ergebnis;
}

QString doppelt(QString& text) {
  schritt(QStringLiteral("Module2: Function doppelt"), [&] {
    // Text without a double blank is returned untouched.
    if (!text.contains(QLatin1String("  "))) return;
    QString neu;
    neu.reserve(text.size());
    // A blank is dropped when the text built so far already ends with one, so "a   b  c" becomes
    // "a b c".
    for (QChar c : std::as_const(text))
      if (!(c == QLatin1Char(' ') && neu.endsWith(QLatin1Char(' ')))) neu += c;
    text = neu;
  });
  return text;
}

QString nurdatei(const QString& pfad) {
  QString ergebnis;
  schritt(QStringLiteral("Error in y_work_together: Function nurdatei"), [&] {
    if (pfad.isEmpty()) return;  // no value
    // With no "/", lastIndexOf gives -1 and the whole text is returned; "/x/y.txt" gives "y.txt",
    // "/x/" gives "".
    ergebnis = pfad.mid(pfad.lastIndexOf(QLatin1Char('/')) + 1);
  });
  return ergebnis;
}

namespace {
// A lone drive ("C:") or nothing at all stands for a root folder.
bool nur_laufwerk(const QString& s) { return s.indexOf(QLatin1Char(':')) + 1 == s.size(); }
}  // namespace

QString nurpfad(QString pfad) {
  QString ergebnis = QStringLiteral("");
  schritt(QStringLiteral("Error in y_work_together: Function nurpfad"), [&] {
    // "/home/x.txt" gives "/home/"; "/x" cuts to empty text, which nur_laufwerk turns into "/".
    const int i = int(pfad.lastIndexOf(QLatin1Char('/')));
    if (i < 0) return;  // no folder part
    QString s = pfad.left(i);
    if (nur_laufwerk(s)) s += QLatin1Char('/');
    ergebnis = pathcomplete(s);
  });
  return ergebnis;
}

QString Pfad_hoch(QString pfad) {
  QString ergebnis = QStringLiteral("");
  schritt(QStringLiteral("Error in y_work_together: Function Pfad_hoch"), [&] {
    QString t = pfad;
    // The trailing "/" is dropped first, so "/home/user/" gives "/home/". A bare "abc" comes back
    // as it is, and "/" gives empty text.
    if (t.endsWith(QLatin1Char('/'))) t.chop(1);
    if (t.isEmpty()) return;
    const int i = int(t.lastIndexOf(QLatin1Char('/')));
    if (i < 0) {
      ergebnis = t;
      return;
    }
    QString s = t.left(i);
    if (nur_laufwerk(s)) s += QLatin1Char('/');
    ergebnis = pathcomplete(s);
  });
  return ergebnis;
}

QString pathcomplete(QString& pfad) {
  schritt(QStringLiteral("Error in y_work_together: Function pathcomplete"), [&] {
    if (!pfad.endsWith(QLatin1Char('/'))) pfad += QLatin1Char('/');
  });
  return pfad;
}

bool dateivorhanden(QString pfad) {
  // Reports nothing: a missing drive, a device that is not ready or an invalid path is false.
  try {
    pfad = pfad.trimmed();
    // A path whose file part is blank, such as one ending in "/", is tested as a folder.
    if (nurdatei(pfad).trimmed().isEmpty()) {
      QString ordner = nurpfad(pfad);
      return QFileInfo(pathcomplete(ordner)).isDir();
    }
    return QFileInfo(pfad).isFile();
  } catch (...) {
    // Any exception from the helpers becomes a plain false.
    return false;
  }
}

QString datei_im_ordner(const QString& ordner, const QString& name) {
  const QString genau = ordner + name;
  struct stat st {};
  // S_ISREG makes a folder with the exact name fall through to the case-insensitive search.
  if (::stat(QFile::encodeName(genau).constData(), &st) == 0 && S_ISREG(st.st_mode)) return genau;
  const QString gefunden = platform::entryIgnoringCase(ordner, name, true);
  // When no entry matches, the exact path is returned for a file yet to be created.
  return gefunden.isEmpty() ? genau : ordner + gefunden;
}

void CopyFile(const QString& quelle, const QString& ziel) {
  schritt(QStringLiteral("Error in y_work_together: Sub CopyFile"), [&] { platform::copyFileReplacing(quelle, ziel); });
}

void MakeDIR(QString& ordner) {
  schritt(QStringLiteral("Error in y_work_together: Sub MakeDIR"), [&] {
    ordner = ordner.trimmed();
    // The trailing "/" is cut before mkdir, and only the last level is created, so its parent must
    // already exist.
    if (ordner.endsWith(QLatin1Char('/'))) ordner.chop(1);
    meldetext(QStringLiteral("MakeDIR: ") + ordner);
    // Any mkdir failure goes to platform::throwErrno, an existing folder (EEXIST) included; the
    // umask reduces 0777.
    if (::mkdir(QFile::encodeName(ordner).constData(), 0777) != 0) platform::throwErrno(ordner, true);
  });
}
