/*
 * Checks the conversion between QString and single-byte Windows-1252 text, and the mapping from
 * errno values to numbered runtime errors with their German texts.
 */
#include <gtest/gtest.h>

#include "platform/cp1252.h"
#include "platform/runtime_error.h"

using namespace platform;

// All 256 byte values are decoded and encoded again, and the exact same bytes must come back, so
// decoding may not lose any byte value.
TEST(Cp1252, EveryByteRoundTrips) {
  QByteArray all;
  for (int b = 0; b < 256; ++b) all.append(char(b));
  EXPECT_EQ(toCp1252(fromCp1252(all)), all);
}

TEST(Cp1252, KnownCharactersAndUnencodable) {
  EXPECT_EQ(toCp1252(QStringLiteral("Müller Weiß €")), QByteArray("M\xFCller Wei\xDF \x80"));
  EXPECT_EQ(fromCp1252(QByteArray("\x80\x9F\x8A")), QStringLiteral("€ŸŠ"));
  EXPECT_EQ(toCp1252(QStringLiteral("Łódź")), QByteArray("?\xF3""d?"));
  // A character outside the Basic Multilingual Plane takes two UTF-16 code units but still yields
  // only one '?'.
  EXPECT_EQ(toCp1252(QString::fromUtf8("a\xF0\x9F\x98\x80" "b")), QByteArray("a?b"));
}

TEST(RuntimeErrorNumbers, FromErrno) {
  struct Case { int err; int number; };
  for (auto c : {Case{EACCES, 70}, Case{EROFS, 70}, Case{ENOSPC, 61}, Case{EIO, 57},
                 Case{EMFILE, 67}}) {
    EXPECT_EQ(errorNumberFromErrno(c.err), c.number) << c.err;
  }
  // For ENOENT the path decides the number: a missing file in an existing folder gives 53, a file
  // in a missing folder gives 76.
  EXPECT_EQ(errorNumberFromErrno(ENOENT, "/tmp/none-such-file"), 53);
  EXPECT_EQ(errorNumberFromErrno(ENOENT, "/none-such-folder/x"), 76);
  EXPECT_EQ(errorNumberFromErrno(EEXIST, "/tmp", true), 75);
  EXPECT_EQ(RuntimeError(7).text(), QStringLiteral("Nicht genügend Speicher"));
  EXPECT_EQ(RuntimeError::fromErrno(ENOSPC, "/daten/person.fct").text(),
            QStringLiteral("Datenträger voll: /daten/person.fct"));
  EXPECT_EQ(RuntimeError::fromErrno(ENOSPC).text(), QStringLiteral("Datenträger voll"));
}
