// Screening findings through the real main window and the real table files.
#include "findings/befund.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "datastore/DB_Interface.h"
#include "fixtures/gui_harness.h"
#include "mainwindow/form/frmHaupt.h"

namespace {

// Builds a record set with the given number and surname, first name "Hans", and twelve findings
// fields that are blank by default.
Satz satz(const QString& nr, const QString& nachname, std::array<QString, 12> befund = {}) {
  Satz s;
  s.datnummer = nr;
  s.nachname = nachname;
  s.vorname = QStringLiteral("Hans");
  s.befund = befund;
  return s;
}

class BefundTest : public GuiHarness {
 protected:
  // Three record sets; the window stands on the second one.
  frmHaupt* starte(std::array<QString, 12> zweiter = {}) {
    // Record 1's findings are all filled, so any value leaking from a neighbouring record set
    // would show.
    schreibeTabellen({satz("1", "Anders", {"J", "N", "J", "N", "J", "N", "J", "N", "J", "N", "J", "N"}),
                      satz("2", "Berger", zweiter), satz("3", "Conrad")});
    oeffneTabellen();
    for (const char* t : {"PERSON", "CMDDAT1", "CMDDAT2"})
      datenbank().naechster_satz(QString::fromLatin1(t));
    return zeigeFenster();
  }

