// Patient files as Windows practice programs write them, handed over at the real start-up:
// what reaches person.fct, read back by dbfread in strict Windows-1252, and the acknowledgement
// in the file's own line ends and encoding.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include "app/programmstart.h"
#include "fixtures/dateien.h"
#include "fixtures/start_harness.h"
#include "mainwindow/form/frmHaupt.h"
#include "vdds/vdds_import.h"

namespace {

// One patient-file case: the raw bytes handed over, the values expected in the new person.fct row,
// and the bytes the file has to end with afterwards.
struct Datei {
  const char* was;
  QByteArray inhalt;
  QString patnr, nachname, vorname, anrede, gebdatum, ort;
  QByteArray quittung;  // what the file ends with after the hand-over
};

// Lets gtest name a case by its description instead of dumping the byte arrays.
void PrintTo(const Datei& d, std::ostream* os) { *os << d.was; }

QString utf8(const char* s) { return QString::fromUtf8(s); }

// Each case varies one thing a practice program may write: CR, CR CR LF or LF CR line ends, a
// UTF-8 or UTF-16LE byte-order mark, a NUL in a value, a key-less line or a DOS end-of-file mark.
// A missing SEX gives "Frau", and a value stops at a NUL, so "12\0 34" becomes "12". The UTF-16LE
// tail is expected without a second byte-order mark.
const Datei kDateien[] = {
    {"CR line ends",
     "[Patient]\rPATID=8003\rLASTNAME=Cronly\rFIRSTNAME=Carl\rSEX=M\rBIRTHDAY=19610202\r",
     "8003", "Cronly", "Carl", "Herr", "02021961", "",
     "BIRTHDAY=19610202\rERRORLEVEL=0\rREADY=1\r"},
    {"CR CR LF line ends",
     "[Patient]\r\r\nPATID=8020\r\r\nLASTNAME=Doppelcr\r\r\nFIRSTNAME=Dora\r\r\nSEX=W\r\r\n"
     "CITY=K\xF6ln\r\r\n",
     "8020", "Doppelcr", "Dora", "Frau", "", utf8("Köln"),
     "CITY=K\xF6ln\r\r\nERRORLEVEL=0\r\r\nREADY=1\r\r\n"},
    {"LF CR line ends",
     "[Patient]\n\rPATID=8030\n\rLASTNAME=Lfcr\n\rFIRSTNAME=Lea\n\r",
     "8030", "Lfcr", "Lea", "Frau", "", "", "FIRSTNAME=Lea\n\rERRORLEVEL=0\n\rREADY=1\n\r"},
    {"UTF-8 with its byte-order mark",
     "\xEF\xBB\xBF[Patient]\r\nPATID=8040\r\nLASTNAME=M\xC3\xBCller\r\nFIRSTNAME=J\xC3\xBCrgen\r\n"
     "CITY=\xC5\x81\xC3\xB3" "d\xC5\xBA\r\nBIRTHDAY=19590317\r\n",
     "8040", utf8("Müller"), utf8("Jürgen"), "Frau", "17031959", utf8("Lódz"),
     "BIRTHDAY=19590317\r\nERRORLEVEL=0\r\nREADY=1\r\n"},
    {"UTF-16LE with its byte-order mark",
     utf16le(utf8("[Patient]\r\nPATID=8050\r\nLASTNAME=Weiß\r\nFIRSTNAME=Zoë\r\nSEX=M\r\n")),
     "8050", utf8("Weiß"), utf8("Zoë"), "Herr", "", "",
     utf16le(utf8("SEX=M\r\nERRORLEVEL=0\r\nREADY=1\r\n")).mid(2)},
    {"a NUL inside a value",
     QByteArray("[Patient]\r\nPATID=12\0 34\r\nLASTNAME=Nul\0l\r\nFIRSTNAME=Nina\r\n", 57),
     "12", "Nul", "Nina", "Frau", "", "", "FIRSTNAME=Nina\r\nERRORLEVEL=0\r\nREADY=1\r\n"},
    {"a line \"=value\" and a DOS end-of-file mark",
     "[Patient]\r\n=value\r\nPATID=8060\r\nLASTNAME=Leer \x1A\r\nFIRSTNAME=Lis\r\n\x1A",
     "8060", "Leer", "Lis", "Frau", "", "",
     "FIRSTNAME=Lis\r\nERRORLEVEL=0\r\nREADY=1\r\n\x1A"},
};

class Patientendateien : public StartHarness, public ::testing::WithParamInterface<Datei> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartHarness::SetUp());
    // The program folder gets empty table templates and the data folder one existing patient, so
    // the patient handed over becomes the second row.
    schreibeTabellen(programmordner() + "/", {}, {}, {});  // empty templates
    Satz albers = satz("1", "Albers", "Anna");
    albers.patnr = QStringLiteral("100");
    schreibeTabellen(datenordner(), {albers}, {albers}, {albers});
  }
};

TEST_P(Patientendateien, AreTakenOverAsWindowsReadsThem) {
  const Datei& d = GetParam();
  const QString datei = programmordner() + "/patient.ini";
  ASSERT_TRUE(schreibe_dateiinhalt(datei, d.inhalt));
  setze_kommandozeile(QStringList{datei});

  // Main(0) runs the real start-up, which reads the file set as the command line above.
  ASSERT_TRUE(Main(0));

  const QJsonArray person = dbfread_saetze(datenordner() + "person.fct");
  // Two rows: the existing record with patient number 100, and the new one.
  ASSERT_EQ(person.size(), 2);
  const QJsonObject neu = person[1].toObject();
  EXPECT_EQ(neu["PATNR"].toString(), d.patnr);
  EXPECT_EQ(neu["NACHNAME"].toString(), d.nachname);
  EXPECT_EQ(neu["VORNAME"].toString(), d.vorname);
  EXPECT_EQ(neu["ANREDE"].toString(), d.anrede);
  EXPECT_EQ(neu["GEBDATUM"].toString(), d.gebdatum);
  EXPECT_EQ(neu["ORT"].toString(), d.ort);
  // The patient combo shows the new patient as "Nachname, Vorname", so the patient handed over is
  // the one selected.
  EXPECT_EQ(fhauptform->cbopatienten->currentText(), d.nachname + ", " + d.vorname);
  const QByteArray danach = dateiinhalt(datei);
  // Only the tail is compared. ERRORLEVEL=0 and READY=1 follow the file's own last line, in its
  // line ends and encoding, and a DOS end-of-file mark stays last.
  EXPECT_TRUE(danach.endsWith(d.quittung)) << danach.toStdString();
  // No message box comes up for any case.
  EXPECT_TRUE(boxen.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(WieWindows, Patientendateien, ::testing::ValuesIn(kDateien));

}  // namespace
