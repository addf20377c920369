/*
 * Installs Qt's German translator once per process and makes German the default locale.
 */
#include "platform/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "platform/app.h"

namespace platform {

bool installGermanQtTranslations() {
  // Only success is remembered, so a call after a failure tries again; the application object owns
  // the translator.
  static QTranslator* installed = nullptr;
  if (installed) return true;
  auto* t = new QTranslator(QCoreApplication::instance());
  const QString name = QStringLiteral("qtbase_de");
  if (!t->load(name, programFolder()) &&
      !t->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete t;
    return false;
  }
  QCoreApplication::installTranslator(t);
  installed = t;
  return true;
}

void useGermanLocale() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

}  // namespace platform
