#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>

// INI-file access on the private-profile functions. The object remembers a file, a section,
// a key and a default; every read and write goes to the file, nothing is cached.
class cIniFile {
 public:
  // Result of the last write, delete included: non-zero for success. Reads leave it alone.
  int32_t LastReturnCode() const { return m_lastReturnCode; }
  bool Success() const { return m_lastReturnCode != 0; }

  const QString& Default() const { return m_default; }
  void setDefault(const QString& s) { m_default = s; }
  const QString& Path() const { return m_path; }
  void setPath(const QString& s) { m_path = s; }
  const QString& Key() const { return m_key; }
  void setKey(const QString& s) { m_key = s; }
  const QString& Section() const { return m_section; }
  void setSection(const QString& s) { m_section = s; }

  // Key in Section of Path, at most 254 characters; Default when any of them is missing.
  QString Value() const;
  // Writes Key=sValue (NUL characters removed); the empty text keeps the key with no value.
  void setValue(const QString& sValue);
  void DeleteKey();
  void DeleteSection();

  // Key names of Section, or section names of Path, each followed by one NUL.
  QString INISection() const;
  QString Sections() const;

  // Fill sKey with the names in file order (sKey[0] is the first) and iCount with their number;
  // a missing section or file gives an empty list. Section names that are empty are skipped.
  void EnumerateCurrentSection(QStringList& sKey, int32_t& iCount) const;
  void EnumerateAllSections(QStringList& sSections, int32_t& iCount) const;

 private:
  QString m_path;
  QString m_section;
  QString m_key;
  QString m_default;
  int32_t m_lastReturnCode = 0;
};
