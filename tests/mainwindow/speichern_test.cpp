// "&Speichern" and the "&Beenden" question through the real start-up on fresh tables: they say
// the data are stored only when the patient really reached the tables.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLineEdit>

#include "app/programmstart.h"
#include "fixtures/dateien.h"
#include "fixtures/start_harness.h"
#include "mainwindow/form/frmHaupt.h"

[[maybe_unused]] static void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace {

using platform::MsgResult;

class Speichern : public StartHarness {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartHarness::SetUp());
    // The shipped templates: one blank record set.
    for (const char* t : {"/person.fct", "/cmddat1.fct", "/cmddat2.fct"})
      ASSERT_TRUE(QFile::copy(QStringLiteral(TRELVANO_PROGRAM_DIR) + t, programmordner() + t));
    ASSERT_TRUE(QDir(datenordner()).removeRecursively());  // the first start makes the folder
  }

  static void tippe(QLineEdit* box, const QString& text) {
    fokus(box);
    box->selectAll();
    if (text.isEmpty()) taste(Qt::Key_Backspace);
    for (QChar c : text) taste(0, Qt::NoModifier, QString(c));
  }
  QByteArray tabellen() const {
    return bytes("person.fct") + bytes("cmddat1.fct") + bytes("cmddat2.fct");
  }
  QString person(const char* feld) const {
    const QJsonArray saetze = dbfread_saetze(datenordner() + "person.fct");
    if (saetze.isEmpty()) return QStringLiteral("<kein Satz>");
    return saetze[0].toObject().value(QString::fromLatin1(feld)).toString().trimmed();
  }
  // The box the entry showed: its text, after it checked the script.
  QString speichere(frmHaupt& f) {
    boxen.answer(MsgResult::OK);
    f.mnuspeichern->trigger();
    return boxen.requests().back().text;
  }
  QString beenden_frage(frmHaupt& f) {
    boxen.answer(MsgResult::Cancel);
    f.mnuFileExit->trigger();
    EXPECT_TRUE(f.isVisible());
    return boxen.requests().back().text;
  }
};

TEST_F(Speichern, ClaimsStoredOnlyWhenSurnameAndFirstNameLetThePatientReachTheTables) {
  ASSERT_TRUE(Main(0));
  frmHaupt& f = *fhauptform;
  const QByteArray frisch = tabellen();

  tippe(f.txt_nachname, "Berger");
  tippe(f.txt_strasse, "Lindenweg 7");
  EXPECT_EQ(speichere(f),
            "Die Patientendaten sind nicht gespeichert: Nachname und Vorname müssen eingetragen "
            "sein.");
  EXPECT_EQ(boxen.requests().back().icon, platform::MsgIcon::Exclamation);
  EXPECT_EQ(beenden_frage(f),
            "Die Patientendaten sind nicht gespeichert: Nachname und Vorname müssen eingetragen "
            "sein.\rWirklich das Programm beenden?");
  EXPECT_TRUE(tabellen() == frisch);
  EXPECT_EQ(person("NACHNAME"), "");
  EXPECT_EQ(person("STRASSE"), "");

  // With the first name the same entries store the patient and say so.
  tippe(f.txt_vorname, "Eva");
  EXPECT_EQ(speichere(f), "Die Patienten- und Befunddaten sind gespeichert!");
  EXPECT_EQ(person("NACHNAME"), "Berger");
  EXPECT_EQ(person("VORNAME"), "Eva");
  EXPECT_EQ(person("STRASSE"), "Lindenweg 7");
  EXPECT_EQ(beenden_frage(f), "Die Daten sind gesichert.\rWirklich das Programm beenden?");

  // A name emptied again is refused by the write-back: the stored patient stays, and the
  // entries say that the screen is not what is stored.
  const QByteArray gespeichert = tabellen();
  tippe(f.txt_vorname, "");
  tippe(f.txt_ort, "Kiel");
  EXPECT_TRUE(speichere(f).contains("nicht gespeichert"));
  EXPECT_EQ(f.txt_vorname->text(), "");
  EXPECT_TRUE(tabellen() == gespeichert);
}

}  // namespace
