// The complete deletion: the two warnings of "Daten &Löschen", then the password dialog, on real
// table files.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <optional>

#include "datastore/DB_Interface.h"
#include "datastore/sperrmeldung.h"
#include "findings/befund.h"
#include "findings/patientendaten.h"
#include "findings/patientenliste.h"
#include "fixtures/gui_harness.h"
#include "fixtures/sperrhalter.h"
#include "mainwindow/form/frmHaupt.h"
#include "mainwindow/frmLogin.h"
#include "platform/settings.h"

namespace {

using platform::MsgResult;

// A patient with something in every table, so that a deletion shows in each.
Satz patient(const QString& nr, const QString& nachname, const QString& vorname) {
  // Fills anrede and ort in PERSON, twww11 in CMDDAT1 (the first ten letters of the surname) and
  // every findings field in CMDDAT2 with "J". A deleted set then differs in all three table files.
  Satz s = satz(nr, nachname, vorname);
  s.anrede = QStringLiteral("Frau");
  s.ort = QStringLiteral("Bergdorf");
  s.twww11 = nachname.left(10);
  s.befund.fill(QStringLiteral("J"));
  return s;
}

// Deletion tests on real table files. They start from a settings-store harness, because the delete
// password can be read from the settings.
class LoeschenTest : public EinstellungenHarness {
 protected:
  void TearDown() override {
    frmLogin::entladen();
    EinstellungenHarness::TearDown();
    andere_kopie_.reset();  // only now: this copy must not take the lock while it ends
  }

  // From now on another copy holds the real lock file.
  void andereKopieSperrt() {
    // The Sperrhalter holds sem.fct in the data folder for as long as andere_kopie_ is engaged.
    andere_kopie_.emplace(datenordner() + "sem.fct");
    setze_sperrtest();
  }

  // Albers (1), Meier (2), Zander (3); Meier is the current patient.
  frmHaupt* starte() {
    schreibeTabellen({patient("1", "Albers", "Jan"), patient("2", "Meier", "Eva"),
                      patient("3", "Zander", "Uwe")});
    oeffneTabellen();
    frmHaupt* f = zeigeFenster();
    // Positions the tables on set 2, Meier. The fill steps that follow load the window and the
    // patient box from that set.
    datenbank().synchronisiere_datenbanken(2);
    merke_satznummern();
    fuelle_patientendaten();
    fuelle_befund();
    fuelle_patientenbox();
    return f;
  }

  // The three files are joined so that a single byte comparison shows whether any table changed.
  QByteArray alleTabellen() const {
    return bytes("person.fct") + bytes("cmddat1.fct") + bytes("cmddat2.fct");
  }

  // Both warnings answered with OK: the password dialog is open.
  frmLogin* oeffneDialog(frmHaupt* f) {
    // One OK for each of the two warnings.
    boxen.answer(MsgResult::OK).answer(MsgResult::OK);
    f->mnu_Daten_loeschen->trigger();
    warte();
    return frmLogin::geladen();
  }

  static void tippe(const QString& text) {
    // Each character is sent as its text with key code 0, into whichever widget has focus.
    for (QChar c : text) taste(0, Qt::NoModifier, QString(c));
  }

  // Picks a row of the patient box's list with the mouse, as the user does.
  static void waehle(frmHaupt* f, int zeile) {
    // Focus first leaves the box and then enters it again, as when a user moves to the box, before
    // the row is clicked.
    fokus(f->cmd_folgeruntersuchung);
    fokus(f->cbopatienten);
    klickeZeile(f->cbopatienten->view(), zeile);
  }

