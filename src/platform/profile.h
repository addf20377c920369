#pragma once
#include <QString>

// The private-profile (INI file) functions with the Windows semantics that files shared with
// practice programs rely on. Files are Windows-1252. A null QString stands for the NULL
// pointer of the classic calls.
namespace platform {

// Copies the value of key in section (or, with a null key, the section's key names; with a
// null section, the section names; each list entry ended by '\0') into out, cut to size - 1
// characters as the classic call cuts it, and returns the number of characters copied.
// A missing file, section or key gives def.
int getPrivateProfileString(const QString& section, const QString& key, const QString& def,
                            QString& out, int size, const QString& file);

// Writes value under key in section, editing the file in place. A null value deletes the key,
// a null key deletes the section. Returns false when the file cannot be written.
bool writePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& file);

}  // namespace platform
