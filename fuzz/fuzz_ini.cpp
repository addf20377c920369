// The INI reader and writer on arbitrary file contents: every listed section and key is read,
// then the VDDS acknowledgement is written, read back and removed again.
#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

#include "support/cIniFile.h"

namespace {

QString scratchFile() {
  static const QString file = QStringLiteral("/tmp/fuzz_ini_%1.ini").arg(::getpid());
  return file;
}

QByteArray contents(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString file = scratchFile();
  const QByteArray original(reinterpret_cast<const char*>(data), qsizetype(size));
  {
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    f.write(original);
  }

  cIniFile ini;
  ini.setPath(file);
  QStringList sections, keys;
  int32_t nSections = 0, nKeys = 0;
  ini.EnumerateAllSections(sections, nSections);
  check(nSections == sections.size());
  for (const QString& s : sections) {
    ini.setSection(s);
    ini.EnumerateCurrentSection(keys, nKeys);
    check(nKeys == keys.size());
    for (const QString& k : keys) {
      ini.setKey(k);
      check(ini.Value().size() <= 254);
    }
  }

  ini.setSection(QStringLiteral("Patient"));
  ini.setDefault(QStringLiteral("<none>"));
  ini.setKey(QStringLiteral("READY"));
  ini.setValue(QStringLiteral("1"));
  // A Unicode file that would not come back byte for byte is refused and left as it was.
  if (ini.LastReturnCode() == 0) {
    check(contents(file) == original);
    return 0;
  }
  check(ini.Value() == QLatin1String("1"));
  ini.DeleteKey();
  check(ini.Value() == QLatin1String("<none>"));

  // A key that was not there, written and deleted again: the file is as it was, but for a
  // line break after a last line without one, or a section added at the end.
  if (!original.toLower().contains("fuzzkey")) {
    {
      QFile f(file);
      if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
      f.write(original);
    }
    ini.setKey(QStringLiteral("FuzzKey"));
    ini.setValue(QStringLiteral(" \"quoted\" "));
    check(ini.Value() == QLatin1String("quoted"));
    ini.DeleteKey();
    check(contents(file).startsWith(original));
  }
  return 0;
}