  std::optional<Sperrhalter> andere_kopie_;
};

TEST_F(LoeschenTest, TheWarningsComeFirstAndCancelInEitherStops) {
  frmHaupt* f = starte();
  const QStringList liste = eintraege(f->cbopatienten);

  // Cancel on the first warning: one request only. The second warning is never asked and no dialog
  // opens.
  boxen.answer(MsgResult::Cancel);
  f->mnu_Daten_loeschen->trigger();
  ASSERT_EQ(boxen.requests().size(), 1u);
  const auto& erste = boxen.requests()[0];
  EXPECT_EQ(erste.text,
            "Achtung! Sie haben vor, einen Datensatz zu löschen. \r"
            "Bitte beachten Sie bei medizinischen Daten die gesetzlichen Aufbewahrungs- und "
            "Speicherfristen. \r"
            "Nur wenn Sie sicher sind, dass Sie diese nicht verletzen, dürfen Sie Datensätze "
            "entfernern. \r"
            "Wollen und dürfen Sie einen wirklich einen Datensatz löschen?");
  EXPECT_EQ(erste.title, "Achtung !");
  EXPECT_EQ(erste.buttons, platform::MsgButtons::OKCancel);
  EXPECT_EQ(erste.icon, platform::MsgIcon::Critical);
  // Default button 2 is the second button of OKCancel, so pressing Enter cancels.
  EXPECT_EQ(erste.defaultButton, 2);
  EXPECT_EQ(frmLogin::geladen(), nullptr);

  // Requests 1 and 2 are this attempt's two warnings. Index 2 is the second warning.
  boxen.answer(MsgResult::OK).answer(MsgResult::Cancel);
  f->mnu_Daten_loeschen->trigger();
  ASSERT_EQ(boxen.requests().size(), 3u);
  const auto& zweite = boxen.requests()[2];
  EXPECT_EQ(zweite.text,
            "Dies ist die letzte Sicherheitsabfrage.\rSie wollen wirklich die Daten dieses "
            "Patienten \runwiederbringlich (!) löschen?");
  EXPECT_EQ(zweite.title, "Achtung!");
  EXPECT_EQ(zweite.buttons, platform::MsgButtons::OKCancel);
  EXPECT_EQ(zweite.icon, platform::MsgIcon::Exclamation);
  EXPECT_EQ(zweite.defaultButton, 2);
  EXPECT_EQ(frmLogin::geladen(), nullptr);

  // OK in both: the dialog, modeless and masked; the list stays as it was.
  frmLogin* d = oeffneDialog(f);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->isVisible());
  EXPECT_FALSE(d->isModal());
  EXPECT_EQ(d->windowTitle(), "Bitte Kennwort eingeben (s. Handbuch)");
  EXPECT_EQ(d->lblLabels->text(), "&Kennwort:");
  EXPECT_EQ(d->cmdOK->text(), "&OK");
  EXPECT_EQ(d->cmdCancel->text(), "Abbrechen");
  EXPECT_EQ(d->txtPassword->echoMode(), QLineEdit::Password);
  EXPECT_EQ(eintraege(f->cbopatienten), liste);
  EXPECT_EQ(f->cbopatienten->currentText(), "Meier, Eva");
}

