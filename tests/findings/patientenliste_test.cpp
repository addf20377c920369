// The patient list and the follow-up examination through the real main window and the real
// table files.
#include "findings/patientenliste.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "datastore/DB_Interface.h"
#include "datastore/sperrmeldung.h"
#include "findings/befund.h"
#include "findings/patientendaten.h"
#include "fixtures/gui_harness.h"
#include "mainwindow/form/frmHaupt.h"

namespace {

// Adds nothing to GuiHarness; each test writes its tables, opens them and shows the main window,
// in that order.
class PatientenlisteTest : public GuiHarness {};

TEST_F(PatientenlisteTest, ListsSortsAndNumbersTheEntries) {
  // Left out of the box must be every set named "Neuer_Patient", even with blanks around it (2,
  // 14, 15), one with an empty first name (4) and one with an empty last name (13); the lowercase
  // "neuer_patient" (3) stays. A fourth argument is the time point.
  schreibeTabellen({
      satz("1", "Meier", "Hans"),
      satz("2", "Neuer_Patient", ""),
      satz("3", "neuer_patient", "Lisa"),
      satz("4", "Berg", ""),
      satz("5", "Zorn", "Eva"),
      satz("6", "adler", "Tom"),
      satz("7", "Ärmel", "Udo"),
      satz("8", "Meierhof", "Ina"),
      satz("9", "Meier", "Hans", "3"),
      satz("10", "Meier", "Hans", "12"),
      satz("11", "Meier", "Hans"),
      satz("12", "Schmidt-Rottluff-Heckel", "Karl-Friedrich", "3"),
      satz("13", "", "Anna"),
      satz("14", " Neuer_Patient ", "Bea"),
      satz("15", "Neuer_Patient", "Carl"),
  });
  oeffneTabellen();
  frmHaupt* f = zeigeFenster();
  // Taken before filling, so the end can show that the fill only reads the three tables.
  const QByteArray vorher = bytes("person.fct") + bytes("cmddat1.fct") + bytes("cmddat2.fct");

  fuelle_patientenbox();

  // Capitals sort before lowercase and "Ärmel" comes last; equal texts (sets 1 and 11) follow the
  // record number. A time point above zero is added as two digits, as in "(03)", and the long
  // name's first name is cut to "Kar".
  const std::vector<std::pair<QString, int>> erwartet = {
      {"Meier, Hans", 1},       {"Meier, Hans", 11},  {"Meier, Hans (03)", 9},
      {"Meier, Hans (12)", 10}, {"Meierhof, Ina", 8}, {"Schmidt-Rottluff-Heckel, Kar (03)", 12},
      {"Zorn, Eva", 5},         {"adler, Tom", 6},    {"neuer_patient, Lisa", 3},
      {"Ärmel, Udo", 7},
  };
  QComboBox* box = f->cbopatienten;
  ASSERT_EQ(box->count(), int(erwartet.size()));
  for (int i = 0; i < box->count(); ++i) {
    EXPECT_EQ(box->itemText(i), erwartet[size_t(i)].first) << i;
    EXPECT_EQ(box->itemData(i, Qt::UserRole), QVariant(erwartet[size_t(i)].second)) << i;
  }
  // Back on the set that was current (record 1), its entry in the box.
  EXPECT_EQ(satzstand(), QStringLiteral("1/1/1"));
  // The table's record position, which for this set matches DATNUMMER 1.
  EXPECT_EQ(datenbank().tabelle(QStringLiteral("PERSON"))->RecordNumber(), 1);
  EXPECT_EQ(box->currentText(), QStringLiteral("Meier, Hans"));
  // The flag set during the fill must be cleared again afterwards.
  EXPECT_FALSE(patientenbox_wird_gefuellt);
  EXPECT_EQ(bytes("person.fct") + bytes("cmddat1.fct") + bytes("cmddat2.fct"), vorher);

  // Refilled from a middle record, and with the entries already there.
  for (const char* t : {"PERSON", "CMDDAT1", "CMDDAT2"})
    datenbank().gehe_zu_satz(QString::fromLatin1(t), 12);
  // A second fill replaces the entries rather than adding to them, so the count stays at ten.
  fuelle_patientenbox();
  EXPECT_EQ(box->count(), int(erwartet.size()));
  // The fill returns to the set it started on, record 12, and makes that set's entry current.
  EXPECT_EQ(satzstand(), QStringLiteral("12/12/12"));
  EXPECT_EQ(box->currentText(), QStringLiteral("Schmidt-Rottluff-Heckel, Kar (03)"));
}

TEST_F(PatientenlisteTest, MemoryGoesBackToTheRememberedRecordsWhereverTheyLie) {
  // The remembered set is record 1; the tables stand on record 2.
  schreibeTabellen({satz("7", "Meier", "Hans"), satz("8", "Albers", "Jan")});
  oeffneTabellen();
  // Remembers the first set (DATNUMMER 7) in all three tables before they move on.
  merke_satznummern();
  for (const char* t : {"PERSON", "CMDDAT1", "CMDDAT2"})
    datenbank().naechster_satz(QString::fromLatin1(t));
  ASSERT_EQ(satzstand(), QStringLiteral("8/8/8"));
  gehe_zu_gemerkten_saetzen();
  EXPECT_EQ(satzstand(), QStringLiteral("7/7/7"));
  // The return goes by record position: DATNUMMER 7 lies at position 1.
  EXPECT_EQ(datenbank().tabelle(QStringLiteral("CMDDAT2"))->RecordNumber(), 1);
}

class FolgeuntersuchungTest : public GuiHarness {
 protected:
  // Hans Meier at the time point given, a free set left over from a deletion (with findings
  // and a notes name still in it), and Jan Albers.
  frmHaupt* starte(const QString& sernr = QStringLiteral("0")) {
    Satz meier = satz("1", "Meier", "Hans", sernr);
    meier.anrede = QStringLiteral("Herr");
    meier.titel = QStringLiteral("Dr.");
    meier.strasse = QStringLiteral("Lindenweg 4");
    meier.plz = QStringLiteral("80331");
    meier.ort = QStringLiteral("München");
    meier.patnr = QStringLiteral("4711");
    // Twelve findings values that must not reach the new set.
    meier.befund = {"J", "N", "J", "N", "J", "N", "J", "N", "J", "N", "J", "N"};
    Satz frei = satz("2", "Neuer_Patient", "");
    frei.twww11 = QStringLiteral("alt.rtf");
    frei.befund = {"J", "N", "J", "N", "J", "N", "J", "N", "J", "N", "J", "N"};
    schreibeTabellen({meier, frei, satz("3", "Albers", "Jan")});
    oeffneTabellen();
    f = zeigeFenster();
    fuelle_patientendaten();
    fuelle_befund();
    fuelle_patientenbox();
    return f;
  }

