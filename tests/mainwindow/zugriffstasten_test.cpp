// Access keys in the main window's menus.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "fixtures/gui_harness.h"
#include "mainwindow/form/frmHaupt.h"
#include "mainwindow/frmpraxis.h"
#include "platform/menu_keys.h"

namespace {

class ZugriffstastenTest : public EinstellungenHarness {
 protected:
  void TearDown() override {
    frmpraxis::entladen();
    EinstellungenHarness::TearDown();
  }
};

// Alt+E, P: "Plenmar", which shares the letter, cannot be chosen, so the key lands on
// "Praxisdaten" and stays there when pressed again; Return opens it.
TEST_F(ZugriffstastenTest, AltEPReachesThePracticeAddressPastTheGreyedEntry) {
  schreibeTabellen({satz("1", "Albers")});
  oeffneTabellen();
  frmHaupt* f = zeigeFenster();
  QSignalSpy gewaehlt(f->Extras, &QMenu::triggered);
  QTest::keyClick(f, Qt::Key_E, Qt::AltModifier);
  ASSERT_TRUE(warteBis([&] { return f->Extras->isVisible(); }));
  for (int mal = 1; mal <= 2; ++mal) {
    SCOPED_TRACE(mal);
    QTest::keyClick(f->Extras, Qt::Key_P);
    EXPECT_EQ(f->Extras->activeAction(), f->mnupraxisdaten);
    EXPECT_TRUE(f->Extras->isVisible());
  }
  EXPECT_EQ(gewaehlt.count(), 0);
  QTest::keyClick(f->Extras, Qt::Key_Return);
  ASSERT_TRUE(warteBis([] { return frmpraxis::geladen() && frmpraxis::geladen()->isVisible(); }));
  ASSERT_EQ(gewaehlt.count(), 1);
  EXPECT_EQ(gewaehlt.at(0).at(0).value<QAction*>(), f->mnupraxisdaten);
  EXPECT_FALSE(f->Extras->isVisible());
}

// A letter several entries share moves on to the next of them that can be chosen with each
// press, round again, never to a greyed one; a letter only greyed entries carry leads nowhere;
// a letter one entry alone carries chooses it at once.
TEST(Zugriffstasten, ALetterMovesOnThroughTheEntriesThatCanBeChosen) {
  QMenu menue;
  QAction* plenmar = menue.addAction(QStringLiteral("&Plenmar"));
  QAction* praxis = menue.addAction(QStringLiteral("&Praxisdaten"));
  QAction* dorlemin = menue.addAction(QStringLiteral("&Dorlemin"));
  QAction* protokoll = menue.addAction(QStringLiteral("P&rotokoll"));
  QAction* pause = menue.addAction(QStringLiteral("&Pause"));
  for (QAction* a : {plenmar, dorlemin}) a->setEnabled(false);
  platform::accessKeysSkipDisabled(&menue);
  QSignalSpy gewaehlt(&menue, &QMenu::triggered);
  menue.popup(QPoint(10, 10));
  ASSERT_TRUE(warteBis([&] { return menue.isVisible(); }));
  for (QAction* soll : {praxis, pause, praxis}) {
    QTest::keyClick(&menue, Qt::Key_P);
    EXPECT_EQ(menue.activeAction(), soll);
  }
  QTest::keyClick(&menue, Qt::Key_D);
  EXPECT_EQ(menue.activeAction(), praxis);
  EXPECT_EQ(gewaehlt.count(), 0);
  QTest::keyClick(&menue, Qt::Key_R);  // the one entry with R is chosen at once
  ASSERT_EQ(gewaehlt.count(), 1);
  EXPECT_EQ(gewaehlt.at(0).at(0).value<QAction*>(), protokoll);
  EXPECT_FALSE(menue.isVisible());
}

}  // namespace