  // Counts how many of the verdict pictures are visible; after a verdict exactly one should be.
  static int sichtbareBilder(frmHaupt* f) {
    int n = 0;
    for (QLabel* b : f->tpic) n += platform::visible(b) ? 1 : 0;
    return n;
  }
};

TEST_F(BefundTest, YesFieldDecidesTheTick) {
  // item 0 "", 1 "j", 2 "J", 3 "JA", 4 "N"/"N", 5 "J"/"J"
  frmHaupt* f = starte({"", "", "j", "N", "J", "N", "JA", "N", "N", "N", "J", "J"});
  // Ticking all six first shows that loading also clears the boxes whose yes field is not set.
  wird_gefuellt = true;  // ticked without writing; loading must clear the absent ones
  for (QCheckBox* c : f->chkmnu) c->setChecked(true);
  wird_gefuellt = false;
  const QByteArray nachHaken = bytes("cmddat2.fct");

  f->lblhinweis->show();
  fuelle_befund();

  const std::array<bool, 6> erwartet = {false, false, true, true, false, true};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(f->chkmnu[k]->isChecked(), erwartet[k]) << "item " << k;
  EXPECT_FALSE(wird_gefuellt);
  EXPECT_EQ(bytes("cmddat2.fct"), nachHaken) << "loading wrote to the table";
  EXPECT_EQ(f->lbl_auswertung->text(), QString());
  EXPECT_EQ(sichtbareBilder(f), 0);
  EXPECT_TRUE(platform::visible(f->lblhinweis)) << "loading leaves the clipboard hint alone";
}

// One click writes the yes and no fields of all six items, not just the clicked one: "J"/"N" for a
// ticked box and "N"/"J" for an unticked one. Only the current record set in the findings table is
// written.
TEST_F(BefundTest, OneClickWritesAllSixPairsOfTheCurrentRecordOnly) {
  frmHaupt* f = starte();  // record 2 has blank findings
  f->mstmenu->setCurrentIndex(1);
  const auto personVorher = lies("person.fct");
  const auto cmd1Vorher = lies("cmddat1.fct");
  const auto cmd2Vorher = lies("cmddat2.fct");

  klick(f->chkmnu[3]);  // the user ticks "Okklusale Geräusche"
  ASSERT_TRUE(f->chkmnu[3]->isChecked());

  const auto cmd2 = lies("cmddat2.fct");
  // Three record sets, with the window standing on the second.
  ASSERT_EQ(cmd2.size(), 3u);
  for (int k = 0; k < 6; ++k) {
    const QString ja = cmd2[1][ja_feld(k)], nein = cmd2[1][nein_feld(k)];
    EXPECT_EQ(ja, k == 3 ? "J" : "N") << ja_feld(k).toStdString();
    EXPECT_EQ(nein, k == 3 ? "N" : "J") << nein_feld(k).toStdString();
  }
  EXPECT_EQ(cmd2[0], cmd2Vorher[0]);
  EXPECT_EQ(cmd2[2], cmd2Vorher[2]);
  EXPECT_EQ(lies("person.fct"), personVorher);
  EXPECT_EQ(lies("cmddat1.fct"), cmd1Vorher);

  klick(f->chkmnu[3]);  // and unticks it again
  EXPECT_EQ(lies("cmddat2.fct")[1][ja_feld(3)], "N");
  EXPECT_EQ(lies("cmddat2.fct")[1][nein_feld(3)], "J");
}

// Ticks made while filling, or while writing is not allowed, are not written then. The next write
// stores all six boxes as they stand.
TEST_F(BefundTest, NothingIsWrittenWhileFillingOrWithoutTheLock) {
  frmHaupt* f = starte();
  const QByteArray vorher = bytes("cmddat2.fct");

  wird_gefuellt = true;
  f->chkmnu[0]->setChecked(true);
  wird_gefuellt = false;
  EXPECT_EQ(bytes("cmddat2.fct"), vorher);

  erlaubeSchreiben(false);  // another copy holds the lock
  f->chkmnu[1]->setChecked(true);
  EXPECT_EQ(bytes("cmddat2.fct"), vorher);
  EXPECT_TRUE(f->chkmnu[1]->isChecked());
  EXPECT_FALSE(wird_gefuellt);

  erlaubeSchreiben(true);
  f->chkmnu[2]->setChecked(true);  // now the earlier ticks are written too
  const auto cmd2 = lies("cmddat2.fct");
  // Boxes 0 and 1 were ticked without being written; the tick of box 2 writes them too, so items 0
  // to 2 read "J".
  for (int k = 0; k < 6; ++k) EXPECT_EQ(cmd2[1][ja_feld(k)], k <= 2 ? "J" : "N") << k;
}

// The verdict depends only on how many boxes are ticked: 0 or 1 gives "unwahrscheinlich" with
// picture 2, 2 gives "wahrscheinlich" with picture 1, and 3 or more gives "sehr wahrscheinlich"
// with picture 0.
TEST_F(BefundTest, VerdictForEveryCount) {
  frmHaupt* f = starte();
  f->mstmenu->setCurrentIndex(1);
  struct Fall {
    int n;
    const char* anzeige;
    int bild;
    const char* zeile;
  };
  const Fall faelle[] = {
      {0, " CMD ist unwahrscheinlich", 2, "Auswertung: CMD ist unwahrscheinlich!\r\n"},
      {1, " CMD ist unwahrscheinlich", 2, "Auswertung: CMD ist unwahrscheinlich!\r\n"},
      {2, " CMD ist wahrscheinlich", 1, "Auswertung: CMD ist wahrscheinlich!\r\n"},
      {3, " CMD ist sehr wahrscheinlich", 0, "Auswertung: CMD ist sehr wahrscheinlich!\r\n"},
      {4, " CMD ist sehr wahrscheinlich", 0, "Auswertung: CMD ist sehr wahrscheinlich!\r\n"},
      {5, " CMD ist sehr wahrscheinlich", 0, "Auswertung: CMD ist sehr wahrscheinlich!\r\n"},
      {6, " CMD ist sehr wahrscheinlich", 0, "Auswertung: CMD ist sehr wahrscheinlich!\r\n"},
  };
  for (const Fall& c : faelle) {
    // Tick from the bottom up so the count is not just "the first n".
    for (int k = 0; k < 6; ++k) f->chkmnu[k]->setChecked(5 - k < c.n);
    klick(f->cmd_auswertung);
    EXPECT_EQ(f->lbl_auswertung->text(), QString::fromUtf8(c.anzeige)) << c.n;
    EXPECT_EQ(sichtbareBilder(f), 1) << c.n;
    EXPECT_TRUE(platform::visible(f->tpic[c.bild])) << c.n;
    const QString bericht = QApplication::clipboard()->text();
    EXPECT_TRUE(bericht.endsWith(QString::fromUtf8(c.zeile))) << c.n;
    // Ten line breaks: the heading, six item lines, two blank lines and the verdict.
    EXPECT_EQ(bericht.count(QStringLiteral("\r\n")), 10) << c.n;
    EXPECT_TRUE(platform::visible(f->lblhinweis));
    EXPECT_FALSE(wird_gefuellt);
  }
  // The rule the printout shares.
  EXPECT_EQ(befund_urteil(2).bericht, "CMD ist wahrscheinlich!");
}

TEST_F(BefundTest, GoldenReport) {
  // Evaluated on 5 March 2010 (the harness clock); the record's examination date differs.
  frmHaupt* f = starte();
  // Two ticked boxes, 0 and 2, give the verdict "wahrscheinlich".
  for (int k : {0, 2}) f->chkmnu[k]->setChecked(true);
  const QByteArray gespeichert = bytes("cmddat2.fct");
  f->cmd_auswertung_Click();
  const QByteArray erwartet =
      "Morvask CMD-Kurzbefund vom 05.03.2010:\r\n"
      " Mund\xc3\xb6" "ffnung asymmetrisch ..\t Ja\r\n"
      " Mund\xc3\xb6" "ffnung eingeschr\xc3\xa4nkt .\t Nein\r\n"
      " Gelenkger\xc3\xa4usche ...........\t Ja\r\n"
      " Okklusale Ger\xc3\xa4usche .......\t Nein\r\n"
      " Muskelpalpation ...........\t Nein\r\n"
      " Exzentrik traumatisch .....\t Nein\r\n"
      "\r\n"
      "\r\n"
      "Auswertung: CMD ist wahrscheinlich!\r\n";
  const QString bericht = QApplication::clipboard()->text();
  EXPECT_EQ(bericht.toUtf8(), erwartet);
  for (const QString& zeile : bericht.split(QStringLiteral("\r\n")).mid(1, 6))
    EXPECT_EQ(zeile.indexOf(QLatin1Char('\t')), 28) << zeile.toStdString();
  // The evaluation reads the boxes and writes nothing.
  EXPECT_EQ(bytes("cmddat2.fct"), gespeichert);
}

TEST_F(BefundTest, NotesHeadingFromThePatientBoxes) {
  frmHaupt* f = starte();
  struct Fall {
    const char* titel;
    const char* erwartet;
  };
  // The title is trimmed and its inner runs of spaces are collapsed before it goes between surname
  // and first name. An empty title adds nothing.
  for (const Fall& c : {Fall{"", " Notizen zu Muster, Hans"},
                        Fall{"  Dr.  med. ", " Notizen zu Muster, Dr. med. Hans"}}) {
    f->txt_nachname->setText("Muster");
    f->txt_titel->setText(QString::fromUtf8(c.titel));
    f->txt_vorname->setText("Hans");
    fuelle_befund();
    EXPECT_EQ(f->lblueberschrift_notizen->text(), QString::fromUtf8(c.erwartet));
  }
}

TEST_F(BefundTest, ClipboardHintStaysOnLoadAndGoesOnTick) {
  frmHaupt* f = starte({"J", "N", "J", "N"});
  fuelle_befund();
  klick(f->cmd_auswertung);
  ASSERT_TRUE(platform::visible(f->lblhinweis));
  ASSERT_EQ(f->lbl_auswertung->text(), " CMD ist wahrscheinlich");

  // Another record set is loaded: verdict gone, hint stays.
  for (const char* t : {"PERSON", "CMDDAT1", "CMDDAT2"})
    datenbank().naechster_satz(QString::fromLatin1(t));
  fuelle_befund();
  EXPECT_TRUE(platform::visible(f->lblhinweis));
  EXPECT_EQ(f->lbl_auswertung->text(), QString());
  EXPECT_EQ(sichtbareBilder(f), 0);
  for (QCheckBox* c : f->chkmnu) EXPECT_FALSE(c->isChecked());

  klick(f->cmd_auswertung);
  f->mstmenu->setCurrentIndex(1);
  // Ticking a box hides the hint and also clears the verdict and its picture.
  klick(f->chkmnu[5]);
  EXPECT_FALSE(platform::visible(f->lblhinweis));
  EXPECT_EQ(f->lbl_auswertung->text(), QString());
  EXPECT_EQ(sichtbareBilder(f), 0);
}

}  // namespace
