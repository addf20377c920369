#pragma once
#include <QString>

// The per-user settings store: text values addressed by application, section and key.
// Each application is one INI file (QSettings, INI format) in the store's folder, each section
// a group of it.
namespace platform {

// The value of key, or def when the application, section or key does not exist.
QString getSetting(const QString& application, const QString& section, const QString& key,
                   const QString& def = QString());
// Stores value, creating what is missing. Throws RuntimeError 76 or 75 when the store cannot be
// written.
void saveSetting(const QString& application, const QString& section, const QString& key,
                 const QString& value);
// Removes key, or with a null key the whole section. Removing what is not there does nothing.
void deleteSetting(const QString& application, const QString& section,
                   const QString& key = QString());

// The store's folder: "Morvask" in the user's configuration folder, unless overridden.
QString settingsFolder();
// Points the store elsewhere (tests); an empty folder restores the default.
void setSettingsFolder(const QString& folder);

}  // namespace platform
