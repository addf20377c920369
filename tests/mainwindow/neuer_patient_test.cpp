// The new-patient dialog through the main window's button, on real table files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <optional>

#include "datastore/DB_Interface.h"
#include "datastore/sperrmeldung.h"
#include "findings/datum.h"
#include "findings/patientendaten.h"
#include "findings/patientenliste.h"
#include "fixtures/dateien.h"
#include "fixtures/gui_harness.h"
#include "fixtures/platform_doubles.h"
#include "fixtures/sperrhalter.h"
#include "mainwindow/form/frmHaupt.h"
#include "mainwindow/frmneuerPatient.h"
#include "platform/events.h"
#include "support/frmError.h"

namespace {

// A patient with every findings field "J".
Satz patient(const QString& nr, const QString& nachname, const QString& vorname) {
  Satz s = herr(nr, nachname, vorname);
  s.befund.fill(QStringLiteral("J"));
  return s;
}

class NeuerPatientTest : public GuiHarness {
 protected:
  void TearDown() override {
    GuiHarness::TearDown();
    andere_kopie_.reset();  // only now: this copy must not take the lock while it ends
  }

  // From now on another copy holds the real lock file.
  void andereKopieSperrt() {
    andere_kopie_.emplace(datenordner() + "sem.fct");
    setze_sperrtest();
  }

  // The window as the start-up leaves it: first patient loaded, patient box filled.
  frmHaupt* starte(const std::vector<Satz>& saetze) {
    schreibeTabellen(saetze);
    oeffneTabellen();
    frmHaupt* f = zeigeFenster();
    fuelle_zeitpunktliste(f->lstzeitpunkt);
    fuelle_patientendaten();
    fuelle_patientenbox();
    return f;
  }

  QByteArray alleTabellen() const {
    return bytes("person.fct") + bytes("cmddat1.fct") + bytes("cmddat2.fct");
  }

  static void tippe(QWidget* w, const QString& text) {
    fokus(w);
    for (QChar c : text) taste(0, Qt::NoModifier, QString(c));
  }

  // Presses "Neuer Patient"; step runs while the dialog is shown.
  void neuerPatient(frmHaupt* f, std::function<void(frmneuerPatient&)> step) {
    dialoge.then([step](QDialog& d) {
      auto* np = qobject_cast<frmneuerPatient*>(&d);
      ASSERT_NE(np, nullptr) << d.windowTitle().toStdString();
      step(*np);
    });
    klick(f->cmd_neuer_patient);
    warte();
  }

  // Types both names and presses OK, the dates left at their defaults.
  void legeAn(frmHaupt* f, const QString& vorname, const QString& nachname) {
    neuerPatient(f, [&](frmneuerPatient& d) {
      tippe(d.txt_npvorname, vorname);
      tippe(d.txt_npnachname, nachname);
      klick(d.cmdNPOK);
    });
  }

