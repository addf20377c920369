// What is typed into the patient fields and date boxes reaches person.fct whole: years
// with their century, every character of a field that held only the blank of an empty value.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

#include "datastore/DB_Interface.h"
#include "findings/datum.h"
#include "findings/patientendaten.h"
#include "findings/patientenliste.h"
#include "fixtures/gui_harness.h"
#include "mainwindow/form/frmHaupt.h"
#include "mainwindow/frmneuerPatient.h"

namespace {

class GetipptTest : public GuiHarness {
 protected:
  // The window as the start-up leaves it: the first patient loaded, the patient box filled.
  frmHaupt* starte() {
    f = zeigeStartfenster(false);
    fokus(neutral());
    return f;
  }
  void beende() {
    zerstoere_hauptform();
    setze_datenbank_zurueck();
  }

  // A control whose focus changes run no handler.
  QWidget* neutral() const { return f->cmdpraxisdaten; }

  static void tippe(const QString& text) {
    for (QChar c : text) taste(c.toUpper().unicode(), Qt::NoModifier, QString(c));
  }

  frmHaupt* f = nullptr;
};

struct Jahr {
  const char* getippt;
  const char* gespeichert;  // the year stored; nullptr: refused, the stored date stays
};
const Jahr kJahre[] = {{"20", "2020"}, {"5", "2005"}, {"2009", "2009"}, {"198", nullptr}};

struct Datumsbox {
  const char* name;
  QComboBox* frmHaupt::*jahr;
  const char* feld;
  const char* vorher;  // as the harness stores it
  const char* vorher_gezeigt;
};
const Datumsbox kDatumsboxen[] = {
    {"birth", &frmHaupt::cbo_geb_jahr, "GEBDATUM", "05031960", "05.03.1960"},
    {"examination", &frmHaupt::cbo_unt_jahr, "UNTDATUM", "01022010", "01.02.2010"}};

TEST_F(GetipptTest, ATypedYearIsStoredWithFourDigitsOrNotAtAll) {
  for (const Datumsbox& d : kDatumsboxen) {
    for (const Jahr& j : kJahre) {
      SCOPED_TRACE(std::string(d.name) + " year " + j.getippt);
      schreibeTabellen({herr("1", "Muster")});
      starte();
      QComboBox* box = f->*d.jahr;
      const size_t meldungen = boxen.requests().size();
      if (!j.gespeichert) boxen.answer(platform::MsgResult::OK);
      ersetze(box, j.getippt);
      fokus(neutral());
      const QString datum = lies("person.fct")[0][d.feld];
      if (j.gespeichert) {
        EXPECT_EQ(datum, QString::fromLatin1(d.vorher).left(4) + j.gespeichert);
        EXPECT_EQ(box->currentText(), j.gespeichert);  // as the printouts will show it
      } else {
        EXPECT_EQ(datum, d.vorher);
        EXPECT_EQ(box->currentText(), QString::fromLatin1(d.vorher).mid(4));
        ASSERT_EQ(boxen.requests().size(), meldungen + 1);
        const platform::MsgRequest& r = boxen.requests().back();
        EXPECT_TRUE(r.text.startsWith("\"198\" ist kein vollständiges Jahr")) << r.text.toStdString();
        EXPECT_TRUE(r.text.contains(d.vorher_gezeigt)) << r.text.toStdString();
        EXPECT_EQ(r.icon, platform::MsgIcon::Exclamation);
        // Leaving another field does not ask again.
        fokus(f->txt_ort);
        fokus(neutral());
        EXPECT_EQ(boxen.requests().size(), meldungen + 1);
      }
      // The notes were saved under the name the next load looks for.
      const QString notizen = notizdateiname();
      fuelle_patientendaten();
      EXPECT_EQ(notizdateiname(), notizen);
      EXPECT_TRUE(QFile::exists(datenordner() + notizen)) << notizen.toStdString();
      beende();
    }
  }
}

TEST_F(GetipptTest, TheNewPatientDialogAsksAgainForAYearWithoutCentury) {
  schreibeTabellen({herr("1", "Muster")});
  starte();
  boxen.answer(platform::MsgResult::OK);
  dialoge.then([&](QDialog& d) {
    auto* np = qobject_cast<frmneuerPatient*>(&d);
    ASSERT_NE(np, nullptr);
    ersetze(np->txt_npvorname, "Eva");
    ersetze(np->txt_npnachname, "Neu");
    ersetze(np->cbo_geb_jahr, "198");
    ersetze(np->cbo_unt_jahr, "20");
    np->cmdNPOK_Click();
    // Still open, the year to be typed anew; no set made yet.
    EXPECT_TRUE(np->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), np->cbo_geb_jahr);
    EXPECT_EQ(np->cbo_geb_jahr->lineEdit()->selectedText(), "198");
    EXPECT_EQ(lies("person.fct").size(), 1u);
    tippe("1985");
    np->cmdNPOK_Click();
  });
  klick(f->cmd_neuer_patient);
  warte();
  ASSERT_EQ(boxen.requests().size(), 1u);
  EXPECT_TRUE(boxen.requests()[0].text.startsWith("\"198\" ist kein vollständiges Jahr"));
  const auto person = lies("person.fct");
  ASSERT_EQ(person.size(), 2u);
  EXPECT_EQ(person[1]["NACHNAME"], "Neu");
  EXPECT_EQ(person[1]["GEBDATUM"], "01011985");
  EXPECT_EQ(person[1]["UNTDATUM"], "01012020");
}

// A new installation's tables: one blank set, its fields shown as one blank each.
TEST_F(GetipptTest, TextTypedOrPastedBesideTheBlankOfAnEmptyFieldIsStoredWhole) {
  for (const char* t : {"person.fct", "cmddat1.fct", "cmddat2.fct"})
    ASSERT_TRUE(QFile::copy(QStringLiteral(TRELVANO_PROGRAM_DIR "/") + t, datenordner() + t));
  starte();
  const QString name50 = QStringLiteral("Abcdefghij").repeated(5);
  const QString nummer20 = QStringLiteral("12345678901234567890");
  struct Eingabe {
    const char* name;
    QLineEdit* frmHaupt::*feld;
    QString text;
    bool eingefuegt;  // pasted in front of the blank, else typed behind it
    const char* spalte;
  };
  const Eingabe eingaben[] = {
      {"first name", &frmHaupt::txt_vorname, "Anna", false, "VORNAME"},
      {"surname of 50", &frmHaupt::txt_nachname, name50, false, "NACHNAME"},
      {"practice number of 20", &frmHaupt::txt_patnr, nummer20, false, "PATNR"},
      {"street pasted", &frmHaupt::txt_strasse, "Am Weg 1", true, "STRASSE"},
  };
  for (const Eingabe& e : eingaben) {
    SCOPED_TRACE(e.name);
    QLineEdit* w = f->*e.feld;
    ASSERT_EQ(w->text(), " ");
    fokus(w);
    if (e.eingefuegt) {
      QApplication::clipboard()->setText(e.text);
      taste(Qt::Key_Home);
      taste(Qt::Key_V, Qt::ControlModifier);
    } else {
      taste(Qt::Key_End);
      tippe(e.text);
    }
    EXPECT_EQ(w->text(), e.text);
    fokus(neutral());
  }
  const auto person = lies("person.fct");
  ASSERT_EQ(person.size(), 1u);
  // Read without the trailing blanks only: a leading one would show.
  for (const Eingabe& e : eingaben) EXPECT_EQ(person[0][e.spalte], e.text) << e.name;
}

}  // namespace
