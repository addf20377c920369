// Tables written elsewhere whose set numbers are not whole numbers or are carried by two
// PERSON records: what the user does to one set never reaches another set's records.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <map>
#include <set>

#include "datastore/DB_Interface.h"
#include "findings/befund.h"
#include "findings/datum.h"
#include "findings/patientendaten.h"
#include "findings/patientenliste.h"
#include "fixtures/gui_harness.h"
#include "mainwindow/form/frmHaupt.h"
#include "mainwindow/frmLogin.h"
#include "platform/settings.h"

namespace {

using platform::MsgResult;

Satz patient(const QString& nr, const QString& nachname, const QString& vorname) {
  Satz s = satz(nr, nachname, vorname);
  s.strasse = nachname + QStringLiteral("weg 1");
  s.twww11 = nachname.left(10);
  s.befund = befund({0, 2, 4});
  return s;
}

class UngenaueNummern : public EinstellungenHarness {
 protected:
  void TearDown() override {
    frmLogin::entladen();
    EinstellungenHarness::TearDown();
  }

  frmHaupt* starte(const std::vector<Satz>& person, const std::vector<Satz>& befunde) {
    schreibeTabellen(datenordner(), person, befunde, befunde);
    return zeigeStartfenster(true);
  }

  // Every record of the three tables as bytes, keyed "table#index".
  std::map<QString, QByteArray> saetze() const {
    std::map<QString, QByteArray> alle;
    for (const char* datei : {"person.fct", "cmddat1.fct", "cmddat2.fct"}) {
      const QByteArray b = bytes(datei);
      const int kopf = quint8(b[8]) | quint8(b[9]) << 8;
      const int laenge = quint8(b[10]) | quint8(b[11]) << 8;
      const int anzahl = int(quint8(b[4]) | quint8(b[5]) << 8 | quint8(b[6]) << 16);
      for (int k = 0; k < anzahl; ++k)
        alle[QStringLiteral("%1#%2").arg(datei).arg(k)] = b.mid(kopf + k * laenge, laenge);
    }
    return alle;
  }
  // Every record outside `eigene` is as it was; the tables have as many records as before.
  void andereUnveraendert(const std::map<QString, QByteArray>& vorher,
                          const std::set<QString>& eigene) const {
    const auto jetzt = saetze();
    EXPECT_EQ(jetzt.size(), vorher.size());
    for (const auto& [schluessel, satz] : vorher)
      if (!eigene.count(schluessel)) {
        EXPECT_EQ(jetzt.at(schluessel), satz) << schluessel.toStdString();
      }
  }