  QByteArray dateien() const {
    return bytes("person.fct") + bytes("cmddat1.fct") + bytes("cmddat2.fct");
  }

  frmHaupt* f = nullptr;
};

TEST_F(FolgeuntersuchungTest, CopiesThePatientIntoAFreeSetOnBlankFindings) {
  starte();
  const QByteArray personVorher = bytes("person.fct");
  klick(f->cmd_folgeruntersuchung);

  const QByteArray person = bytes("person.fct");
  // An equal size means the follow-up wrote into set 2 instead of appending a fourth set.
  ASSERT_EQ(person.size(), personVorher.size()) << "the free set is reused, nothing appended";
  const auto saetze = lies("person.fct");
  ASSERT_EQ(saetze.size(), 3u);
  QMap<QString, QString> kopie = saetze[0];
  kopie[QStringLiteral("DATNUMMER")] = QStringLiteral("2");
  kopie[QStringLiteral("SERNR")] = QStringLiteral("1");
  EXPECT_EQ(saetze[1], kopie);
  // Byte for byte outside DATNUMMER (10) and SERNR (the last 2).
  const qsizetype laenge = (person.size() - 1 - 32 * 13 - 1) / 3;
  const QByteArray quelle = person.mid(32 * 13 + 1, laenge),
                   neu = person.mid(32 * 13 + 1 + laenge, laenge);
  // Leaves out the first 11 bytes (one leading byte and the 10 of DATNUMMER) and the last 2
  // (SERNR), 13 bytes in all.
  EXPECT_EQ(neu.mid(11, laenge - 13), quelle.mid(11, laenge - 13));

  const auto cmd1 = lies("cmddat1.fct");
  const auto cmd2 = lies("cmddat2.fct");
  EXPECT_EQ(cmd1[1][QStringLiteral("DATNUMMER")], QStringLiteral("2"));
  // A notes name of its own from the start (the field holds its first ten characters), not
  // the freed set's old one.
  EXPECT_EQ(cmd1[1][QStringLiteral("TWWW11")], QStringLiteral("Meier19600"));
  // Fields T1341 to T1352 of the new set are blank, not the freed set's J/N values.
  for (int k = 0; k < 12; ++k)
    EXPECT_EQ(cmd2[1][QStringLiteral("T%1").arg(1341 + k)], QString()) << k;
  EXPECT_EQ(cmd2[0][QStringLiteral("T1341")], QStringLiteral("J"))
      << "the source keeps its findings";

  EXPECT_EQ(f->cbopatienten->currentText(), QStringLiteral("Meier, Hans (01)"));
  // After the follow-up, focus is on the patient box and its list is open.
  EXPECT_EQ(f->fokus->current(), f->cbopatienten);
  EXPECT_TRUE(f->cbopatienten->view()->isVisible());
  EXPECT_EQ(satzstand(), QStringLiteral("2/2/2"));
  // The flag stays cleared, so completion is off; the keys below show this.
  EXPECT_FALSE(patientenbox_text_gesetzt);

  // The box text was set by the follow-up: typing does not complete until Backspace.
  taste(Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
  taste(0, Qt::NoModifier, QStringLiteral("a"));
  EXPECT_EQ(f->cbopatienten->currentText(), QStringLiteral("a"));
  taste(0, Qt::NoModifier, QStringLiteral("l"));
  EXPECT_EQ(f->cbopatienten->currentText(), QStringLiteral("al"));
  taste(Qt::Key_Backspace);
  // After Backspace, completion works again and adds the rest of the Albers entry behind the typed
  // lowercase start.
  EXPECT_EQ(f->cbopatienten->currentText(), QStringLiteral("albers, Jan"));
}

TEST_F(FolgeuntersuchungTest, RefusedFromTimePointFifteen) {
  starte(QStringLiteral("15"));
  const QByteArray vorher = dateien();
  // OK is queued as the answer to the one message the refusal shows.
  boxen.answer(platform::MsgResult::OK);
  klick(f->cmd_folgeruntersuchung);
  ASSERT_EQ(boxen.requests().size(), 1u);
  const platform::MsgRequest& r = boxen.requests()[0];
  EXPECT_EQ(r.text, QStringLiteral("Es sind höchstens 15 Folgeuntersuchungen möglich."));
  EXPECT_EQ(r.title, QStringLiteral("Trelvano"));
  EXPECT_EQ(r.buttons, platform::MsgButtons::OK);
  EXPECT_EQ(r.icon, platform::MsgIcon::None);
  EXPECT_EQ(dateien(), vorher);
  // The tables stay on Meier's set; nothing was chosen or written.
  EXPECT_EQ(satzstand(), QStringLiteral("1/1/1"));
}

TEST_F(FolgeuntersuchungTest, WritesNothingWhileAnotherCopyHoldsTheLockAndSaysSo) {
  starte(QStringLiteral("3"));
  const QByteArray vorher = dateien();
  // Writing is refused, as if another copy held the lock.
  erlaubeSchreiben(false);
  boxen.answer(platform::MsgResult::OK);
  klick(f->cmd_folgeruntersuchung);
  ASSERT_EQ(boxen.requests().size(), 1u);
  EXPECT_EQ(boxen.requests()[0].text, sperrmeldung());
  EXPECT_EQ(boxen.requests()[0].icon, platform::MsgIcon::Exclamation);
  EXPECT_EQ(dateien(), vorher);
  EXPECT_EQ(satzstand(), QStringLiteral("1/1/1"));
  // The box still shows Meier at time point 3.
  EXPECT_EQ(f->cbopatienten->currentText(), QStringLiteral("Meier, Hans (03)"));
}

TEST_F(FolgeuntersuchungTest, NoSetLeftWritesNothingOverTheCurrentOne) {
  // The next number would not fit 32 bits: no set can be made.
  schreibeTabellen({satz("2147483647", "Meier", "Hans")});
  oeffneTabellen();
  f = zeigeFenster();
  fuelle_patientendaten();
  fuelle_patientenbox();
  const QByteArray vorher = dateien();
  boxen.answer(platform::MsgResult::OK);  // no further set can be made
  klick(f->cmd_folgeruntersuchung);
  EXPECT_EQ(boxen.requests().size(), 1u);
  EXPECT_EQ(dateien(), vorher);
  // Meier's time point stays at 0.
  EXPECT_EQ(lies("person.fct")[0][QStringLiteral("SERNR")], QStringLiteral("0"));
  EXPECT_EQ(f->cbopatienten->currentText(), QStringLiteral("Meier, Hans"));
}

}  // namespace
