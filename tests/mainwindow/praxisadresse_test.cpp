// The practice address: the dialog opened from the main window, stored in the settings store.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include "fixtures/gui_harness.h"
#include "mainwindow/form/frmHaupt.h"
#include "mainwindow/frmpraxis.h"
#include "platform/settings.h"
#include "support/frmError.h"

namespace {

// Opens the practice-address dialog frmpraxis from the main window's button or menu and checks
// what OK, Abbruch and the close box do to the four praxisN values under "Trelvano"/"Settings".
// The dialog is one instance, reached through frmpraxis::geladen(), so it keeps its texts between
// openings. TearDown unloads it before the settings harness tears down. A settings folder that
// cannot be written makes OK report each line's failure while the dialog still hides and keeps its
// texts.
class PraxisadresseTest : public EinstellungenHarness {
 protected:
  void TearDown() override {
    frmpraxis::entladen();
    EinstellungenHarness::TearDown();
  }

  static QString zeile(int k, const QString& fehlt = QStringLiteral("<fehlt>")) {
    // The fallback tells an unset line ("<fehlt>") apart from one stored empty.
    return platform::getSetting("Trelvano", "Settings", QStringLiteral("praxis%1").arg(k), fehlt);
  }
  static QStringList zeilen() { return {zeile(1), zeile(2), zeile(3), zeile(4)}; }
  static QStringList boxen(const frmpraxis& d) {
    QStringList l;
    for (QLineEdit* t : d.txt_pra) l << t->text();
    return l;
  }
};

TEST_F(PraxisadresseTest, WithNothingStoredOkStoresFourEmptyLines) {
  frmHaupt* f = zeigeFenster();
  klick(f->cmdpraxisdaten);
  frmpraxis* d = frmpraxis::geladen();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->isVisible());
  EXPECT_FALSE(d->isModal());
  EXPECT_EQ(d->windowTitle(), "Praxisadresse");
  EXPECT_EQ(d->fraprzeile[0]->title(), "Erste Zeile Praxisadresse");
  EXPECT_EQ(d->fraprzeile[1]->title(), "Zweite Zeile Praxisadresse");
  EXPECT_EQ(d->fraprzeile[2]->title(), "Dritte Zeile Praxisadresse");
  EXPECT_EQ(d->fraprzeile[3]->title(), "Vierte Zeile Praxisadresse");
  EXPECT_EQ(d->cmdPrOK->text(), "OK");
  EXPECT_EQ(d->cmdPrCANCEL->text(), "Abbruch");
  EXPECT_EQ(boxen(*d), QStringList({"", "", "", ""}));
  // Before OK nothing is stored, and the boxes show empty text.
  EXPECT_EQ(zeilen(), QStringList({"<fehlt>", "<fehlt>", "<fehlt>", "<fehlt>"}));

  klick(d->cmdPrOK);
  EXPECT_FALSE(d->isVisible());
  // OK writes all four lines, even the empty ones, so none of them reads as missing any more.
  EXPECT_EQ(zeilen(), QStringList({"", "", "", ""}));
}

TEST_F(PraxisadresseTest, TheAddressRoundTripsAndAbbruchOnlyHides) {
  const QStringList gespeichert = {"Zahnarztpraxis Dr. Muster ", "Hauptstraße 5", "",
                                   "12345 Bergdorf"};
  schreibe_praxisadresse(gespeichert[0], gespeichert[1], gespeichert[2], gespeichert[3]);
  QString z[4];
  suche_praxisadresse(z[0], z[1], z[2], z[3]);
  // A direct write and read keep the trailing blank and the empty third line unchanged.
  EXPECT_EQ(QStringList({z[0], z[1], z[2], z[3]}), gespeichert);

  frmHaupt* f = zeigeFenster();
  f->mnupraxisdaten->trigger();
  frmpraxis* d = frmpraxis::geladen();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(boxen(*d), gespeichert);
  bildschirmfoto(d, "frmpraxis");

  // "Abbruch" stores nothing; the box keeps the changed text for the next opening.
  fokus(d->txt_pra[2]);
  for (QChar c : QStringLiteral("Haus B")) taste(0, Qt::NoModifier, QString(c));
  klick(d->cmdPrCANCEL);
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(zeilen(), gespeichert);
  klick(f->cmdpraxisdaten);
  // Reopening shows the same instance, which still holds the text typed before Abbruch.
  ASSERT_EQ(frmpraxis::geladen(), d);
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(d->txt_pra[2]->text(), "Haus B");

  // OK stores all four lines as they stand, blanks included.
  d->txt_pra[1]->setText(" Marktplatz 1 ");
  klick(d->cmdPrOK);
  // OK stores the leading and trailing blanks and the text kept from before Abbruch.
  EXPECT_EQ(zeilen(), QStringList({"Zahnarztpraxis Dr. Muster ", " Marktplatz 1 ", "Haus B",
                                   "12345 Bergdorf"}));
  // The close box hides it like "Abbruch".
  f->mnupraxisdaten->trigger();
  d->txt_pra[0]->setText("geändert");
  d->close();
  EXPECT_FALSE(d->isVisible());
  // Closing only hides the dialog: the instance stays loaded, and its changed first line is not
  // stored.
  EXPECT_EQ(frmpraxis::geladen(), d);
  EXPECT_EQ(zeile(1), "Zahnarztpraxis Dr. Muster ");
}

TEST_F(PraxisadresseTest, AStoreThatCannotBeWrittenIsReportedAndTheTextsStay) {
  // A file where the settings folder should be: nothing can be created below it.
  QFile datei(einstellungen_.filePath("datei"));
  ASSERT_TRUE(datei.open(QIODevice::WriteOnly));
  datei.close();
  // The path runs below a regular file, so no folder can be created there.
  platform::setSettingsFolder(einstellungen_.filePath("datei/unten"));

  frmHaupt* f = zeigeFenster();
  klick(f->cmdpraxisdaten);
  frmpraxis* d = frmpraxis::geladen();
  ASSERT_NE(d, nullptr);
  d->txt_pra[0]->setText("Praxis");
  QStringList berichte;
  // Four error dialogs are expected, one for each address line, and each handler records its
  // details and confirms it.
  for (int k = 0; k < 4; ++k) {
    dialoge.then([&](QDialog& e) {
      auto* fehler = qobject_cast<frmError*>(&e);
      ASSERT_NE(fehler, nullptr) << e.windowTitle().toStdString();
      berichte << fehler->Details();
      fehler->cmdOK->click();
    });
  }
  klick(d->cmdPrOK);
  ASSERT_EQ(berichte.size(), 4);
  EXPECT_TRUE(berichte[0].contains("Procedure: Module1: Sub schreibe_praxisadresse\r\n"))
      << berichte[0].toStdString();
  // Even when every write fails, OK hides the dialog and the typed text stays in the box.
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(d->txt_pra[0]->text(), "Praxis");
}

}  // namespace
