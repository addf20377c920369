// A new patient on a data folder whose disk is full: the append that the disk refuses leaves
// the tables as they were, and the message says in German which file could not be written.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <functional>

#include "app/programmstart.h"
#include "fixtures/start_harness.h"
#include "vdds/vdds_import.h"
#include "mainwindow/form/frmHaupt.h"
#include "mainwindow/hauptform.h"
#include "mainwindow/frmneuerPatient.h"
#include "support/frmError.h"

namespace {

// The data folder on a small tmpfs of its own; without a mount the test is skipped.
template <class Basis>
class VollePlatte : public Basis {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Basis::SetUp());
    if (::mount("tmpfs", QFile::encodeName(this->datenordner()).constData(), "tmpfs", 0,
                "size=64k") != 0)
      GTEST_SKIP() << "no tmpfs mount: " << std::strerror(errno);
    gemountet_ = true;
  }
  void TearDown() override {
    Basis::TearDown();
    if (gemountet_) ::umount2(QFile::encodeName(this->datenordner()).constData(), MNT_DETACH);
  }

  // Writes a filler file until the file system refuses more.
  void fuelle() {
    QFile f(this->datenordner() + QStringLiteral("fueller"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(512, 'x');
    while (f.write(block) == block.size()) {
    }
  }

  // A table file holds exactly the records its header counts, then its end-of-file mark.
  void ganzeSaetze(const char* datei, quint32 anzahl) {
    SCOPED_TRACE(datei);
    const QByteArray b = this->bytes(QString::fromLatin1(datei));
    ASSERT_GE(b.size(), 12);
    const quint32 kopfzahl = qFromLittleEndian<quint32>(b.constData() + 4);
    const int kopf = qFromLittleEndian<quint16>(b.constData() + 8);
    const int laenge = qFromLittleEndian<quint16>(b.constData() + 10);
    EXPECT_EQ(kopfzahl, anzahl);
    EXPECT_EQ(b.size(), kopf + qsizetype(kopfzahl) * laenge + 1);
    EXPECT_EQ(b.back(), '\x1a');
  }

  // Through the new-patient dialog; danach answers the next modal dialog.
  bool gemountet_ = false;
};

// n sets, the first with items 2 and 4 ticked.
std::vector<Satz> saetze(int n) {
  std::vector<Satz> saetze;
  for (int i = 1; i <= n; ++i)
    saetze.push_back(satz(QString::number(i), QStringLiteral("Name%1").arg(i, 2, 10, QLatin1Char('0'))));
  saetze[0].befund = befund({1, 3});
  return saetze;
}

// 19 sets: person.fct ends 88 bytes before a 4 KiB page, so the 20th record crosses it.
std::vector<Satz> neunzehn() { return saetze(19); }

class VollePlatteAnhaengen : public VollePlatte<GuiHarness> {
 protected:
  void legeAn(frmHaupt* f, const QString& vorname, const QString& nachname,
              std::function<void(QDialog&)> danach = {}) {
    dialoge.then([=](QDialog& d) {
      auto* np = qobject_cast<frmneuerPatient*>(&d);
      ASSERT_NE(np, nullptr) << d.windowTitle().toStdString();
      np->txt_npvorname->setText(vorname);
      np->txt_npnachname->setText(nachname);
      klick(np->cmdNPOK);
    });
    if (danach) dialoge.then(danach);
    klick(f->cmd_neuer_patient);
    warte();
  }
  // A new patient that the error dialog refuses: its message (and details).
  QString legeAnMitFehler(frmHaupt* f, QString* details = nullptr) {
    QString meldung;
    legeAn(f, "Erika", "Meier", [&](QDialog& d) {
      auto* e = qobject_cast<frmError*>(&d);
      ASSERT_NE(e, nullptr) << d.windowTitle().toStdString();
      meldung = e->txtMsg->toPlainText();
      if (details) *details = e->Details();
      e->cmdOK->click();
    });
    return meldung;
  }
};

TEST_F(VollePlatteAnhaengen, RefusedNewSetLeavesNoPartialRecord) {
  schreibeTabellen(neunzehn());
  ASSERT_EQ(bytes("person.fct").size(), 4009);
  frmHaupt* f = zeigeStartfenster(true);
  const QString box = f->cbopatienten->currentText();
  const QString stand = satzstand();
  const QByteArray person = bytes("person.fct"), c1 = bytes("cmddat1.fct"),
                   c2 = bytes("cmddat2.fct");

  ASSERT_NO_FATAL_FAILURE(fuelle());
  QString details;
  const QString meldung = legeAnMitFehler(f, &details);

  EXPECT_TRUE(meldung.startsWith(QStringLiteral("Datenträger voll"))) << meldung.toStdString();
  EXPECT_TRUE(meldung.contains(datenordner() + QStringLiteral("person.fct")))
      << meldung.toStdString();
  EXPECT_TRUE(details.startsWith(QStringLiteral("Error 61: ") + meldung + QStringLiteral("\r\n")))
      << details.toStdString();
  EXPECT_EQ(bytes("person.fct"), person);
  EXPECT_EQ(bytes("cmddat1.fct"), c1);
  EXPECT_EQ(bytes("cmddat2.fct"), c2);
  for (const char* t : {"person.fct", "cmddat1.fct", "cmddat2.fct"}) ganzeSaetze(t, 19);
  EXPECT_EQ(f->cbopatienten->currentText(), box);
  EXPECT_EQ(satzstand(), stand);
  EXPECT_TRUE(f->chkmnu[1]->isChecked());

  // With room again the next new patient is the 20th set, whole in all three tables.
  ASSERT_TRUE(QFile::remove(datenordner() + QStringLiteral("fueller")));
  legeAn(f, "Erika", "Meier");
  const auto p = lies("person.fct");
  ASSERT_EQ(p.size(), 20u);
  EXPECT_EQ(p[19]["NACHNAME"], "Meier");
  EXPECT_EQ(p[19]["DATNUMMER"], "20");
  EXPECT_EQ(lies("cmddat1.fct").size(), 20u);
  EXPECT_EQ(lies("cmddat2.fct").size(), 20u);
  EXPECT_EQ(f->cbopatienten->currentText(), "Meier, Erika");
}

// 104 sets: the new records fit into the last pages of person.fct and cmddat1.fct, but not
// into cmddat2.fct's. The two appends already made are taken back with the refused one.
TEST_F(VollePlatteAnhaengen, ASetIsWholeInAllThreeTablesOrInNone) {
  schreibeTabellen(saetze(104));
  ASSERT_EQ(bytes("person.fct").size(), 20074);
  ASSERT_EQ(bytes("cmddat1.fct").size(), 2282);
  ASSERT_EQ(bytes("cmddat2.fct").size(), 4090);
  frmHaupt* f = zeigeStartfenster(true);
  const QString box = f->cbopatienten->currentText();
  const QString stand = satzstand();
  const QByteArray person = bytes("person.fct"), c1 = bytes("cmddat1.fct"),
                   c2 = bytes("cmddat2.fct");

  ASSERT_NO_FATAL_FAILURE(fuelle());
  EXPECT_EQ(legeAnMitFehler(f),
            QStringLiteral("Datenträger voll: ") + datenordner() + "cmddat2.fct");
  EXPECT_EQ(bytes("person.fct"), person);
  EXPECT_EQ(bytes("cmddat1.fct"), c1);
  EXPECT_EQ(bytes("cmddat2.fct"), c2);
  for (const char* t : {"person.fct", "cmddat1.fct", "cmddat2.fct"}) ganzeSaetze(t, 104);
  EXPECT_EQ(f->cbopatienten->currentText(), box);
  EXPECT_EQ(satzstand(), stand);

  ASSERT_TRUE(QFile::remove(datenordner() + QStringLiteral("fueller")));
  legeAn(f, "Erika", "Meier");
  const auto p = lies("person.fct");
  ASSERT_EQ(p.size(), 105u);
  EXPECT_EQ(p[104]["DATNUMMER"], "105");
  EXPECT_EQ(lies("cmddat1.fct").size(), 105u);
  EXPECT_EQ(lies("cmddat2.fct").size(), 105u);
}

// The same for a patient a practice program hands over at the start.
class VollePlatteUebergabe : public VollePlatte<StartHarness> {};

TEST_F(VollePlatteUebergabe, RefusedHandOverLeavesNoPartialRecord) {
  schreibeTabellen(programmordner() + "/", {}, {}, {});  // empty templates
  schreibeTabellen(neunzehn());
  const QByteArray person = bytes("person.fct"), c1 = bytes("cmddat1.fct"),
                   c2 = bytes("cmddat2.fct");
  const QString datei = programmordner() + "/patient.ini";
  {
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Patient]\r\nPATID=300\r\nLASTNAME=Neu\r\nFIRSTNAME=Nina\r\n");
  }
  setze_kommandozeile(QStringList{datei});
  ASSERT_NO_FATAL_FAILURE(fuelle());
  QString meldung;
  dialoge.then([&](QDialog& d) {
    auto* e = qobject_cast<frmError*>(&d);
    ASSERT_NE(e, nullptr) << d.windowTitle().toStdString();
    meldung = e->txtMsg->toPlainText();
    e->cmdOK->click();
  });
  boxen.answer(platform::MsgResult::OK);
  ASSERT_TRUE(Main(0));
  warte();

  EXPECT_EQ(meldung, QStringLiteral("Datenträger voll: ") + datenordner() + "person.fct");
  EXPECT_EQ(bytes("person.fct"), person);
  EXPECT_EQ(bytes("cmddat1.fct"), c1);
  EXPECT_EQ(bytes("cmddat2.fct"), c2);
  for (const char* t : {"person.fct", "cmddat1.fct", "cmddat2.fct"}) ganzeSaetze(t, 19);
  EXPECT_EQ(fhauptform->cbopatienten->currentText(), "Name01, Hans");
  EXPECT_EQ(satzstand(), "1/1/1");
  QFile f(datei);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().contains("ERRORLEVEL=1\r\n"));
  ASSERT_EQ(boxen.requests().size(), 1u);
  EXPECT_TRUE(boxen.requests()[0].text.contains("Neu, Nina (Nr. 300) kann nicht"))
      << boxen.requests()[0].text.toStdString();
}

}  // namespace