// Each wrong try must leave every table byte-identical and the dialog open. It must also put focus
// back on the password box with the try selected, so the next typing replaces it. The tries cover
// wrong case, blanks at either end, and a shorter prefix.
TEST_F(LoeschenTest, WrongPasswordsDeleteNothingUntilTheRightOne) {
  frmHaupt* f = starte();
  const QByteArray vorher = alleTabellen();
  frmLogin* d = oeffneDialog(f);
  ASSERT_NE(d, nullptr);
  fokus(d->txtPassword);

  // Each try is typed over the selected wrong one.
  for (const QString& falsch : QStringList{"kolbex", "Kolbex ", " Kolbex", "KOLBEX", "Kolbe"}) {
    boxen.answer(MsgResult::OK);
    tippe(falsch);
    EXPECT_EQ(d->txtPassword->text(), falsch);
    EXPECT_EQ(d->txtPassword->displayText(), QString(falsch.size(), '*'));
    klick(d->cmdOK);
    const auto& box = boxen.requests().back();
    EXPECT_EQ(box.text, "Ungültiges Kennwort. Bitte versuchen Sie es noch einmal!");
    EXPECT_EQ(box.title, "Anmeldung");
    EXPECT_EQ(box.icon, platform::MsgIcon::None);
    EXPECT_EQ(box.buttons, platform::MsgButtons::OK);
    EXPECT_TRUE(alleTabellen() == vorher) << "deleted by " << falsch.toStdString();
    EXPECT_EQ(frmLogin::geladen(), d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), d->txtPassword);
    EXPECT_EQ(d->txtPassword->selectedText(), falsch);
  }
  bildschirmfoto(d, "frmLogin");
  // Two warnings plus one rejection box for each of the five wrong tries.
  EXPECT_EQ(boxen.requests().size(), 2u + 5u);

  tippe("Kolbex");
  klick(d->cmdOK);
  warte();
  EXPECT_EQ(frmLogin::geladen(), nullptr);

  const auto person = lies("person.fct");
  ASSERT_EQ(person.size(), 3u);
  // Deletion keeps the set and its number. The surname becomes "Neuer_Patient" and every other
  // field is blanked, which marks the set as free.
  for (const QString& feld : person[1].keys()) {
    if (feld == "DATNUMMER")
      EXPECT_EQ(person[1][feld], "2");
    else if (feld == "NACHNAME")
      EXPECT_EQ(person[1][feld], "Neuer_Patient");
    else
      EXPECT_EQ(person[1][feld], "") << feld.toStdString();
  }
  // In both findings tables only the record of set 2 is blanked. Its neighbours keep their numbers
  // and their "J" values.
  for (const char* tabelle : {"cmddat1.fct", "cmddat2.fct"}) {
    const auto saetze = lies(tabelle);
    ASSERT_EQ(saetze.size(), 3u);
    for (const QString& feld : saetze[1].keys())
      EXPECT_EQ(saetze[1][feld], feld == "DATNUMMER" ? "2" : "")
          << tabelle << " " << feld.toStdString();
    EXPECT_EQ(saetze[0]["DATNUMMER"], "1");
    EXPECT_EQ(saetze[2]["DATNUMMER"], "3");
  }
  EXPECT_EQ(lies("cmddat2.fct")[0]["T1341"], "J");
  EXPECT_EQ(lies("cmddat2.fct")[2]["T1341"], "J");
  EXPECT_EQ(person[0]["NACHNAME"], "Albers");
  EXPECT_EQ(person[2]["NACHNAME"], "Zander");
  EXPECT_EQ(eintraege(f->cbopatienten), QStringList({"Albers, Jan", "Zander, Uwe"}));

  // The window no longer shows the deleted patient, so leaving its fields cannot write the
  // patient back into the freed set.
  EXPECT_EQ(f->txt_vorname->text().trimmed(), "");
  EXPECT_EQ(f->txt_ort->text().trimmed(), "");
  EXPECT_FALSE(f->chkmnu[0]->isChecked());
  fokus(f->txt_vorname);
  fokus(f->txt_ort);
  fokus(f->txt_plz);
  EXPECT_EQ(lies("person.fct")[1]["NACHNAME"], "Neuer_Patient");
  EXPECT_EQ(lies("person.fct")[1]["VORNAME"], "");
}

// Abbrechen with the right password already typed still deletes nothing and closes the dialog.
TEST_F(LoeschenTest, AbbrechenDeletesNothing) {
  frmHaupt* f = starte();
  const QByteArray vorher = alleTabellen();
  frmLogin* d = oeffneDialog(f);
  ASSERT_NE(d, nullptr);
  fokus(d->txtPassword);
  tippe("Kolbex");
  klick(d->cmdCancel);
  warte();
  EXPECT_EQ(frmLogin::geladen(), nullptr);
  EXPECT_TRUE(alleTabellen() == vorher);
  EXPECT_EQ(eintraege(f->cbopatienten), QStringList({"Albers, Jan", "Meier, Eva", "Zander, Uwe"}));
}

