// What is typed into the patient fields and date boxes reaches person.fct whole: years
// with their century, every character of a field that held only the blank of an empty value.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <functional>

#include "datastore/DB_Interface.h"
#include "findings/datum.h"
#include "findings/patientendaten.h"
#include "findings/patientenliste.h"
#include "fixtures/dateien.h"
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
// A single digit is a year begun, refused like "198".
const Jahr kJahre[] = {{"20", "2020"}, {"5", nullptr}, {"2009", "2009"}, {"198", nullptr}};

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
        // The date as typed: the stored day and month beside the typed year.
        EXPECT_TRUE(r.text.startsWith("\"" + QString(d.vorher_gezeigt).left(6) + j.getippt +
                                      "\" ist kein vollständiges Jahr"))
            << r.text.toStdString();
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

// The new-patient dialog keeps itself open for a birth date it cannot take, with the box to
// correct selected, and makes the set once it is corrected.
TEST_F(GetipptTest, TheNewPatientDialogStaysOpenForADateItCannotTake) {
  struct Fall {
    const char* name;
    const char *tag, *monat, *jahr;  // nullptr: left as the dialog shows it
    QComboBox* frmneuerPatient::*falsch;
    const char* korrektur;
    QString meldung_beginnt;
    const char* gebdatum;
  };
  const Fall faelle[] = {
      {"a year without century", nullptr, nullptr, "198", &frmneuerPatient::cbo_geb_jahr, "1985",
       "\"01.01.198\" ist kein vollständiges Jahr", "01011985"},
      {"a day the month lacks", "31", "02", "1959", &frmneuerPatient::cbo_geb_tag, "28",
       "\"31.02.1959\" ist kein gültiges Datum.\r\nBitte prüfen Sie Tag und Monat.", "28021959"},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    const size_t vorher = boxen.requests().size();
    schreibeTabellen({herr("1", "Muster")});
    starte();
    boxen.answer(platform::MsgResult::OK);
    dialoge.then([&](QDialog& d) {
      auto* np = qobject_cast<frmneuerPatient*>(&d);
      ASSERT_NE(np, nullptr);
      ersetze(np->txt_npvorname, "Eva");
      ersetze(np->txt_npnachname, "Neu");
      if (fall.tag) ersetze(np->cbo_geb_tag, fall.tag);
      if (fall.monat) ersetze(np->cbo_geb_monat, fall.monat);
      ersetze(np->cbo_geb_jahr, fall.jahr);
      ersetze(np->cbo_unt_jahr, "20");
      np->cmdNPOK_Click();
      // Still open, the box to be typed anew; no set made yet.
      QComboBox* falsch = np->*fall.falsch;
      EXPECT_TRUE(np->isVisible());
      EXPECT_EQ(QApplication::focusWidget(), falsch);
      EXPECT_EQ(falsch->lineEdit()->selectedText(), falsch->currentText());
      EXPECT_EQ(lies("person.fct").size(), 1u);
      tippe(fall.korrektur);
      np->cmdNPOK_Click();
    });
    klick(f->cmd_neuer_patient);
    warte();
    ASSERT_EQ(boxen.requests().size(), vorher + 1);
    EXPECT_TRUE(boxen.requests()[vorher].text.startsWith(fall.meldung_beginnt))
        << boxen.requests()[vorher].text.toStdString();
    const auto person = lies("person.fct");
    ASSERT_EQ(person.size(), 2u);
    EXPECT_EQ(person[1]["NACHNAME"], "Neu");
    EXPECT_EQ(person[1]["GEBDATUM"], fall.gebdatum);
    EXPECT_EQ(person[1]["UNTDATUM"], "01012020");
    beende();
  }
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

// A day or month the calendar does not have is refused like an incomplete year: the stored
// date stays and the message names the date not taken. Each case types one box of a date
// whose other parts are stored already.
TEST_F(GetipptTest, ADayOrMonthTheCalendarLacksIsNotStored) {
  struct Fall {
    const char* name;
    const char* vorher;  // GEBDATUM (UNTDATUM for the examination case) before
    QComboBox* frmHaupt::*box;
    const char* getippt;
    const char* gespeichert;  // nullptr: refused, the stored date stays
    const char* gemeldet;     // the date named in the message
  };
  const Fall faelle[] = {
      {"31 February", "31011959", &frmHaupt::cbo_geb_monat, "02", nullptr, "\"31.02.1959\""},
      {"30 February", "30011960", &frmHaupt::cbo_geb_monat, "2", nullptr, "\"30.2.1960\""},
      {"29 February of 1959", "29021960", &frmHaupt::cbo_geb_jahr, "1959", nullptr,
       "\"29.02.1959\""},
      {"29 February of 1900", "29021960", &frmHaupt::cbo_geb_jahr, "1900", nullptr,
       "\"29.02.1900\""},
      {"29 February of 1960", "29011960", &frmHaupt::cbo_geb_monat, "02", "29021960", nullptr},
      {"29 February of 2000", "29022004", &frmHaupt::cbo_geb_jahr, "2000", "29022000", nullptr},
      {"month 00 is January", "05031960", &frmHaupt::cbo_geb_monat, "00", "05011960", nullptr},
      {"month 13", "05031960", &frmHaupt::cbo_geb_monat, "13", nullptr, "\"05.13.1960\""},
      {"day 32", "05031960", &frmHaupt::cbo_geb_tag, "32", nullptr, "\"32.03.1960\""},
      {"day 0 is the first", "05031960", &frmHaupt::cbo_geb_tag, "0", "01031960", nullptr},
      {"day 31 of December", "05121960", &frmHaupt::cbo_geb_tag, "31", "31121960", nullptr},
      {"examination day 31 of April", "01042010", &frmHaupt::cbo_unt_tag, "31", nullptr,
       "\"31.04.2010\""},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    const bool untersuchung = fall.box == &frmHaupt::cbo_unt_tag;
    const char* feldname = untersuchung ? "UNTDATUM" : "GEBDATUM";
    Satz s = herr("1", "Muster");
    (untersuchung ? s.untdatum : s.gebdatum) = QString::fromLatin1(fall.vorher);
    schreibeTabellen({s});
    starte();
    const size_t meldungen = boxen.requests().size();
    if (!fall.gespeichert) boxen.answer(platform::MsgResult::OK);
    ersetze(f->*fall.box, fall.getippt);
    fokus(neutral());
    const QString datum = lies("person.fct")[0][feldname];
    if (fall.gespeichert) {
      EXPECT_EQ(datum, fall.gespeichert);
      EXPECT_EQ(boxen.requests().size(), meldungen);
    } else {
      EXPECT_EQ(datum, fall.vorher);
      const QString vorher = QString::fromLatin1(fall.vorher);
      QComboBox* tag = untersuchung ? f->cbo_unt_tag : f->cbo_geb_tag;
      QComboBox* monat = untersuchung ? f->cbo_unt_monat : f->cbo_geb_monat;
      QComboBox* jahr = untersuchung ? f->cbo_unt_jahr : f->cbo_geb_jahr;
      EXPECT_EQ(tag->currentText() + monat->currentText() + jahr->currentText(), vorher);
      ASSERT_EQ(boxen.requests().size(), meldungen + 1);
      const platform::MsgRequest& r = boxen.requests().back();
      const QString gezeigt = vorher.left(2) + "." + vorher.mid(2, 2) + "." + vorher.mid(4);
      EXPECT_TRUE(r.text.startsWith(QString::fromLatin1(fall.gemeldet) +
                                    " ist kein gültiges Datum, " +
                                    (untersuchung ? "das Untersuchungsdatum" : "das Geburtsdatum") +
                                    " bleibt " + gezeigt + "."))
          << r.text.toStdString();
      EXPECT_EQ(r.icon, platform::MsgIcon::Exclamation);
      // Leaving another field does not ask again.
      fokus(f->txt_ort);
      fokus(neutral());
      EXPECT_EQ(boxen.requests().size(), meldungen + 1);
      EXPECT_EQ(lies("person.fct")[0][feldname], fall.vorher);
    }
    beende();
  }
}

// Pasted with Ctrl+V: line breaks, tabs and other control characters are blanks in the table,
// as in a hand-over; letters Windows-1252 lacks are refused with a message naming them.
TEST_F(GetipptTest, PastedControlCharactersAreBlanksAndLettersTheCodePageLacksAreNamed) {
  schreibeTabellen({herr("1", "Muster")});
  starte();
  struct Einfuegen {
    const char* name;
    QLineEdit* frmHaupt::*feld;
    QString text;
    QString gezeigt;
    const char* spalte;
    QString gespeichert;  // as strict Windows-1252 reads it
    const char* gemeldet;  // the message, nullptr: none
  };
  const Einfuegen faelle[] = {
      {"post code with a line break", &frmHaupt::txt_plz, "12\n34", "12 34", "PLZ", "12 34",
       nullptr},
      {"street with a tab", &frmHaupt::txt_strasse, "Weg\t5", "Weg 5", "STRASSE", "Weg 5",
       nullptr},
      {"title with a control byte", &frmHaupt::txt_titel, "Prof.\x01" "Dr\r\n", "Prof. Dr  ",
       "GEEHRTER", "Prof. Dr", nullptr},
      {"town Łódź", &frmHaupt::txt_ort, QStringLiteral("Łódź"), " ", "ORT", "",
       "Die Zeichen \"Ł\", \"ź\" können nicht gespeichert werden.\r\n"
       "Die Eingabe wurde nicht übernommen."},
      {"patient number with a C1 byte and ß", &frmHaupt::txt_patnr,
       QStringLiteral("7\u0081ß"), QStringLiteral("7 ß"), "PATNR", QStringLiteral("7 ß"),
       nullptr},
  };
  for (const Einfuegen& e : faelle) {
    SCOPED_TRACE(e.name);
    QLineEdit* w = f->*e.feld;
    fokus(w);
    w->selectAll();
    QApplication::clipboard()->setText(e.text);
    const size_t meldungen = boxen.requests().size();
    if (e.gemeldet) boxen.answer(platform::MsgResult::OK);
    taste(Qt::Key_V, Qt::ControlModifier);
    warte();
    EXPECT_EQ(w->text(), e.gezeigt);
    if (e.gemeldet) {
      ASSERT_EQ(boxen.requests().size(), meldungen + 1);
      EXPECT_EQ(boxen.requests().back().text, e.gemeldet);
      EXPECT_EQ(boxen.requests().back().icon, platform::MsgIcon::Exclamation);
    } else {
      EXPECT_EQ(boxen.requests().size(), meldungen);
    }
    taste(Qt::Key_Tab);
    fokus(neutral());
  }
  const QJsonArray person = dbfread_saetze(datenordner() + "person.fct");
  ASSERT_EQ(person.size(), 1);
  for (const Einfuegen& e : faelle)
    EXPECT_EQ(person[0].toObject()[e.spalte].toString(), e.gespeichert) << e.name;
}

// Dropped text goes the same way as pasted text.
TEST_F(GetipptTest, DroppedTextIsTakenLikePastedText) {
  schreibeTabellen({herr("1", "Muster")});
  starte();
  auto lasse_fallen = [&](QLineEdit* w, const QString& text) {
    fokus(w);
    w->selectAll();
    QMimeData daten;
    daten.setText(text);
    const QPoint wo(w->width() - 2, w->height() / 2);
    QDragEnterEvent herein(wo, Qt::CopyAction, &daten, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &herein);
    QDragMoveEvent darueber(wo, Qt::CopyAction, &daten, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &darueber);
    QDropEvent fallen(QPointF(wo), Qt::CopyAction, &daten, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &fallen);
    warte();
  };
  lasse_fallen(f->txt_ort, "Bad\x01" "Ems\n");
  EXPECT_EQ(f->txt_ort->text().trimmed(), "Bad Ems");
  EXPECT_TRUE(boxen.requests().empty());
  fokus(neutral());

  boxen.answer(platform::MsgResult::OK);
  lasse_fallen(f->txt_strasse, QStringLiteral("ul. Łąkowa 3"));
  ASSERT_EQ(boxen.requests().size(), 1u);
  EXPECT_EQ(boxen.requests()[0].text,
            "Die Zeichen \"Ł\", \"ą\" können nicht gespeichert werden.\r\n"
            "Die Eingabe wurde nicht übernommen.");
  EXPECT_EQ(f->txt_strasse->text(), " ");
  fokus(neutral());

  const QJsonArray person = dbfread_saetze(datenordner() + "person.fct");
  ASSERT_EQ(person.size(), 1);
  EXPECT_EQ(person[0].toObject()["ORT"].toString(), "Bad Ems");
  EXPECT_EQ(person[0].toObject()["STRASSE"].toString(), "");
}

}  // namespace