  std::optional<Sperrhalter> andere_kopie_;
};

TEST_F(NeuerPatientTest, YearListsReachTheCurrentYear) {
  frmHaupt* f = starte({});
  platform::FixedClock heute(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
  platform::setClock(&heute);
  QString geb, unt;
  neuerPatient(f, [&](frmneuerPatient& d) {
    geb = d.cbo_geb_jahr->itemText(d.cbo_geb_jahr->count() - 1);
    unt = d.cbo_unt_jahr->itemText(d.cbo_unt_jahr->count() - 1);
    d.cmdNPCANCEL_Click();
  });
  platform::setClock(&uhr);
  EXPECT_EQ(geb, " 2026");
  EXPECT_EQ(unt, " 2026");
}

TEST_F(NeuerPatientTest, ANewPatientIsWrittenListedAndFocused) {
  frmHaupt* f = starte({patient("1", "Albers", "Jan"), patient("2", "Zander", "Uwe")});
  f->lstzeitpunkt->setCurrentRow(3);

  neuerPatient(f, [&](frmneuerPatient& d) {
    EXPECT_EQ(d.parentWidget(), f);
    EXPECT_EQ(d.windowTitle(), "Anlegen eines neuen Patienten");
    EXPECT_EQ(d.lblnpaufforderung->text(), "Bitte geben Sie die Daten des neuen Patienten ein ");
    EXPECT_EQ(d.cmdNPOK->text(), "OK");
    EXPECT_EQ(d.cmdNPCANCEL->text(), "Abbruch");
    EXPECT_EQ(f->lstzeitpunkt->currentRow(), 0);
    EXPECT_EQ(d.cbo_geb_jahr->count(), 107);  // 1904 to the harness clock's 2010
    EXPECT_EQ(d.cbo_geb_jahr->itemText(0), " 1904");
    EXPECT_EQ(d.cbo_unt_jahr->itemText(6), " 2010");
    EXPECT_EQ(d.cbo_unt_tag->count(), 31);
    EXPECT_EQ(d.cbo_geb_monat->itemText(11), "12");
    for (auto [box, text] : {std::pair{d.cbo_geb_jahr, "1959"},
                             {d.cbo_unt_jahr, "2004"},
                             {d.cbo_geb_monat, "01"},
                             {d.cbo_geb_tag, "01"},
                             {d.cbo_unt_monat, "01"},
                             {d.cbo_unt_tag, "01"}})
      EXPECT_EQ(box->currentText(), text) << box->objectName().toStdString();

    tippe(d.txt_npvorname, "Erika");
    tippe(d.txt_npnachname, "Müller ");
    tippe(d.txt_titel, "Dr.");
    klick(d.opt_herrfrau[0]);
    tippe(d.txt_strasse, "Hauptstr. 5");
    tippe(d.txt_plz, "12345");
    tippe(d.txt_ort, "Bergdorf");
    tippe(d.txt_patnr, "P-77");
    d.cbo_geb_jahr->setCurrentIndex(d.cbo_geb_jahr->findText(" 1975"));  // picked: " 1975"
    d.cbo_geb_monat->setCurrentIndex(10);
    d.cbo_geb_tag->setCurrentIndex(8);
    d.cbo_unt_jahr->setCurrentIndex(6);
    d.cbo_unt_monat->setCurrentIndex(2);
    d.cbo_unt_tag->setCurrentIndex(4);
    bildschirmfoto(&d, "frmneuerPatient");
    klick(d.cmdNPOK);
  });

  const auto person = lies("person.fct");
  ASSERT_EQ(person.size(), 3u);
  const auto& p = person[2];
  EXPECT_EQ(p["DATNUMMER"], "3");
  EXPECT_EQ(p["VORNAME"], "Erika");
  EXPECT_EQ(p["NACHNAME"], "Müller");
  EXPECT_EQ(p["GEEHRTER"], "Dr.");
  EXPECT_EQ(p["ANREDE"], "Frau");
  EXPECT_EQ(p["STRASSE"], "Hauptstr. 5");
  EXPECT_EQ(p["PLZ"], "12345");
  EXPECT_EQ(p["ORT"], "Bergdorf");
  EXPECT_EQ(p["PATNR"], "P-77");
  EXPECT_EQ(p["GEBDATUM"], "09111975");
  EXPECT_EQ(p["UNTDATUM"], "05032010");
  EXPECT_EQ(person[0]["NACHNAME"], "Albers");
  EXPECT_EQ(person[1]["NACHNAME"], "Zander");
  // The new set's findings start blank.
  ASSERT_EQ(lies("cmddat2.fct").size(), 3u);
  EXPECT_EQ(lies("cmddat2.fct")[2]["DATNUMMER"], "3");
  EXPECT_EQ(lies("cmddat2.fct")[2]["T1341"], "");
  EXPECT_EQ(lies("cmddat1.fct")[2]["DATNUMMER"], "3");

  EXPECT_EQ(eintraege(f->cbopatienten),
            QStringList({"Albers, Jan", "Müller, Erika", "Zander, Uwe"}));
  EXPECT_EQ(f->cbopatienten->currentText(), "Müller, Erika");
  EXPECT_EQ(f->txt_nachname->text(), "Müller");
  EXPECT_FALSE(f->chkmnu[0]->isChecked());
  EXPECT_EQ(datenbank().hole_datum("PERSON", "DATNUMMER"), "3");
  EXPECT_EQ(datenbank().hole_datum("CMDDAT2", "DATNUMMER"), "3");
  EXPECT_EQ(f->focusWidget(), f->txt_nachname);
  EXPECT_FALSE(patientenbox_wird_gefuellt);
  EXPECT_EQ(frmneuerPatient::geladen(), nullptr);

  // Unloaded by OK: the next opening starts from the defaults again.
  neuerPatient(f, [](frmneuerPatient& d) {
    EXPECT_EQ(d.txt_npvorname->text(), "");
    EXPECT_EQ(d.cbo_geb_jahr->currentText(), "1959");
    EXPECT_FALSE(d.opt_herrfrau[0]->isChecked());
    klick(d.cmdNPCANCEL);
  });
  EXPECT_EQ(lies("person.fct").size(), 3u);
}

TEST_F(NeuerPatientTest, AFreeSetIsReusedBeforeOneIsAppended) {
  Satz frei = patient("2", "Neuer_Patient", "");
  frmHaupt* f = starte({patient("1", "Albers", "Jan"), frei, patient("3", "Zander", "Uwe")});
  neuerPatient(f, [](frmneuerPatient& d) {
    tippe(d.txt_npvorname, "Erika");
    tippe(d.txt_npnachname, "Meier");
    klick(d.cmdNPOK);
  });
  const auto person = lies("person.fct");
  ASSERT_EQ(person.size(), 3u);
  EXPECT_EQ(person[1]["DATNUMMER"], "2");
  EXPECT_EQ(person[1]["NACHNAME"], "Meier");
  EXPECT_EQ(lies("cmddat2.fct")[1]["T1341"], "");  // the old findings do not carry over
  EXPECT_EQ(lies("cmddat2.fct")[0]["T1341"], "J");
  EXPECT_EQ(f->cbopatienten->currentText(), "Meier, Erika");
}

TEST_F(NeuerPatientTest, CancelWritesNothingAndKeepsTheTypedValues) {
  frmHaupt* f = starte({patient("1", "Albers", "Jan"), patient("2", "Zander", "Uwe")});
  const QByteArray vorher = alleTabellen();
  neuerPatient(f, [](frmneuerPatient& d) {
    tippe(d.txt_npvorname, "Erika");
    tippe(d.txt_npnachname, "Meier");
    tippe(d.cbo_geb_jahr, "");  // focus only
    d.cbo_geb_jahr->lineEdit()->selectAll();
    tippe(d.cbo_geb_jahr, "1980");
    klick(d.cmdNPCANCEL);
  });
  EXPECT_TRUE(alleTabellen() == vorher) << "table files changed";
  EXPECT_EQ(f->cbopatienten->currentText(), "Albers, Jan");
  EXPECT_EQ(f->txt_nachname->text(), "Albers");
  EXPECT_EQ(f->focusWidget(), f->txt_nachname);

  // Hidden, not unloaded: Escape hides it the same way.
  neuerPatient(f, [](frmneuerPatient& d) {
    EXPECT_EQ(d.txt_npvorname->text(), "Erika");
    EXPECT_EQ(d.txt_npnachname->text(), "Meier");
    EXPECT_EQ(d.cbo_geb_jahr->currentText(), "1980");
    fokus(d.txt_titel);
    taste(Qt::Key_Escape);
  });
  EXPECT_TRUE(alleTabellen() == vorher) << "table files changed";
  ASSERT_NE(frmneuerPatient::geladen(), nullptr);
  EXPECT_EQ(frmneuerPatient::geladen()->txt_npnachname->text(), "Meier");
}

TEST_F(NeuerPatientTest, WithoutBothNamesNothingIsCreated) {
  frmHaupt* f = starte({patient("1", "Albers", "Jan")});
  const QByteArray vorher = alleTabellen();
  const std::pair<QString, QString> faelle[] = {{"Erika", ""}, {"", "Meier"}, {"Erika", "   "}};
  size_t anzahl = 0;
  for (const auto& [vorname, nachname] : faelle) {
    boxen.answer(platform::MsgResult::OK);
    neuerPatient(f, [&](frmneuerPatient& d) {
      d.txt_npvorname->setText(vorname);
      d.txt_npnachname->setText(nachname);
      klick(d.cmdNPOK);
      EXPECT_FALSE(d.isVisible());
    });
    ASSERT_EQ(boxen.requests().size(), ++anzahl);
    const auto& box = boxen.requests().back();
    EXPECT_EQ(box.text,
              "Da kein Vor- und Nachname angegeben wurde,\r\n wurde kein neuer Patient angelegt");
    EXPECT_EQ(box.title, "Trelvano");
    EXPECT_EQ(box.icon, platform::MsgIcon::None);
    EXPECT_EQ(box.buttons, platform::MsgButtons::OK);
    EXPECT_TRUE(alleTabellen() == vorher) << "table files changed";
    ASSERT_NE(frmneuerPatient::geladen(), nullptr);
    EXPECT_EQ(frmneuerPatient::geladen()->txt_npvorname->text(), vorname);
  }
  EXPECT_EQ(f->cbopatienten->currentText(), "Albers, Jan");
}

// When no free set can be made the tables still belong to the patient on screen: the typed
// patient must not land in that set.
TEST_F(NeuerPatientTest, NoFreeSetMeansTheCurrentPatientStaysUntouched) {
  // The next number would not fit 32 bits: making the set fails after PERSON has been walked
  // to its last record.
  frmHaupt* f = starte({patient("1", "Albers", "Jan"), patient("2147483647", "Zander", "Uwe")});
  ASSERT_EQ(datenbank().hole_datum("PERSON", "DATNUMMER"), "1");
  const QByteArray vorher = alleTabellen();
  neuerPatient(f, [&](frmneuerPatient& d) {
    boxen.answer(platform::MsgResult::OK);
    tippe(d.txt_npvorname, "Erika");
    tippe(d.txt_npnachname, "Meier");
    klick(d.cmdNPOK);
  });
  ASSERT_EQ(boxen.requests().size(), 1u);
  EXPECT_TRUE(boxen.requests()[0].text.contains("kein weiterer Datensatz angelegt werden"))
      << boxen.requests()[0].text.toStdString();
  EXPECT_TRUE(alleTabellen() == vorher) << "table files changed";
  EXPECT_EQ(datenbank().hole_datum("PERSON", "DATNUMMER"), "1");
  EXPECT_EQ(f->txt_nachname->text(), "Albers");
  EXPECT_EQ(f->cbopatienten->currentText(), "Albers, Jan");
  // Leaving the surname box writes the patient on screen into his own set.
  fokus(f->txt_ort);
  fokus(f->txt_plz);
  EXPECT_EQ(lies("person.fct")[0]["NACHNAME"], "Albers");
  EXPECT_EQ(lies("person.fct")[1]["NACHNAME"], "Zander");
  EXPECT_EQ(frmneuerPatient::geladen()->txt_npnachname->text(), "Meier");
}

TEST_F(NeuerPatientTest, LockHeldElsewhereIsSaidAndWritesNothing) {
  frmHaupt* f = starte({patient("1", "Albers", "Jan"), patient("2", "Neuer_Patient", "")});
  const QByteArray vorher = alleTabellen();
  andereKopieSperrt();
  boxen.answer(platform::MsgResult::OK);
  legeAn(f, "Erika", "Meier");
  EXPECT_TRUE(alleTabellen() == vorher) << "table files changed";
  ASSERT_EQ(boxen.requests().size(), 1u);
  const auto& box = boxen.requests()[0];
  EXPECT_EQ(box.text, sperrmeldung());
  EXPECT_EQ(box.title, "Trelvano");
  EXPECT_EQ(box.icon, platform::MsgIcon::Exclamation);
  EXPECT_EQ(f->txt_nachname->text(), "Albers");
  EXPECT_EQ(f->cbopatienten->currentText(), "Albers, Jan");
  // Hidden with the typed values, for another try.
  ASSERT_NE(frmneuerPatient::geladen(), nullptr);
  EXPECT_EQ(frmneuerPatient::geladen()->txt_npnachname->text(), "Meier");
}

// A notes file of a patient's surname and dates, written before its name was recorded in
// TWWW11, stays that patient's: a new patient of the same surname and dates, or a surname
// edited into it, gets a file of its own and never shows or changes it.
TEST_F(NeuerPatientTest, ANewPatientNeverWipesAnotherPatientsNotes) {
  // The dialog's default dates: born 1 January 1959, seen 1 January 2004.
  Satz muster = patient("1", "Muster", "Jan");
  muster.gebdatum = "01011959";
  muster.untdatum = "01012004";
  Satz berg = muster;
  berg.datnummer = "2";
  berg.nachname = "Berg";
  const QString musterdatei = datenordner() + "Muster1959010120040101.rtf";
  const QString bergdatei = datenordner() + "Berg1959010120040101.rtf";
  const QByteArray notizen =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 "
      "Knacken im linken Kiefergelenk seit M\\'e4rz, nachts Zahnpressen.\\par}";
  ASSERT_TRUE(schreibe_dateiinhalt(musterdatei, notizen));
  ASSERT_TRUE(schreibe_dateiinhalt(bergdatei, "{\\rtf1\\ansi Bergs eigene Notizen\\par}"));
  const QByteArray bergs = dateiinhalt(bergdatei);
  frmHaupt* f = starte({muster, berg});
  ASSERT_TRUE(f->txtnotizen->text().contains("Kiefergelenk"));

  legeAn(f, "Eva", "Muster");
  EXPECT_EQ(dateiinhalt(musterdatei), notizen);
  const auto person = lies("person.fct");
  ASSERT_EQ(person.size(), 3u);
  EXPECT_EQ(person[2]["VORNAME"], "Eva");
  EXPECT_EQ(f->cbopatienten->currentText(), "Muster, Eva");
  EXPECT_FALSE(f->txtnotizen->text().contains("Kiefergelenk")) << "Jan's notes shown for Eva";
  EXPECT_TRUE(QFile::exists(datenordner() + "Muster1959010120040101_3.rtf"));

  // Berg's surname edited into Muster: he keeps his notes, neither file changes.
  platform::setComboText(f->cbopatienten, "Berg, Jan");
  f->cmd_OK_Click();
  ASSERT_EQ(f->txt_nachname->text(), "Berg");
  ASSERT_TRUE(f->txtnotizen->text().contains("Bergs eigene"));
  fokus(f->txt_nachname);
  f->txt_nachname->selectAll();
  for (QChar c : QString("Muster")) taste(0, Qt::NoModifier, QString(c));
  fokus(f->txt_ort);
  EXPECT_EQ(lies("person.fct")[1]["NACHNAME"], "Muster");
  EXPECT_EQ(dateiinhalt(musterdatei), notizen);
  EXPECT_EQ(dateiinhalt(bergdatei), bergs);
  EXPECT_TRUE(f->txtnotizen->text().contains("Bergs eigene"));
  EXPECT_TRUE(dateiinhalt(datenordner() + "Muster1959010120040101_2.rtf").contains("Bergs eigene"));
}

// A free set whose number a living patient carries too (a killed copy can leave such tables)
// is not reused: its findings records are the living patient's.
TEST_F(NeuerPatientTest, AFreeSetSharingALivingPatientsNumberIsNotReused) {
  Satz albers = patient("1", "Albers", "Jan");
  albers.twww11 = "Albers.rtf";
  frmHaupt* f = starte({albers, patient("1", "Neuer_Patient", ""), patient("2", "Zander", "Uwe")});
  // Record k (0-based) of a table file as its bytes.
  auto satzbytes = [this](const char* datei, int k) {
    const QByteArray b = bytes(datei);
    const int kopf = quint8(b[8]) | quint8(b[9]) << 8, laenge = quint8(b[10]) | quint8(b[11]) << 8;
    return b.mid(kopf + k * laenge, laenge);
  };
  const QByteArray albers1 = satzbytes("cmddat1.fct", 0), albers2 = satzbytes("cmddat2.fct", 0);
  legeAn(f, "Erika", "Meier");
  const auto person = lies("person.fct");
  ASSERT_EQ(person.size(), 4u);
  EXPECT_EQ(person[1]["NACHNAME"], "Neuer_Patient");
  EXPECT_EQ(person[3]["NACHNAME"], "Meier");
  EXPECT_EQ(person[3]["DATNUMMER"], "3");
  // Albers' findings records are untouched; the new set's are appended.
  EXPECT_EQ(satzbytes("cmddat1.fct", 0), albers1);
  EXPECT_EQ(satzbytes("cmddat2.fct", 0), albers2);
  const auto c1 = lies("cmddat1.fct"), c2 = lies("cmddat2.fct");
  ASSERT_EQ(c1.size(), 4u);
  EXPECT_EQ(c1[0]["TWWW11"], "Albers.rtf");
  EXPECT_EQ(c2[0]["T1341"], "J");
  EXPECT_EQ(c2[3]["DATNUMMER"], "3");
  EXPECT_EQ(f->cbopatienten->currentText(), "Meier, Erika");
}

}  // namespace