// Another copy holds sem.fct. The right password then yields the lock message instead of a
// deletion. The three requests are the two warnings and this message.
TEST_F(LoeschenTest, LockHeldElsewhereIsSaidAndLeavesTheFilesByteIdentical) {
  frmHaupt* f = starte();
  const QByteArray vorher = alleTabellen();
  andereKopieSperrt();
  frmLogin* d = oeffneDialog(f);
  ASSERT_NE(d, nullptr);
  fokus(d->txtPassword);
  tippe("Kolbex");
  boxen.answer(MsgResult::OK);
  klick(d->cmdOK);
  warte();
  EXPECT_TRUE(alleTabellen() == vorher);
  EXPECT_EQ(frmLogin::geladen(), nullptr);
  ASSERT_EQ(boxen.requests().size(), 3u);
  const auto& box = boxen.requests()[2];
  EXPECT_EQ(box.text, sperrmeldung());
  EXPECT_EQ(box.text, "Die Datenbanken sind gesperrt, bitte beenden Sie erst die weitere "
                      "Instanz. Speichern neuer Werte ist nicht möglich.");
  EXPECT_EQ(box.title, "Trelvano");
  EXPECT_EQ(box.icon, platform::MsgIcon::Exclamation);
  // Nothing claims a deletion: the patient is still listed and shown.
  EXPECT_EQ(eintraege(f->cbopatienten), QStringList({"Albers, Jan", "Meier, Eva", "Zander, Uwe"}));
  EXPECT_EQ(f->cbopatienten->currentText(), "Meier, Eva");
  EXPECT_EQ(f->txt_nachname->text(), "Meier");
}

// The warnings bind the deletion to the patient current at that time. Picking Albers while the
// dialog is open makes the right password delete nothing and show a notice.
TEST_F(LoeschenTest, OnlyThePatientTheWarningsWereConfirmedForIsDeleted) {
  frmHaupt* f = starte();
  const QByteArray vorher = alleTabellen();
  // Confirmed for Meier; then Albers is picked in the window while the dialog stands open.
  frmLogin* d = oeffneDialog(f);
  ASSERT_NE(d, nullptr);
  waehle(f, 0);
  ASSERT_EQ(f->txt_nachname->text(), "Albers");
  fokus(d->txtPassword);
  tippe("Kolbex");
  boxen.answer(MsgResult::OK);
  klick(d->cmdOK);
  warte();
  EXPECT_TRUE(alleTabellen() == vorher) << "table files changed";
  EXPECT_EQ(frmLogin::geladen(), nullptr);
  ASSERT_EQ(boxen.requests().size(), 3u);
  EXPECT_EQ(boxen.requests()[2].text,
            "Inzwischen wurde ein anderer Patient gewählt. Es wurde nichts gelöscht.");
  EXPECT_EQ(f->txt_nachname->text(), "Albers");

  // Confirmed for Albers: Albers alone goes.
  d = oeffneDialog(f);
  ASSERT_NE(d, nullptr);
  fokus(d->txtPassword);
  tippe("Kolbex");
  klick(d->cmdOK);
  warte();
  EXPECT_EQ(frmLogin::geladen(), nullptr);
  const auto person = lies("person.fct"), cmddat2 = lies("cmddat2.fct");
  ASSERT_EQ(person.size(), 3u);
  EXPECT_EQ(person[0]["NACHNAME"], "Neuer_Patient");
  EXPECT_EQ(cmddat2[0]["T1341"], "");
  EXPECT_EQ(person[1]["NACHNAME"], "Meier");
  EXPECT_EQ(person[1]["VORNAME"], "Eva");
  EXPECT_EQ(cmddat2[1]["T1341"], "J");
  EXPECT_EQ(lies("cmddat1.fct")[1]["TWWW11"], "Meier");
  EXPECT_EQ(eintraege(f->cbopatienten), QStringList({"Meier, Eva", "Zander, Uwe"}));
}

// A password in the settings store under loeschkennwort_schluessel takes the place of "Kolbex".
TEST_F(LoeschenTest, ThePasswordComesFromTheSettingsStore) {
  platform::saveSetting("Trelvano", "Settings", loeschkennwort_schluessel, "Anders 1");
  frmHaupt* f = starte();
  const QByteArray vorher = alleTabellen();
  frmLogin* d = oeffneDialog(f);
  ASSERT_NE(d, nullptr);
  fokus(d->txtPassword);
  boxen.answer(MsgResult::OK);
  tippe("Kolbex");
  klick(d->cmdOK);
  EXPECT_TRUE(alleTabellen() == vorher);
  // Focus is back on the password box with the rejected text selected, so this typing replaces it.
  tippe("Anders 1");
  klick(d->cmdOK);
  warte();
  EXPECT_EQ(frmLogin::geladen(), nullptr);
  EXPECT_EQ(lies("person.fct")[1]["NACHNAME"], "Neuer_Patient");
}

}  // namespace
