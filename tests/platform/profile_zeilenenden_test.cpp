// Profile files as Windows programs write them: any line end, a byte-order mark, UTF-16. What
// Wine's own functions read of such files is compared in the Wine test; here the bytes that
// our writes leave behind.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "fixtures/dateien.h"
#include "platform/profile.h"

using namespace platform;

namespace {

std::string zeigen(const QByteArray& b) {
  std::string s;
  for (const char c : b) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F && u != '\\') {
      s += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      s += hex;
    }
  }
  return s;
}

QString get(const QString& file, const QString& key) {
  QString out;
  getPrivateProfileString(QStringLiteral("Patient"), key, QStringLiteral("<fehlt>"), out, 255,
                          file);
  return out;
}

QString keys(const QString& file) {
  QString out;
  getPrivateProfileString(QStringLiteral("Patient"), QString(), QString(), out, 8192, file);
  return out.replace(QChar(0), QLatin1Char('|'));
}

// The acknowledgement of a patient file, a changed value and a new section: each new line takes
// the file's own line end and encoding, and no other byte moves.
TEST(ProfileZeilenenden, WritesKeepTheFilesLineEndsAndEncoding) {
  struct Fall {
    const char* was;
    QByteArray vorher, nachher;
  };
  const QString m = QStringLiteral("M\u00fcller");  // Müller
  const QString w = QStringLiteral("Wei\u00df");    // Weiß
  const std::vector<Fall> faelle = {
      {"CR only, no line end at the end",
       "[Patient]\rPATID=8003\rLASTNAME=Cronly\r\r[Praxis]\rX=1",
       "[Patient]\rPATID=8003\rLASTNAME=Wei\xDF\rREADY=1\rERRORLEVEL=0\r\r[Praxis]\rX=1\r"
       "[Neu]\rK=v\r"},
      {"CR CR LF",
       "[Patient]\r\r\nPATID=8020\r\r\nLASTNAME=Doppel\r\r\n",
       "[Patient]\r\r\nPATID=8020\r\r\nLASTNAME=Wei\xDF\r\r\nREADY=1\r\r\nERRORLEVEL=0\r\r\n"
       "[Neu]\r\r\nK=v\r\r\n"},
      {"LF CR",
       "[Patient]\n\rPATID=8030\n\rLASTNAME=Lfcr\n\r",
       "[Patient]\n\rPATID=8030\n\rLASTNAME=Wei\xDF\n\rREADY=1\n\rERRORLEVEL=0\n\r"
       "[Neu]\n\rK=v\n\r"},
      {"UTF-8 with its mark",
       "\xEF\xBB\xBF[Patient]\r\nPATID=8040\r\nLASTNAME=M\xC3\xBCller\r\n",
       "\xEF\xBB\xBF[Patient]\r\nPATID=8040\r\nLASTNAME=Wei\xC3\x9F\r\nREADY=1\r\n"
       "ERRORLEVEL=0\r\n[Neu]\r\nK=v\r\n"},
      {"UTF-16LE with its mark",
       utf16le("[Patient]\r\nPATID=8050\r\nLASTNAME=" + m + "\r\n"),
       utf16le("[Patient]\r\nPATID=8050\r\nLASTNAME=" + w +
               "\r\nREADY=1\r\nERRORLEVEL=0\r\n[Neu]\r\nK=v\r\n")},
  };
  QTemporaryDir dir;
  int nr = 0;
  for (const Fall& f : faelle) {
    const QString file = dir.filePath(QStringLiteral("p%1.ini").arg(++nr));
    ASSERT_TRUE(schreibe_dateiinhalt(file, f.vorher));
    EXPECT_EQ(keys(file), "PATID|LASTNAME|") << f.was;
    EXPECT_EQ(get(file, QStringLiteral("PATID")).size(), 4) << f.was;
    EXPECT_TRUE(writePrivateProfileString("Patient", "LASTNAME", w, file)) << f.was;
    EXPECT_TRUE(writePrivateProfileString("Patient", "READY", "1", file)) << f.was;
    EXPECT_TRUE(writePrivateProfileString("Patient", "ERRORLEVEL", "0", file)) << f.was;
    EXPECT_TRUE(writePrivateProfileString("Neu", "K", "v", file)) << f.was;
    EXPECT_EQ(zeigen(dateiinhalt(file)), zeigen(f.nachher)) << f.was;
    EXPECT_EQ(get(file, QStringLiteral("LASTNAME")), w) << f.was;
    EXPECT_EQ(keys(file), "PATID|LASTNAME|READY|ERRORLEVEL|") << f.was;
  }
}

