// Opens arbitrary bytes as a table file, then walks, reads, writes and appends.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

#include "datastore/dbases.h"
#include "platform/runtime_error.h"

namespace {

// The process id in the name keeps parallel fuzzing processes off each other's files. The static
// Aufraeumen object is created on the first call and deletes the file when the process exits.
const QString& pfad() {
  static const QString p = QStringLiteral("/tmp/fuzz_table_%1.fct").arg(::getpid());
  static const struct Aufraeumen {
    ~Aufraeumen() { ::unlink(p.toLocal8Bit().constData()); }
  } aufraeumen;
  return p;
}

// Loops over partial writes. A short or failed write returns false, and the input is then skipped.
bool schreibe(const uint8_t* data, size_t size) {
  const QByteArray name = pfad().toLocal8Bit();
  int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t geschrieben = 0;
  while (geschrieben < size) {
    ssize_t r = ::write(fd, data + geschrieben, size - geschrieben);
    if (r <= 0) break;
    geschrieben += size_t(r);
  }
  ::close(fd);
  return geschrieben == size;
}

// Only platform::RuntimeError is swallowed, so any other exception still reaches the fuzzer.
template <class F>
void versuche(F&& f) {
  try {
    f();
  } catch (const platform::RuntimeError&) {
  }
}

void lies_felder(dbases& d) {
  // The range runs from -1 to NoFields()+1, which covers valid indices and out-of-range ones on
  // both sides, looked up both by number and by the name FieldName returns.
  for (int k = -1; k <= d.NoFields() + 1; ++k) {
    d.GetData(k);
    d.GetData(d.FieldName(k));
  }
  d.GetData(QStringLiteral(" 1 "));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!schreibe(data, size)) return 0;
  dbases d;
  try {
    // Bytes that cannot be opened as a table end the run without further calls.
    d.FileOpen(pfad());
  } catch (const platform::RuntimeError&) {
    return 0;
  }
  versuche([&] { d.Go(-1); });
  lies_felder(d);
  // The bound on NoRecords ends the loop even if eof never turns true.
  for (int32_t i = 0; i < d.NoRecords() && !d.eof(); ++i) {
    versuche([&] { d.Go(-4); });
    lies_felder(d);
  }
  versuche([&] { d.Go(-3); });
  // Example: with 10 records this goes to record 6, and with 0 records to record 1.
  versuche([&] { d.Go(d.NoRecords() / 2 + 1); });
  // Each field gets text with characters outside ASCII.
  for (int k = 1; k <= d.NoFields(); ++k) d.WriteData(k, QStringLiteral("Wert ÄÖÜ € %1").arg(k));
  versuche([&] { d.UpDate(); });
  versuche([&] { d.setze_buffer(d.RecBuf()); });
  // The buffer is set to its own contents, and then to one character more.
  versuche([&] { d.setze_buffer(d.RecBuf() + 'x'); });
  versuche([&] { d.Go(-5); });
  d.WriteData(1, QStringLiteral("neu"));
  versuche([&] { d.UpDate(); });
  versuche([&] { d.lies_satzanzahl(); });
  versuche([&] { d.Go(-2); });
  lies_felder(d);
  d.FileClose();
  return 0;
}
