// A date is typed into three boxes and taken as a whole: while the focus moves among the
// day, month and year of one date nothing is judged or stored; leaving the date stores it,
// or refuses it when the calendar lacks it. Emptied boxes are a blank date, not an invented
// one. Driven by focus and keys on the real main window, read back from person.fct.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <optional>

#include "datastore/DB_Interface.h"
#include "findings/patientendaten.h"
#include "fixtures/gui_harness.h"
#include "fixtures/sperrhalter.h"
#include "mainwindow/form/frmHaupt.h"
#include "mainwindow/frmneuerPatient.h"
#include "mainwindow/hauptform_laden.h"
#include "mainwindow/menues.h"
#include "platform/richtextbox.h"
#include "platform/video.h"

// Failure messages show texts, not code units.
[[maybe_unused]] static void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace {

struct Boxen {
  QComboBox* tag;
  QComboBox* monat;
  QComboBox* jahr;
};

class DatumseingabeTest : public GuiHarness {
 protected:
  frmHaupt* starte(const Satz& s) {
    schreibeTabellen({s});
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

  Boxen boxenVon(bool untersuchung) const {
    return untersuchung ? Boxen{f->cbo_unt_tag, f->cbo_unt_monat, f->cbo_unt_jahr}
                        : Boxen{f->cbo_geb_tag, f->cbo_geb_monat, f->cbo_geb_jahr};
  }
  static QString gezeigt(const Boxen& b) {
    return b.tag->currentText() + "." + b.monat->currentText() + "." + b.jahr->currentText();
  }

  // Replaces the text of the box that has the focus, key by key; an empty text is deleted
  // with Backspace.
  static void tippeHier(QComboBox* box, const QString& text) {
    ASSERT_TRUE(box->hasFocus()) << box->objectName().toStdString();
    box->lineEdit()->selectAll();
    if (text.isEmpty()) taste(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    for (QChar c : text) taste(c.unicode(), Qt::NoModifier, QString(c));
  }

  // Types day, month and year, moving from box to box with Tab (day first) or Shift+Tab
  // (year first). The focus stays in the date's last box.
  static void tippeDatum(const Boxen& b, const QString& tag, const QString& monat,
                         const QString& jahr, bool jahr_zuerst) {
    if (jahr_zuerst) {
      fokus(b.jahr);
      tippeHier(b.jahr, jahr);
      taste(Qt::Key_Backtab, Qt::ShiftModifier);
      tippeHier(b.monat, monat);
      taste(Qt::Key_Backtab, Qt::ShiftModifier);
      tippeHier(b.tag, tag);
    } else {
      fokus(b.tag);
      tippeHier(b.tag, tag);
      taste(Qt::Key_Tab);
      tippeHier(b.monat, monat);
      taste(Qt::Key_Tab);
      tippeHier(b.jahr, jahr);
    }
  }

  frmHaupt* f = nullptr;
};

// Valid dates over every kind of stored date, typed in both orders: no message at any step,
// and what was typed is stored.
TEST_F(DatumseingabeTest, AValidDateTypedInAnyOrderIsStoredAsTypedWithoutAWord) {
  struct Fall {
    const char* name;
    bool untersuchung;
    const char* vorher;  // the stored date
    const char *tag, *monat, *jahr;
    const char* gespeichert;
    const char* gezeigt = nullptr;  // the boxes afterwards; nullptr: as typed
  };
  const Fall faelle[] = {
      {"29.02.2000 over 03.03.2021", false, "03032021", "29", "02", "2000", "29022000"},
      {"01.01.1901, the first year taken", false, "05031960", "01", "01", "1901", "01011901"},
      {"day and month 0 are the first", false, "05031960", "0", "00", "1980", "01011980",
       "01.01.1980"},
      {"examination 5.3.2009, shown as stored", true, "01022010", "5", "3", "2009", "05032009",
       "05.03.2009"},
      {"31.12.1999 over the leap day 29.02.2024", false, "29022024", "31", "12", "1999",
       "31121999"},
      {"30.04.1970 over a 31st", false, "31011959", "30", "04", "1970", "30041970"},
      {"29.02.1996 over a blank date", false, "", "29", "02", "1996", "29021996"},
      {"examination 31.01.2009 over 29.02.2008", true, "29022008", "31", "01", "2009", "31012009"},
      {"examination 30.11.2009 over 31.03.2010", true, "31032010", "30", "11", "2009", "30112009"},
  };
  for (const Fall& fall : faelle) {
    for (bool jahr_zuerst : {false, true}) {
      SCOPED_TRACE(std::string(fall.name) + (jahr_zuerst ? ", year first" : ", day first"));
      Satz s = herr("1", "Muster");
      (fall.untersuchung ? s.untdatum : s.gebdatum) = QString::fromLatin1(fall.vorher);
      starte(s);
      const size_t vorher = boxen.requests().size();
      const Boxen b = boxenVon(fall.untersuchung);
      tippeDatum(b, fall.tag, fall.monat, fall.jahr, jahr_zuerst);
      fokus(f->txt_ort);
      fokus(neutral());
      EXPECT_EQ(boxen.requests().size(), vorher) << boxen.requests().back().text.toStdString();
      const auto person = lies("person.fct");
      ASSERT_EQ(person.size(), 1u);
      EXPECT_EQ(person[0][fall.untersuchung ? "UNTDATUM" : "GEBDATUM"], fall.gespeichert);
      EXPECT_EQ(gezeigt(b), fall.gezeigt ? QString(fall.gezeigt)
                                         : QString("%1.%2.%3").arg(fall.tag, fall.monat, fall.jahr));
      beende();
    }
  }
}

// A date the calendar lacks is told once, when the focus leaves the whole date, naming the
// date typed; the boxes show the stored date again and the table keeps it. A year emptied
// while a day is given is refused like a year without its century.
TEST_F(DatumseingabeTest, ADateTheCalendarLacksIsRefusedOnlyWhenTheDateIsLeft) {
  struct Fall {
    const char* name;
    bool untersuchung;
    const char* vorher;
    const char *tag, *monat, *jahr;
    bool jahr_zuerst;
    QString meldung;
  };
  const Fall faelle[] = {
      {"31.04.1980 over 29.02.2024", false, "29022024", "31", "04", "1980", false,
       "\"31.04.1980\" ist kein gültiges Datum, das Geburtsdatum bleibt 29.02.2024.\r\n"
       "Bitte prüfen Sie Tag und Monat."},
      {"examination 30.02.2009, year first", true, "31012010", "30", "02", "2009", true,
       "\"30.02.2009\" ist kein gültiges Datum, das Untersuchungsdatum bleibt 31.01.2010.\r\n"
       "Bitte prüfen Sie Tag und Monat."},
      {"day 7 with the year emptied", false, "05031960", "7", "03", "", false,
       "\"7.03.\" ist kein vollständiges Jahr, das Geburtsdatum bleibt 05.03.1960.\r\n"
       "Bitte geben Sie das Jahr vierstellig ein."},
      {"a one-digit year", false, "05031960", "5", "3", "1", false,
       "\"5.3.1\" ist kein vollständiges Jahr, das Geburtsdatum bleibt 05.03.1960.\r\n"
       "Bitte geben Sie das Jahr vierstellig ein."},
      {"examination year 7", true, "01022010", "01", "01", "7", true,
       "\"01.01.7\" ist kein vollständiges Jahr, das Untersuchungsdatum bleibt 01.02.2010.\r\n"
       "Bitte geben Sie das Jahr vierstellig ein."},
      // Stored, these would be read back the other way round (1905-10-12).
      {"19.05.1012", false, "05031960", "19", "05", "1012", false,
       "\"19.05.1012\" ist kein gültiges Datum, das Geburtsdatum bleibt 05.03.1960.\r\n"
       "Bitte prüfen Sie das Jahr."},
      {"examination 31.12.1900", true, "01022010", "31", "12", "1900", false,
       "\"31.12.1900\" ist kein gültiges Datum, das Untersuchungsdatum bleibt 01.02.2010.\r\n"
       "Bitte prüfen Sie das Jahr."},
  };
  // Ways to leave the date: another field, the findings tab, "Speichern" (which then says
  // nothing more).
  struct Weg {
    const char* name;
    std::function<void(frmHaupt*)> verlasse;
    int weitere_meldungen;  // boxes the way shows itself
  };
  const Weg wege[] = {
      {"another field", [](frmHaupt* f) { fokus(f->txt_ort); }, 0},
      {"the findings tab",
       [](frmHaupt* f) { klick(f->mstmenu->tabBar(), f->mstmenu->tabBar()->tabRect(1).center()); },
       0},
      {"Speichern", [](frmHaupt* f) { f->mnuspeichern->trigger(); }, 0},
  };
  for (const Fall& fall : faelle) {
    for (const Weg& weg : wege) {
      SCOPED_TRACE(std::string(fall.name) + ", left by " + weg.name);
      const char* feld = fall.untersuchung ? "UNTDATUM" : "GEBDATUM";
      Satz s = herr("1", "Muster");
      (fall.untersuchung ? s.untdatum : s.gebdatum) = QString::fromLatin1(fall.vorher);
      starte(s);
      const size_t vorher = boxen.requests().size();
      const Boxen b = boxenVon(fall.untersuchung);
      tippeDatum(b, fall.tag, fall.monat, fall.jahr, fall.jahr_zuerst);
      ASSERT_EQ(boxen.requests().size(), vorher) << boxen.requests().back().text.toStdString();
      boxen.answer(platform::MsgResult::OK);
      for (int i = 0; i < weg.weitere_meldungen; ++i) boxen.answer(platform::MsgResult::OK);
      weg.verlasse(f);
      warte();
      ASSERT_EQ(boxen.requests().size(), vorher + 1 + size_t(weg.weitere_meldungen));
      EXPECT_EQ(boxen.requests()[vorher].text, fall.meldung);
      EXPECT_EQ(boxen.requests()[vorher].icon, platform::MsgIcon::Exclamation);
      const QString v = QString::fromLatin1(fall.vorher);
      EXPECT_EQ(gezeigt(b), v.left(2) + "." + v.mid(2, 2) + "." + v.mid(4));
      EXPECT_EQ(lies("person.fct")[0][feld], fall.vorher);
      // Leaving another field does not ask again.
      if (f->mstmenu->currentIndex() == 0)
        fokus(f->txt_plz);
      else
        fokus(f->chkmnu[0]);
      fokus(neutral());
      EXPECT_EQ(boxen.requests().size(), vorher + 1 + size_t(weg.weitere_meldungen));
      beende();
    }
  }
}

// All three boxes emptied is a blank date: stored blank, shown as the fill shows one. An
// empty day and month with a year are the first of January of that year.
TEST_F(DatumseingabeTest, EmptiedDateBoxesStoreABlankDate) {
  struct Fall {
    const char* name;
    bool untersuchung;
    const char *tag, *monat, *jahr;
    const char* gespeichert;
    const char* gezeigt;
  };
  const Fall faelle[] = {
      {"birth date emptied", false, "", "", "", "", "01.01.1901"},
      {"examination date emptied", true, "", "", "", "", "01.01.1901"},
      {"birth year only", false, "", "", "1975", "01011975", "01.01.1975"},
  };
  for (const Fall& fall : faelle) {
    for (bool jahr_zuerst : {false, true}) {
      SCOPED_TRACE(std::string(fall.name) + (jahr_zuerst ? ", year first" : ", day first"));
      starte(herr("1", "Muster"));
      const size_t vorher = boxen.requests().size();
      const Boxen b = boxenVon(fall.untersuchung);
      tippeDatum(b, fall.tag, fall.monat, fall.jahr, jahr_zuerst);
      fokus(f->txt_ort);
      fokus(neutral());
      EXPECT_EQ(boxen.requests().size(), vorher) << boxen.requests().back().text.toStdString();
      const auto person = lies("person.fct");
      ASSERT_EQ(person.size(), 1u);
      EXPECT_EQ(person[0][fall.untersuchung ? "UNTDATUM" : "GEBDATUM"], fall.gespeichert);
      EXPECT_EQ(person[0][fall.untersuchung ? "GEBDATUM" : "UNTDATUM"],
                fall.untersuchung ? "05031960" : "01022010");
      EXPECT_EQ(gezeigt(b), fall.gezeigt);
      // The notes were saved under the name the next load looks for.
      const QString notizen = notizdateiname();
      fuelle_patientendaten();
      EXPECT_EQ(notizdateiname(), notizen);
      EXPECT_TRUE(QFile::exists(datenordner() + notizen)) << notizen.toStdString();
      beende();
    }
  }
}

// The new-patient dialog takes its dates the same way: emptied boxes give a blank date, a
// year emptied beside a given day is asked for again, a valid date is stored as typed.
TEST_F(DatumseingabeTest, TheNewPatientDialogTakesDatesTheSameWay) {
  struct Fall {
    const char* name;
    bool untersuchung;
    const char *tag, *monat, *jahr;
    const char* meldung;  // the dialog asks again with this message, nullptr: taken
    const char* gespeichert;
  };
  const Fall faelle[] = {
      {"birth date emptied", false, "", "", "", nullptr, ""},
      {"examination date emptied", true, "", "", "", nullptr, ""},
      {"29.02.1996", false, "29", "02", "1996", nullptr, "29021996"},
      {"birth year emptied beside day 5", false, "5", "", "",
       "\"5..\" ist kein vollständiges Jahr.\r\n"
       "Bitte geben Sie das Jahr vierstellig ein.",
       "05011961"},
      {"a one-digit birth year", false, "5", "3", "1",
       "\"5.3.1\" ist kein vollständiges Jahr.\r\n"
       "Bitte geben Sie das Jahr vierstellig ein.",
       "05031961"},
      {"birth date 19.05.1012", false, "19", "05", "1012",
       "\"19.05.1012\" ist kein gültiges Datum.\r\nBitte prüfen Sie das Jahr.", "19051961"},
      {"day and month 0", false, "0", "0", "1980", nullptr, "01011980"},
  };
  for (const Fall& fall : faelle) {
    for (bool jahr_zuerst : {false, true}) {
      SCOPED_TRACE(std::string(fall.name) + (jahr_zuerst ? ", year first" : ", day first"));
      starte(herr("1", "Muster"));
      const size_t vorher = boxen.requests().size();
      if (fall.meldung) boxen.answer(platform::MsgResult::OK);
      dialoge.then([&](QDialog& d) {
        auto* np = qobject_cast<frmneuerPatient*>(&d);
        ASSERT_NE(np, nullptr);
        ersetze(np->txt_npvorname, "Eva");
        ersetze(np->txt_npnachname, "Neu");
        const Boxen b = fall.untersuchung
                            ? Boxen{np->cbo_unt_tag, np->cbo_unt_monat, np->cbo_unt_jahr}
                            : Boxen{np->cbo_geb_tag, np->cbo_geb_monat, np->cbo_geb_jahr};
        tippeDatum(b, fall.tag, fall.monat, fall.jahr, jahr_zuerst);
        klick(np->cmdNPOK);
        if (fall.meldung) {
          EXPECT_TRUE(np->isVisible());
          EXPECT_EQ(lies("person.fct").size(), 1u);
          fokus(b.jahr);
          tippeHier(b.jahr, "1961");
          klick(np->cmdNPOK);
        }
      });
      klick(f->cmd_neuer_patient);
      warte();
      ASSERT_EQ(boxen.requests().size(), vorher + (fall.meldung ? 1u : 0u));
      if (fall.meldung) {
        EXPECT_EQ(boxen.requests()[vorher].text, fall.meldung);
      }
      const auto person = lies("person.fct");
      ASSERT_EQ(person.size(), 2u);
      EXPECT_EQ(person[1]["NACHNAME"], "Neu");
      EXPECT_EQ(person[1][fall.untersuchung ? "UNTDATUM" : "GEBDATUM"], fall.gespeichert);
      EXPECT_EQ(person[1][fall.untersuchung ? "GEBDATUM" : "UNTDATUM"],
                fall.untersuchung ? "01011959" : "01012004");
      if (!*fall.gespeichert) {
        const Boxen b = boxenVon(fall.untersuchung);
        EXPECT_EQ(gezeigt(b), "01.01.1901");
      }
      beende();
    }
  }
}

// While another copy holds the lock nothing is stored: emptied boxes then show the date the
// table still holds, not a blank date that was never written.
TEST_F(DatumseingabeTest, EmptiedBoxesUnderAnotherCopysLockShowTheDateStillStored) {
  starte(herr("1", "Muster"));
  std::optional<Sperrhalter> andere_kopie;
  andere_kopie.emplace(datenordner() + "sem.fct");
  ASSERT_TRUE(andere_kopie->haelt());
  setze_sperrtest();
  const QByteArray vorher = bytes("person.fct");
  const Boxen b = boxenVon(false);
  tippeDatum(b, "", "", "", false);
  fokus(f->txt_ort);
  fokus(neutral());
  EXPECT_EQ(bytes("person.fct"), vorher);
  EXPECT_EQ(gezeigt(b), "05.03.1960");
  beende();
  andere_kopie.reset();  // only now: this copy must not take the lock while it ends
}

// A command that stores the focused field first and finds the typed date refused goes no
// further than the refusal: nothing then claims the data saved, the window stays open, no
// follow-up or new patient is made from a date not stored. The date corrected, the command
// goes through.
TEST_F(DatumseingabeTest, ACommandFindingTheTypedDateRefusedStopsAfterTheRefusal) {
  QStringList ende;
  setze_programmende_nach_entladen([&] { ende << "Programmende"; });
  setze_druckdialog([&](bool) { ende << "Druckdialog"; });
  platform::setCodecProbe([] { return true; });
  // The menus as the user opens them: Alt+D, then the entry's key.
  auto datei_menue = [](frmHaupt* f, Qt::Key eintrag) {
    QTest::keyClick(f, Qt::Key_D, Qt::AltModifier);
    QWidget* menue = QApplication::activePopupWidget();
    ASSERT_NE(menue, nullptr);
    QTest::keyClick(menue, eintrag);
  };
  struct Befehl {
    const char* name;
    std::function<void(frmHaupt*)> waehle;
    QString danach;  // the command's own message once the date is corrected
  };
  const Befehl befehle[] = {
      {"Speichern (Alt+D, S)", [&](frmHaupt* f) { datei_menue(f, Qt::Key_S); },
       "Die Patienten- und Befunddaten sind gespeichert!"},
      {"Beenden (Alt+D, B)", [&](frmHaupt* f) { datei_menue(f, Qt::Key_B); },
       "Die Daten sind gesichert.\rWirklich das Programm beenden?"},
      {"Drucken (Alt+D, D)", [&](frmHaupt* f) { datei_menue(f, Qt::Key_D); }, ""},
      {"Daten Löschen (Alt+D, L)", [&](frmHaupt* f) { datei_menue(f, Qt::Key_L); }, ""},
      {"the window's close box", [](frmHaupt* f) { f->close(); }, ""},
      // Pressed while the focus stays in the date, as a shortcut would.
      {"Folgeunters.", [](frmHaupt* f) { f->cmd_folgeruntersuchung->click(); }, ""},
      {"Neuer Patient", [](frmHaupt* f) { f->cmd_neuer_patient->click(); }, ""},
  };
  for (const Befehl& befehl : befehle) {
    for (bool untersuchung : {false, true}) {
      SCOPED_TRACE(std::string(befehl.name) + (untersuchung ? ", examination" : ", birth"));
      starte(herr("1", "Muster"));
      const size_t vorher = boxen.requests().size();
      const Boxen b = boxenVon(untersuchung);
      const QString jahr = untersuchung ? "2010" : "1960";
      tippeDatum(b, "31", "04", jahr, false);
      boxen.answer(platform::MsgResult::OK);
      befehl.waehle(f);
      warte();
      ASSERT_EQ(boxen.requests().size(), vorher + 1) << boxen.requests().back().text.toStdString();
      EXPECT_TRUE(boxen.requests()[vorher].text.startsWith("\"31.04." + jahr +
                                                          "\" ist kein gültiges Datum"))
          << boxen.requests()[vorher].text.toStdString();
      EXPECT_TRUE(dialoge.titles.isEmpty()) << dialoge.titles.join(", ").toStdString();
      EXPECT_TRUE(f->isVisible());
      EXPECT_TRUE(ende.isEmpty());
      const auto person = lies("person.fct");
      ASSERT_EQ(person.size(), 1u);  // no follow-up, no new patient
      EXPECT_EQ(person[0][untersuchung ? "UNTDATUM" : "GEBDATUM"], untersuchung ? "01022010" : "05031960");

      if (!befehl.danach.isEmpty()) {
        // Corrected, the same command goes through and says so.
        tippeDatum(b, "30", "04", jahr, false);
        boxen.answer(platform::MsgResult::Cancel);
        befehl.waehle(f);
        warte();
        ASSERT_EQ(boxen.requests().size(), vorher + 2);
        EXPECT_EQ(boxen.requests().back().text, befehl.danach);
        EXPECT_EQ(lies("person.fct")[0][untersuchung ? "UNTDATUM" : "GEBDATUM"], "3004" + jahr);
      }
      beende();
    }
  }
  setze_programmende_nach_entladen({});
  setze_druckdialog({});
  platform::setCodecProbe({});
}

// A whole date pasted (Ctrl+V, through the clipboard) into any box of a date fills the three
// boxes; the date is judged when it is left, as if typed. Any other text is cut to what the
// box takes.
TEST_F(DatumseingabeTest, AWholeDatePastedIntoADateBoxFillsTheDate) {
  struct Fall {
    const char* name;
    bool untersuchung;
    int box;  // 0 day, 1 month, 2 year
    const char* ablage;
    const char* gezeigt;      // right after the paste
    const char* gespeichert;  // after leaving the date
    const char* meldung;      // the refusal, nullptr: none
  };
  const Fall faelle[] = {
      {"24.12.1955 into the birth day", false, 0, "24.12.1955", "24.12.1955", "24121955", nullptr},
      {"1.2.1961 with a line end into the birth year", false, 2, "1.2.1961\n", "1.2.1961",
       "01021961", nullptr},
      {"20091224 into the examination month", true, 1, "20091224", "24.12.2009", "24122009",
       nullptr},
      {"31.04.1980 into the birth month", false, 1, "31.04.1980", "31.04.1980", "05031960",
       "\"31.04.1980\" ist kein gültiges Datum, das Geburtsdatum bleibt 05.03.1960.\r\n"
       "Bitte prüfen Sie Tag und Monat."},
      // A two-digit year gets its century as a typed one does; blanks after the dots are
      // written by many.
      {"24.12.55 into the birth day", false, 0, "24.12.55", "24.12.55", "24121955", nullptr},
      {"3. 4. 2011 into the examination year", true, 2, "3. 4. 2011", "3.4.2011", "03042011",
       nullptr},
      {"24.12. is no whole date", false, 0, "24.12.", "24.03.1960", "24031960", nullptr},
      {"1955 into the examination day", true, 0, "1955", "19.02.2010", "19022010", nullptr},
  };
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    starte(herr("1", "Muster"));
    const size_t vorher = boxen.requests().size();
    const Boxen b = boxenVon(fall.untersuchung);
    QComboBox* box = fall.box == 0 ? b.tag : fall.box == 1 ? b.monat : b.jahr;
    QApplication::clipboard()->setText(QString::fromLatin1(fall.ablage));
    fokus(box);
    box->lineEdit()->selectAll();
    taste(Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    EXPECT_EQ(gezeigt(b), fall.gezeigt);
    EXPECT_EQ(boxen.requests().size(), vorher);
    if (fall.meldung) boxen.answer(platform::MsgResult::OK);
    fokus(f->txt_ort);
    fokus(neutral());
    ASSERT_EQ(boxen.requests().size(), vorher + (fall.meldung ? 1u : 0u));
    if (fall.meldung) {
      EXPECT_EQ(boxen.requests().back().text, fall.meldung);
    }
    EXPECT_EQ(lies("person.fct")[0][fall.untersuchung ? "UNTDATUM" : "GEBDATUM"],
              fall.gespeichert);
    beende();
  }
}

// The new-patient dialog's date boxes take a pasted date the same way.
TEST_F(DatumseingabeTest, TheNewPatientDialogTakesAPastedDate) {
  starte(herr("1", "Muster"));
  const size_t vorher = boxen.requests().size();
  QApplication::clipboard()->setText("24.12.1955");
  dialoge.then([&](QDialog& d) {
    auto* np = qobject_cast<frmneuerPatient*>(&d);
    ASSERT_NE(np, nullptr);
    ersetze(np->txt_npvorname, "Eva");
    ersetze(np->txt_npnachname, "Neu");
    fokus(np->cbo_geb_jahr);
    np->cbo_geb_jahr->lineEdit()->selectAll();
    taste(Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    EXPECT_EQ(gezeigt({np->cbo_geb_tag, np->cbo_geb_monat, np->cbo_geb_jahr}), "24.12.1955");
    klick(np->cmdNPOK);
  });
  klick(f->cmd_neuer_patient);
  warte();
  EXPECT_EQ(boxen.requests().size(), vorher);
  const auto person = lies("person.fct");
  ASSERT_EQ(person.size(), 2u);
  EXPECT_EQ(person[1]["GEBDATUM"], "24121955");
  beende();
}

// The notes header names the examination date as stored: an emptied day is the first.
TEST_F(DatumseingabeTest, TheNotesHeaderNamesTheDateAsStored) {
  starte(herr("1", "Muster"));  // examined on 01.02.2010
  fokus(f->cbo_unt_tag);
  tippeHier(f->cbo_unt_tag, "");
  klick(f->mstmenu->tabBar(), f->mstmenu->tabBar()->tabRect(2).center());
  warte();
  EXPECT_EQ(f->txtnotizen->text(), "Notizen zum CMD-Kurzbefund vom 01.02.2010 : \r\n\r\n");
  EXPECT_EQ(gezeigt(boxenVon(true)), "01.02.2010");
  EXPECT_EQ(lies("person.fct")[0]["UNTDATUM"], "01022010");
  beende();
}

}  // namespace
