// A new record set that cannot be created: the real start-up with a VDDS hand-over, then the
// new-patient dialog and the follow-up button, on tables whose numbers are used up.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include "app/programmstart.h"
#include "datastore/DB_Interface.h"
#include "fixtures/start_harness.h"
#include "mainwindow/form/frmHaupt.h"
#include "mainwindow/frmneuerPatient.h"
#include "vdds/vdds_import.h"

namespace {

class Datensatzgrenze : public StartHarness {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartHarness::SetUp());
    schreibeTabellen(programmordner() + "/", {}, {}, {});  // empty templates
  }

  QByteArray alleTabellen() const {
    return bytes("person.fct") + bytes("cmddat1.fct") + bytes("cmddat2.fct");
  }
  // Record k (0-based) of a table file as its bytes.
  QByteArray satzbytes(const char* datei, int k) const {
    const QByteArray b = bytes(datei);
    const int kopf = quint8(b[8]) | quint8(b[9]) << 8, laenge = quint8(b[10]) | quint8(b[11]) << 8;
    return b.mid(kopf + k * laenge, laenge);
  }

  // The window shows Alpha alone: box, fields and findings.
  static void zeigtAlpha() {
    frmHaupt* f = fhauptform;
    EXPECT_EQ(f->cbopatienten->currentText(), "Alpha, Anton");
    EXPECT_EQ(f->txt_nachname->text(), "Alpha");
    EXPECT_EQ(f->txt_vorname->text(), "Anton");
    for (int k = 0; k < 6; ++k) EXPECT_TRUE(f->chkmnu[size_t(k)]->isChecked()) << k;
    EXPECT_EQ(datenbank().hole_datum("PERSON", "DATNUMMER"), "1");
    EXPECT_EQ(datenbank().hole_datum("CMDDAT1", "DATNUMMER"), "1");
    EXPECT_EQ(datenbank().hole_datum("CMDDAT2", "DATNUMMER"), "1");
  }

  // Exactly one new message since `vorher`, saying that no set can be created.
  void meldungKeinWeitererSatz(size_t vorher) {
    ASSERT_EQ(boxen.requests().size(), vorher + 1);
    const auto& box = boxen.requests().back();
    EXPECT_TRUE(box.text.contains("kein weiterer Datensatz angelegt werden"))
        << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(QDir::toNativeSeparators(datenordner()).chopped(1)))
        << box.text.toStdString();
  }
};

TEST_F(Datensatzgrenze, FailedCreationKeepsTheWindowOnTheSetBefore) {
  Satz alpha = satz("1", "Alpha", "Anton");
  alpha.patnr = "100";
  alpha.befund = befund({0, 1, 2, 3, 4, 5});
  Satz limit = satz("2147483647", "Limit", "Lena");
  limit.patnr = "200";
  schreibeTabellen({alpha, limit});
  const QByteArray vorher = alleTabellen();

  // A practice program hands over a patient the tables do not know yet.
  const QString datei = programmordner() + "/patient.ini";
  {
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Patient]\r\nPATID=300\r\nLASTNAME=Neu\r\nFIRSTNAME=Nina\r\n");
  }
  setze_kommandozeile(QStringList{datei});
  boxen.answer(platform::MsgResult::OK);
  boxen.answer(platform::MsgResult::OK);
  // Both boxes come after the acknowledgement: the practice program does not wait for a click.
  QStringList beim_zeigen;
  boxen.onShow([&](const platform::MsgRequest&) {
    QFile f(datei);
    beim_zeigen << (f.open(QIODevice::ReadOnly) && f.readAll().endsWith("ERRORLEVEL=1\r\nREADY=1\r\n")
                        ? "quittiert"
                        : "offen");
  });
  ASSERT_TRUE(Main(0));
  boxen.onShow({});
  EXPECT_EQ(beim_zeigen, QStringList({"quittiert", "quittiert"}));
  {
    SCOPED_TRACE("VDDS");
    // Why no set could be made, then which patient the practice program handed over in vain.
    ASSERT_EQ(boxen.requests().size(), 2u);
    EXPECT_TRUE(boxen.requests().front().text.contains("kein weiterer Datensatz angelegt werden"))
        << boxen.requests().front().text.toStdString();
    EXPECT_TRUE(boxen.requests().back().text.contains("Neu, Nina (Nr. 300) kann nicht"))
        << boxen.requests().back().text.toStdString();
    zeigtAlpha();
    EXPECT_TRUE(alleTabellen() == vorher) << "table files changed";
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().endsWith("ERRORLEVEL=1\r\nREADY=1\r\n"));
  }
  frmHaupt* f = fhauptform;

  {
    SCOPED_TRACE("Neuer Patient");
    const size_t n = boxen.requests().size();
    dialoge.then([&](QDialog& d) {
      auto* np = qobject_cast<frmneuerPatient*>(&d);
      ASSERT_NE(np, nullptr) << d.windowTitle().toStdString();
      np->txt_npvorname->setText("Erika");
      np->txt_npnachname->setText("Meier");
      boxen.answer(platform::MsgResult::OK);
      klick(np->cmdNPOK);
    });
    klick(f->cmd_neuer_patient);
    warte();
    meldungKeinWeitererSatz(n);
    zeigtAlpha();
    EXPECT_TRUE(alleTabellen() == vorher) << "table files changed";
  }

  {
    SCOPED_TRACE("Folgeunters.");
    // The button stores what is typed first: Alpha's own records may take its notes name.
    const QByteArray limit[] = {satzbytes("person.fct", 1), satzbytes("cmddat1.fct", 1),
                                satzbytes("cmddat2.fct", 1)};
    const size_t n = boxen.requests().size();
    boxen.answer(platform::MsgResult::OK);
    klick(f->cmd_folgeruntersuchung);
    warte();
    meldungKeinWeitererSatz(n);
    zeigtAlpha();
    EXPECT_EQ(alleTabellen().size(), vorher.size());
    EXPECT_EQ(satzbytes("person.fct", 1), limit[0]);
    EXPECT_EQ(satzbytes("cmddat1.fct", 1), limit[1]);
    EXPECT_EQ(satzbytes("cmddat2.fct", 1), limit[2]);
  }

  // Unticking item 6 lands in Alpha's own findings record; nothing else changes.
  const QByteArray limit2 = satzbytes("cmddat2.fct", 1);
  const QByteArray person = bytes("person.fct"), cmddat1 = bytes("cmddat1.fct");
  f->chkmnu[5]->setChecked(false);
  const auto c2 = lies("cmddat2.fct");
  ASSERT_EQ(c2.size(), 2u);
  EXPECT_EQ(c2[0]["DATNUMMER"], "1");
  EXPECT_EQ(c2[0]["T1351"], "N");
  EXPECT_EQ(c2[0]["T1352"], "J");
  EXPECT_EQ(c2[0]["T1349"], "J");
  EXPECT_EQ(satzbytes("cmddat2.fct", 1), limit2);
  EXPECT_EQ(bytes("person.fct"), person);
  EXPECT_EQ(bytes("cmddat1.fct"), cmddat1);
}

}  // namespace
