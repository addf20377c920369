/*
 * Wraps one private-profile file through a cIniFile's path, section, key and default: it reads and
 * writes a value, deletes a key or a section, and lists a section's keys or the file's sections.
 * Every property goes through text(), so an unset property reaches the platform calls as empty
 * text. Only the deliberately null key or section asks for a list or a delete. The write calls
 * record 1 or 0 in m_lastReturnCode.
 */
#include "support/cIniFile.h"

#include "platform/profile.h"

namespace {

// An empty property is passed on as "", never NULL: only a null key or section
// lists or deletes.
QString text(const QString& s) { return s.isNull() ? QString(QLatin1String("")) : s; }

// Splits a NUL-ended list; text after the last NUL is not taken.
void split(const QString& list, bool skipEmpty, QStringList& names, int32_t& count) {
  names.clear();
  count = 0;
  qsizetype start = 0;
  // Each NUL ends one name: "a\0\0b\0" gives "a", "", "b" (count 3), or "a", "b" when skipEmpty.
  for (qsizetype nul = list.indexOf(QChar(0)); nul >= 0; nul = list.indexOf(QChar(0), start)) {
    const QString name = list.mid(start, nul - start);
    if (!(skipEmpty && name.isEmpty())) {
      names.append(name);
      ++count;
    }
    start = nul + 1;
  }
}

}  // namespace

QString cIniFile::Value() const {
  QString out;
  platform::getPrivateProfileString(text(m_section), text(m_key), text(m_default), out, 255,
                                    text(m_path));
  return out;
}

void cIniFile::setValue(const QString& sValue) {
  QString v = text(sValue);
  v.remove(QChar(0));
  m_lastReturnCode =
      platform::writePrivateProfileString(text(m_section), text(m_key), v, text(m_path)) ? 1 : 0;
}

void cIniFile::DeleteKey() {
  m_lastReturnCode =
      platform::writePrivateProfileString(text(m_section), text(m_key), QString(), text(m_path))
          ? 1
          : 0;
}

void cIniFile::DeleteSection() {
  m_lastReturnCode =
      platform::writePrivateProfileString(text(m_section), QString(), QString(), text(m_path))
          ? 1
          : 0;
}

QString cIniFile::INISection() const {
  QString out;
  platform::getPrivateProfileString(text(m_section), QString(), text(m_default), out, 8192,
                                    text(m_path));
  return out;
}

QString cIniFile::Sections() const {
  QString out;
  platform::getPrivateProfileString(QString(), QString(), text(m_default), out, 8192,
                                    text(m_path));
  return out;
}

void cIniFile::EnumerateCurrentSection(QStringList& sKey, int32_t& iCount) const {
  split(INISection(), false, sKey, iCount);
}

void cIniFile::EnumerateAllSections(QStringList& sSections, int32_t& iCount) const {
  // Empty names are skipped for sections but kept for keys.
  split(Sections(), true, sSections, iCount);
}
