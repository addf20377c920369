#pragma once

// Qt's own texts (file dialog, standard buttons, context menus) in German, like the rest of
// the program.
namespace platform {

// Installs Qt's German translations ("qtbase_de") once per run: from the program folder when
// a copy stands there, else from Qt's translations folder. False when none could be loaded;
// Qt's texts then stay English.
bool installGermanQtTranslations();

// Makes German the locale of Qt's own texts that follow no translation (dates, sizes, file
// types in the file dialog), whatever the environment's locale is.
void useGermanLocale();

}  // namespace platform
