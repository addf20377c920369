// What a handed-over patient file may bring that must not reach the tables as it stands: a
// PATID longer than PATNR, whose first characters another patient's number shares, and
// characters no table reader can decode.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QComboBox>
#include <QPushButton>
#include <QLineEdit>

#include "datastore/DB_Interface.h"
#include "findings/datum.h"
#include "findings/patientendaten.h"
#include "findings/patientenliste.h"
#include "mainwindow/form/frmHaupt.h"
#include "fixtures/dateien.h"
#include "fixtures/gui_harness.h"
#include "vdds/vdds_import.h"
#include "vdds/vdds_ini.h"

[[maybe_unused]] static void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace {

const QString P = QStringLiteral("PERSON");

class UebergabeWerte : public GuiHarness {
 protected:
  void SetUp() override {
    GuiHarness::SetUp();
    vdds_ini = cIniFile();
    Satz albers = satz("1", "Albers", "Anna");
    albers.patnr = "100";
    schreibeTabellen({albers});
    oeffneTabellen();
  }
  void TearDown() override {
    setze_kommandozeile(std::nullopt);
    vdds_ini = cIniFile();
    GuiHarness::TearDown();
  }

  // The start-up's hand-over of this patient file; the patient-box text it gives.
  QString uebergib(const QByteArray& inhalt) {
    datei = programmordner() + "/../pat.ini";
    EXPECT_TRUE(schreibe_dateiinhalt(datei, inhalt));
    vdds_ini = cIniFile();
    setze_kommandozeile(QStringList{datei});
    QString uebergabe = "vorher";
    pruefe_kommandozeile(uebergabe);
    return uebergabe;
  }
  QString errorlevel() const {
    cIniFile ini;
    ini.setPath(datei);
    ini.setSection("Patient");
    ini.setKey("ERRORLEVEL");
    return ini.Value();
  }
  QByteArray tabellen() const {
    return bytes("person.fct") + bytes("cmddat1.fct") + bytes("cmddat2.fct");
  }

  QString datei;
};

QByteArray patient(const QByteArray& patid, const QByteArray& nachname,
                   const QByteArray& vorname) {
  return "[Patient]\r\nPATID=" + patid + "\r\nLASTNAME=" + nachname + "\r\nFIRSTNAME=" + vorname +
         "\r\nSEX=M\r\n";
}

TEST_F(UebergabeWerte, ACutPatidNeverStandsForAnotherPatient) {
  DB_Interface& db = datenbank();
  ASSERT_LT(db.tabelle(P)->FieldLength(db.tabelle(P)->feldnummer("PATNR")), 25);
  EXPECT_EQ(uebergib(patient("ABCDEFGHIJKLMNOPQRSTUVWXY", "Lang", "Lars")), "Lang, Lars");
  EXPECT_EQ(errorlevel(), "0");
  ASSERT_EQ(lies("person.fct").size(), 2u);
  const QByteArray vorher = tabellen();

  // Another patient whose number begins alike: not opened as Lang, the user is told.
  db.erster_satz(P);
  boxen.answer(platform::MsgResult::OK);
  // Acknowledged before the message: the practice program does not wait for the user's click.
  QString beim_zeigen;
  boxen.onShow([&](const platform::MsgRequest&) {
    cIniFile ini;
    ini.setPath(datei);
    ini.setSection("Patient");
    ini.setKey("READY");
    beim_zeigen = ini.Value() + '/' + errorlevel();
  });
  EXPECT_EQ(uebergib(patient("ABCDEFGHIJKLMNOPQRSTZZZZZ", "Anders", "Anna")), "");
  EXPECT_EQ(beim_zeigen, "1/1");
  boxen.onShow({});
  EXPECT_EQ(errorlevel(), "1");
  EXPECT_EQ(tabellen(), vorher);
  EXPECT_EQ(db.hole_datum(P, "Nachname"), "Albers") << "the tables stay where they stood";
  ASSERT_EQ(boxen.requests().size(), 1u);
  const QString text = boxen.requests()[0].text;
  EXPECT_TRUE(text.contains("ABCDEFGHIJKLMNOPQRSTZZZZZ")) << text.toStdString();
  EXPECT_TRUE(text.contains("Lang, Lars")) << text.toStdString();
  EXPECT_TRUE(text.contains("Anders, Anna (Nr. ABCDEFGHIJKLMNOPQRSTZZZZZ)"))
      << text.toStdString();
  EXPECT_EQ(boxen.requests()[0].icon, platform::MsgIcon::Exclamation);

  // Lang again, and a number within the field's width whose names differ (the data of a
  // patient who is there are not updated from the file): both found without a word.
  EXPECT_EQ(uebergib(patient("ABCDEFGHIJKLMNOPQRSTUVWXY", "Lang", "Lars")), "Lang, Lars");
  EXPECT_EQ(errorlevel(), "0");
  EXPECT_EQ(uebergib(patient("100", "Albers-Neu", "Anna")), "Albers, Anna");
  EXPECT_EQ(errorlevel(), "0");
  EXPECT_EQ(tabellen(), vorher);
  EXPECT_EQ(boxen.requests().size(), 1u);
}

TEST_F(UebergabeWerte, ControlCharactersAndUndefinedBytesAreStoredAsBlanks) {
  const QByteArray datei_inhalt =
      "[Patient]\r\nPATID=12\x01" "34\r\nLASTNAME=M\x81ller\x7F" "x\r\n"
      "FIRSTNAME=\x8DHa\x8Fns\x90\r\nTITLE=Dr.\x9D\r\nSTREET=Haupt\tstra\xDF" "e 5\x1B\r\n"
      "CITY=K\xF6ln\x02\r\nZIP=506\x03" "67\r\nSEX=M\r\n";
  EXPECT_EQ(uebergib(datei_inhalt), "M ller x, Ha ns");
  EXPECT_EQ(errorlevel(), "0");

  // Strict Windows-1252, as another program reads the table.
  const QJsonArray person = dbfread_saetze(datenordner() + "person.fct");
  ASSERT_EQ(person.size(), 2);
  const QJsonObject neu = person[1].toObject();
  EXPECT_EQ(neu["PATNR"].toString(), "12 34");
  EXPECT_EQ(neu["NACHNAME"].toString(), "M ller x");
  EXPECT_EQ(neu["VORNAME"].toString(), "Ha ns");
  EXPECT_EQ(neu["GEEHRTER"].toString(), "Dr.");
  EXPECT_EQ(neu["STRASSE"].toString(), QStringLiteral("Haupt straße 5"));
  EXPECT_EQ(neu["ORT"].toString(), QStringLiteral("Köln"));
  EXPECT_EQ(neu["PLZ"].toString(), "506 67");

  // The number as stored finds the patient again.
  const QByteArray vorher = tabellen();
  EXPECT_EQ(uebergib(datei_inhalt), "M ller x, Ha ns");
  EXPECT_EQ(tabellen(), vorher);
}

// BIRTHDAY is a day of the calendar as YYYYMMDD (or DD.MM.YYYY); anything else is a birth
// date nobody gave, and the patient is taken over all the same.
TEST_F(UebergabeWerte, ABirthdayIsStoredOnlyWhenItIsACalendarDate) {
  struct Fall {
    QByteArray birthday;
    QString gebdatum;
  };
  const Fall faelle[] = {
      {"19590317", "17031959"}, {"20000229", "29022000"}, {"17.03.1959", "17031959"},
      {"19590229", ""},         {"19591345", ""},         {"1959-03-17", ""},
      {"17.03.59", ""},         {"00000000", ""},         {"05031960", ""},
      {"31.04.1959", ""},       {"1959031", ""},          {"195903170", ""},
      {"1959O317", ""},         {"+1959031", ""},         {"5.3.1950", "05031950"},
      {"05.3.1950", "05031950"}, {"31.4.1959", ""},        {"5.13.1950", ""},
      {"5.3.50", ""},
  };
  int patid = 300;
  for (const Fall& f : faelle) {
    const QByteArray nr = QByteArray::number(++patid);
    EXPECT_EQ(uebergib(patient(nr, "Datum", "Dora") + "BIRTHDAY=" + f.birthday + "\r\n"),
              "Datum, Dora")
        << f.birthday.constData();
    EXPECT_EQ(errorlevel(), "0") << f.birthday.constData();
    const QJsonArray person = dbfread_saetze(datenordner() + "person.fct");
    ASSERT_FALSE(person.isEmpty());
    const QJsonObject neu = person.last().toObject();
    EXPECT_EQ(neu["PATNR"].toString(), QString::fromLatin1(nr));
    EXPECT_EQ(neu["GEBDATUM"].toString(), f.gebdatum) << f.birthday.constData();
  }
  EXPECT_TRUE(boxen.requests().empty());
}

// No BIRTHDAY: the birth date is blank, as the program keeps one nobody gave, shown as
// 01.01.1901; leaving a field of the patient in the window does not make it a date.
TEST_F(UebergabeWerte, AMissingBirthdayStaysUnknownThroughAnEdit) {
  EXPECT_EQ(uebergib(patient("200", "Ohne", "Olga")), "Ohne, Olga");
  EXPECT_EQ(errorlevel(), "0");
  ASSERT_EQ(lies("person.fct").size(), 2u);
  EXPECT_EQ(lies("person.fct")[1]["GEBDATUM"], "");

  frmHaupt* f = zeigeFenster();
  fuelle_zeitpunktliste(f->lstzeitpunkt);
  fuelle_patientendaten();
  fuelle_patientenbox();
  ASSERT_EQ(f->txt_nachname->text(), "Ohne");
  EXPECT_EQ(f->cbo_geb_tag->currentText() + "." + f->cbo_geb_monat->currentText() + "." +
                f->cbo_geb_jahr->currentText(),
            "01.01.1901");
  EXPECT_EQ(notizdateiname(), "Ohne1901010120100305.rtf");

  ersetze(f->txt_ort, "Berlin");
  taste(Qt::Key_Tab);
  ersetze(f->cbo_geb_tag, "01");  // the box left as it shows
  taste(Qt::Key_Tab);
  fokus(f->cmdpraxisdaten);
  const auto person = lies("person.fct");
  ASSERT_EQ(person.size(), 2u);
  EXPECT_EQ(person[1]["ORT"], "Berlin");
  EXPECT_EQ(person[1]["GEBDATUM"], "");
  EXPECT_EQ(person[1]["UNTDATUM"], "05032010");
  EXPECT_TRUE(QFileInfo::exists(datenordner() + "Ohne1901010120100305.rtf"));
  EXPECT_TRUE(boxen.requests().empty());

  // A birth date typed in is stored.
  ersetze(f->cbo_geb_jahr, "1970");
  fokus(f->cmdpraxisdaten);
  EXPECT_EQ(lies("person.fct")[1]["GEBDATUM"], "01011970");
}

}  // namespace