// A UTF-8 mark whose file is not valid UTF-8 marks nothing: the rest is read as ANSI and the
// acknowledgement is written after it, every other byte kept.
TEST(ProfileZeilenenden, ABrokenUnicodeFileIsReadAndWrittenAsAnsiAfterItsMark) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("kaputt.ini"));
  const QByteArray utf8("\xEF\xBB\xBF[Patient]\r\nLASTNAME=M\xFCller\r\n");  // not UTF-8
  ASSERT_TRUE(schreibe_dateiinhalt(file, utf8));
  EXPECT_EQ(get(file, QStringLiteral("LASTNAME")), QStringLiteral("M\u00fcller"));
  EXPECT_TRUE(writePrivateProfileString("Patient", "READY", "1", file));
  EXPECT_EQ(dateiinhalt(file), utf8 + "READY=1\r\n");
}

// A UTF-16 file with an odd number of bytes is read as Wine reads it, its half character at the
// end completed by a zero byte; the acknowledgement keeps that character whole, as Wine's write
// does, so the file is whole UTF-16 again.
TEST(ProfileZeilenenden, HalfAUtf16CharacterAtTheEndIsReadAndWrittenAsWineDoes) {
  struct Fall {
    const char* was;
    QByteArray vorher;
    QString lastname;
    QByteArray nachher;
  };
  const std::vector<Fall> faelle = {
      {"a byte after the last line", utf16le("[Patient]\r\nPATID=1\r\nLASTNAME=Ott\r\n") + 'x',
       "Ott", utf16le("[Patient]\r\nPATID=1\r\nLASTNAME=Ott\r\nx\r\nERRORLEVEL=0\r\nREADY=1\r\n")},
      {"half the last character of a value",
       utf16le("[Patient]\r\nPATID=1\r\nLASTNAME=Ott") + 'o', "Otto",
       utf16le("[Patient]\r\nPATID=1\r\nLASTNAME=Otto\r\nERRORLEVEL=0\r\nREADY=1\r\n")},
      {"half the last line end", utf16le("[Patient]\r\nPATID=1\r\nLASTNAME=Ott\r") + '\n',
       "Ott", utf16le("[Patient]\r\nPATID=1\r\nLASTNAME=Ott\r\nERRORLEVEL=0\r\nREADY=1\r\n")},
  };
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("ungerade.ini"));
  for (const Fall& f : faelle) {
    ASSERT_TRUE(schreibe_dateiinhalt(file, f.vorher));
    EXPECT_EQ(keys(file), "PATID|LASTNAME|") << f.was;
    EXPECT_EQ(get(file, QStringLiteral("LASTNAME")), f.lastname) << f.was;
    EXPECT_TRUE(writePrivateProfileString("Patient", "ERRORLEVEL", "0", file)) << f.was;
    EXPECT_TRUE(writePrivateProfileString("Patient", "READY", "1", file)) << f.was;
    EXPECT_EQ(zeigen(dateiinhalt(file)), zeigen(f.nachher)) << f.was;
    EXPECT_EQ(get(file, QStringLiteral("READY")), "1") << f.was;
  }
}

// Unicode files are read as the ANSI call hands them out: Windows-1252, the bare letter for
// the stroked and accented ones of the European alphabets, "?" for the rest.
TEST(ProfileZeilenenden, TextFromAUnicodeFileComesInWindows1252) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("u.ini"));
  const QString name = QStringLiteral("\u0141\u00f3d\u017a Dvo\u0159\u00e1k \u0110ur\u0111a "
                                      "\u015e\u0131k \u20ac \u0219 \u0133 \U0001F600");
  ASSERT_TRUE(schreibe_dateiinhalt(
      file, "\xEF\xBB\xBF[Patient]\r\nN=" + name.toUtf8() + "\r\n" + name.toUtf8() + "=1\r\n"));
  EXPECT_EQ(get(file, QStringLiteral("N")),
            QStringLiteral("L\u00f3dz Dvor\u00e1k \u00d0urda Sik \u20ac ? ? ?"));
  EXPECT_EQ(keys(file), QStringLiteral("N|L\u00f3dz Dvor\u00e1k \u00d0urda Sik \u20ac ? ? ?|"));
}

}  // namespace
