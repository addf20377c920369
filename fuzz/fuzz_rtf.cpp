// libFuzzer target for the RTF reader. Besides not crashing or hanging on any input, what
// the writer makes of the result must read back to the same bytes, so that saving notes
// again never changes them.
#include <QByteArray>
#include <QGuiApplication>
#include <QTextDocument>
#include <cstdint>
#include <cstdlib>

#include "platform/rtf_reader.h"
#include "platform/rtf_writer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "fuzz_rtf";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QTextDocument doc;
  platform::readRtf(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), &doc);
  const QByteArray written = platform::writeRtf(doc);
  QTextDocument again;
  platform::readRtf(written, &again);
  if (platform::writeRtf(again) != written || again.blockCount() != doc.blockCount()) abort();
  return 0;
}