  // Picks the entry from the patient box's list with the mouse.
  void waehle(frmHaupt* f, const QString& eintrag) {
    const int zeile = int(eintraege(f->cbopatienten).indexOf(eintrag));
    ASSERT_GE(zeile, 0) << eintrag.toStdString();
    fokus(f->cmd_folgeruntersuchung);
    fokus(f->cbopatienten);
    klickeZeile(f->cbopatienten->view(), zeile);
    ASSERT_EQ(f->cbopatienten->currentText(), eintrag);
  }
  // Types a new text into a field and leaves it with Tab.
  static void aendere(QLineEdit* feld, const QString& text) {
    fokus(feld);
    feld->selectAll();
    for (QChar c : text) taste(0, Qt::NoModifier, QString(c));
    taste(Qt::Key_Tab);
    warte();
  }
};

// Xi's number 2.4 is no whole number, with Beta's 2 beside it and Gamma last: Xi's edits,
// ticks and deletion stay in Xi's own records.
TEST_F(UngenaueNummern, ANonWholeNumberIsASetOfItsOwn) {
  const std::vector<Satz> tabelle = {patient("1", "Alpha", "Anna"), patient("2", "Beta", "Bert"),
                                     patient("2.4", "Xi", "Xaver"),
                                     patient("3", "Gamma", "Gerd")};
  frmHaupt* f = starte(tabelle, tabelle);
  const auto vorher = saetze();
  const std::set<QString> xi = {"person.fct#2", "cmddat1.fct#2", "cmddat2.fct#2"};

  waehle(f, "Xi, Xaver");
  ASSERT_EQ(f->txt_nachname->text(), "Xi");
  aendere(f->txt_vorname, "Xavera");
  aendere(f->txt_strasse, "Zweitstr");
  f->chkmnu[1]->setChecked(true);
  EXPECT_TRUE(boxen.requests().empty());
  andereUnveraendert(vorher, xi);
  auto person = lies("person.fct");
  EXPECT_EQ(person[2]["DATNUMMER"], "2.4");
  EXPECT_EQ(person[2]["VORNAME"], "Xavera");
  EXPECT_EQ(person[2]["STRASSE"], "Zweitstr");
  EXPECT_EQ(lies("cmddat2.fct")[2]["T1343"], "J");
  EXPECT_EQ(f->cbopatienten->currentText(), "Xi, Xavera");

  ASSERT_NO_FATAL_FAILURE(loescheMitPasswort(f));
  andereUnveraendert(vorher, xi);
  person = lies("person.fct");
  EXPECT_EQ(person[2]["NACHNAME"], "Neuer_Patient");
  EXPECT_EQ(person[2]["VORNAME"], "");
  EXPECT_EQ(lies("cmddat2.fct")[2]["T1341"], "");
  EXPECT_EQ(eintraege(f->cbopatienten), QStringList({"Alpha, Anna", "Beta, Bert", "Gamma, Gerd"}));
}

// Xi's number 2.4 has no findings records: nothing is rounded to Beta's 2 or Gamma's 3. The
// set cannot be written; the user is told once per attempt.
TEST_F(UngenaueNummern, ASetWithoutItsOwnFindingsRecordsIsNotWritten) {
  const Satz alpha = patient("1", "Alpha", "Anna"), beta = patient("2", "Beta", "Bert"),
             xi = patient("2.4", "Xi", "Xaver"), gamma = patient("3", "Gamma", "Gerd");
  frmHaupt* f = starte({alpha, beta, xi, gamma}, {alpha, beta, gamma});
  const auto vorher = saetze();

  waehle(f, "Xi, Xaver");
  ASSERT_EQ(f->txt_nachname->text(), "Xi");
  for (QCheckBox* c : f->chkmnu) EXPECT_FALSE(c->isChecked());
  boxen.answer(MsgResult::OK);
  f->chkmnu[1]->setChecked(true);
  ASSERT_EQ(boxen.requests().size(), 1u);
  EXPECT_TRUE(boxen.requests()[0].text.contains("2.4")) << boxen.requests()[0].text.toStdString();
  EXPECT_FALSE(f->chkmnu[1]->isChecked());
  boxen.answer(MsgResult::OK);
  aendere(f->txt_strasse, "Zweitstr");
  EXPECT_EQ(boxen.requests().size(), 2u);
  andereUnveraendert(vorher, {});
  EXPECT_EQ(f->txt_nachname->text(), "Xi");
}

// Beta and Zeta both carry 2; the findings records numbered 2 are Beta's, the first in the
// table. Zeta's ticks and deletion leave them alone.
TEST_F(UngenaueNummern, ASharedNumberLeavesTheFindingsToTheFirstCarrier) {
  const Satz alpha = patient("1", "Alpha", "Anna"), beta = patient("2", "Beta", "Bert");
  Satz zeta = patient("2", "Zeta", "Zora");
  frmHaupt* f = starte({alpha, beta, zeta}, {alpha, beta});
  const auto vorher = saetze();

  waehle(f, "Zeta, Zora");
  ASSERT_EQ(f->txt_nachname->text(), "Zeta");
  for (QCheckBox* c : f->chkmnu) EXPECT_FALSE(c->isChecked());
  boxen.answer(MsgResult::OK);
  f->chkmnu[1]->setChecked(true);
  EXPECT_EQ(boxen.requests().size(), 1u);
  andereUnveraendert(vorher, {});

  ASSERT_NO_FATAL_FAILURE(loescheMitPasswort(f));
  andereUnveraendert(vorher, {"person.fct#2"});
  const auto person = lies("person.fct");
  EXPECT_EQ(person[2]["NACHNAME"], "Neuer_Patient");
  EXPECT_EQ(person[2]["STRASSE"], "");
  EXPECT_EQ(eintraege(f->cbopatienten), QStringList({"Alpha, Anna", "Beta, Bert"}));

  // Beta still has its own findings and writes them.
  waehle(f, "Beta, Bert");
  EXPECT_TRUE(f->chkmnu[0]->isChecked());
  f->chkmnu[1]->setChecked(true);
  EXPECT_EQ(lies("cmddat2.fct")[1]["T1343"], "J");
  andereUnveraendert(vorher, {"person.fct#2", "cmddat2.fct#1"});
}

}  // namespace
