/*
 * Reads and writes per-user INI settings through QSettings. Each call opens the application's file
 * under settingsFolder() afresh, so no state is held between calls except the folder override.
 * Writes are synced at once, and a failed write becomes RuntimeError 75.
 */
#include "platform/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include "platform/runtime_error.h"

namespace platform {
namespace {

QString& folderOverride() {
  static QString folder;
  return folder;
}

QString storeFile(const QString& application) {
  return settingsFolder() + QLatin1Char('/') + application + QStringLiteral(".ini");
}

QString groupKey(const QString& section, const QString& key) {
  // A null key addresses the whole section, which deleteSetting uses to remove a group. An empty
  // non-null key gives "section/".
  return key.isNull() ? section : section + QLatin1Char('/') + key;
}

void checkWritten(QSettings& s) {
  // sync() forces the write now, so a failure is caught and thrown here.
  s.sync();
  if (s.status() != QSettings::NoError) throw RuntimeError::about(75, s.fileName());
}

}  // namespace

QString settingsFolder() {
  if (!folderOverride().isEmpty()) return folderOverride();
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/Morvask");
}

void setSettingsFolder(const QString& folder) {
  QString f = folder;
  while (f.size() > 1 && f.endsWith(QLatin1Char('/'))) f.chop(1);
  folderOverride() = f;
}

QString getSetting(const QString& application, const QString& section, const QString& key,
                   const QString& def) {
  QSettings s(storeFile(application), QSettings::IniFormat);
  const QVariant v = s.value(groupKey(section, key));
  if (!v.isValid()) return def;
  // A hand-edited value with commas comes back as a list.
  if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QStringLiteral(", "));
  return v.toString();
}

void saveSetting(const QString& application, const QString& section, const QString& key,
                 const QString& value) {
  if (!QDir().mkpath(settingsFolder())) throw RuntimeError::about(76, settingsFolder());
  QSettings s(storeFile(application), QSettings::IniFormat);
  // A null value is stored as an empty string, so reading it back gives "" rather than def.
  s.setValue(groupKey(section, key), value.isNull() ? QString(QLatin1String("")) : value);
  checkWritten(s);
}

void deleteSetting(const QString& application, const QString& section, const QString& key) {
  const QString file = storeFile(application);
  // Returning here keeps a delete from creating a file.
  if (!QFileInfo::exists(file)) return;
  QSettings s(file, QSettings::IniFormat);
  const QString k = groupKey(section, key);
  // k may be a key or a group; when it is neither, nothing is written.
  if (!s.contains(k) && !s.childGroups().contains(k)) return;
  s.remove(k);
  checkWritten(s);
}

}  // namespace platform
