// Tables as a copy leaves them that was killed while it appended a new record set; the next
// new patient through the window mends them.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "datastore/DB_Interface.h"
#include "findings/befund.h"
#include "findings/datum.h"
#include "findings/patientendaten.h"
#include "findings/patientenliste.h"
#include "fixtures/gui_harness.h"
#include "mainwindow/form/frmHaupt.h"
#include "mainwindow/frmneuerPatient.h"

namespace {

class AbgebrochenerSatz : public GuiHarness {
 protected:
  frmHaupt* starte(const std::vector<Satz>& person, const std::vector<Satz>& cmddat1,
                   const std::vector<Satz>& cmddat2) {
    schreibeTabellen(datenordner(), person, cmddat1, cmddat2);
    return zeigeStartfenster(true);
  }

  void legeAn(frmHaupt* f, const QString& vorname, const QString& nachname) {
    dialoge.then([&](QDialog& d) {
      auto* np = qobject_cast<frmneuerPatient*>(&d);
      ASSERT_NE(np, nullptr) << d.windowTitle().toStdString();
      np->txt_npvorname->setText(vorname);
      np->txt_npnachname->setText(nachname);
      klick(np->cmdNPOK);
    });
    klick(f->cmd_neuer_patient);
    warte();
  }

  // The three tables hold n records each, every one numbered, and the set of each PERSON
  // record has exactly one record in each findings table.
  void gleichUndNummeriert(size_t n) {
    const auto p = lies("person.fct"), c1 = lies("cmddat1.fct"), c2 = lies("cmddat2.fct");
    ASSERT_EQ(p.size(), n);
    ASSERT_EQ(c1.size(), n);
    ASSERT_EQ(c2.size(), n);
    for (const auto* tabelle : {&p, &c1, &c2})
      for (const auto& satz : *tabelle) EXPECT_NE(satz["DATNUMMER"], "");
    for (const auto& satz : p) {
      const QString nr = satz["DATNUMMER"];
      for (const auto* tabelle : {&c1, &c2})
        EXPECT_EQ(std::count_if(tabelle->begin(), tabelle->end(),
                                [&](const auto& s) { return s["DATNUMMER"] == nr; }),
                  1)
            << nr.toStdString();
    }
  }
};

// A record as appended (blanks only), and the same with its number written.
Satz angehaengt(const QString& nummer = QString()) {
  Satz s;
  s.datnummer = nummer;
  s.gebdatum = s.untdatum = s.sernr = QString();
  return s;
}

Satz alpha() {
  Satz s = satz("1", "Alpha", "Anna");
  s.befund = befund({0, 1});
  return s;
}

struct Fall {
  const char* name;
  std::vector<Satz> person, cmddat1, cmddat2;
};

void PrintTo(const Fall& fall, std::ostream* os) { *os << fall.name; }

class Abbruchstellen : public AbgebrochenerSatz, public ::testing::WithParamInterface<Fall> {};

TEST_P(Abbruchstellen, TheNextNewSetsTakeTheRecordsLeftWithoutANumber) {
  const Fall& fall = GetParam();
  frmHaupt* f = starte(fall.person, fall.cmddat1, fall.cmddat2);
  const auto c1_alpha = lies("cmddat1.fct")[0], c2_alpha = lies("cmddat2.fct")[0];
  legeAn(f, "Erika", "Meier");
  EXPECT_EQ(lies("person.fct")[1]["NACHNAME"], "Meier");
  EXPECT_EQ(f->cbopatienten->currentText(), "Meier, Erika");
  // Two records without a number in CMDDAT1: the second waits for the next set.
  if (fall.cmddat1.size() == 2) gleichUndNummeriert(2);
  legeAn(f, "Paul", "Neumann");
  gleichUndNummeriert(3);
  EXPECT_EQ(lies("cmddat1.fct")[0], c1_alpha);
  EXPECT_EQ(lies("cmddat2.fct")[0], c2_alpha);
  EXPECT_EQ(f->cbopatienten->currentText(), "Neumann, Paul");
}

INSTANTIATE_TEST_SUITE_P(
    Kill, Abbruchstellen,
    ::testing::Values(
        Fall{"after_the_appends", {alpha(), angehaengt()}, {alpha(), angehaengt()},
             {alpha(), angehaengt()}},
        Fall{"after_PERSONs_number", {alpha(), angehaengt("2")}, {alpha(), angehaengt()},
             {alpha(), angehaengt()}},
        Fall{"after_CMDDAT1s_number", {alpha(), angehaengt("2")}, {alpha(), angehaengt("2")},
             {alpha(), angehaengt()}},
        Fall{"twice", {alpha(), angehaengt("2")}, {alpha(), angehaengt(), angehaengt()},
             {alpha(), angehaengt()}}),
    [](const ::testing::TestParamInfo<Fall>& info) { return std::string(info.param.name); });

// Number-less findings records that hold something (tables as another tool left them) belong
// to nobody the program knows; a new set gets records of its own and leaves them alone.
TEST_F(AbgebrochenerSatz, RecordsWithoutANumberThatHoldSomethingAreLeftAlone) {
  Satz notiz = angehaengt();
  notiz.twww11 = QStringLiteral("o.rtf");
  Satz befunde = angehaengt();
  befunde.befund = befund({1, 2, 3});
  frmHaupt* f = starte({alpha()}, {alpha(), notiz}, {alpha(), befunde});
  const auto c1 = lies("cmddat1.fct"), c2 = lies("cmddat2.fct");
  legeAn(f, "Erika", "Meier");
  const auto p = lies("person.fct"), c1n = lies("cmddat1.fct"), c2n = lies("cmddat2.fct");
  ASSERT_EQ(p.size(), 2u);
  ASSERT_EQ(c1n.size(), 3u);
  ASSERT_EQ(c2n.size(), 3u);
  EXPECT_EQ(c1n[1], c1[1]);
  EXPECT_EQ(c2n[1], c2[1]);
  EXPECT_EQ(c1n[1]["TWWW11"], "o.rtf");
  EXPECT_EQ(c2n[1]["T1343"], "J");
  const QString nr = p[1]["DATNUMMER"];
  EXPECT_NE(nr, "");
  EXPECT_EQ(c1n[2]["DATNUMMER"], nr);
  EXPECT_EQ(c2n[2]["DATNUMMER"], nr);
  EXPECT_NE(c1n[2]["TWWW11"], "o.rtf");
  EXPECT_NE(c2n[2]["T1343"], "J");
  EXPECT_EQ(f->cbopatienten->currentText(), "Meier, Erika");
  for (int k = 0; k < 6; ++k) EXPECT_FALSE(f->chkmnu[size_t(k)]->isChecked()) << k;
}

}  // namespace
