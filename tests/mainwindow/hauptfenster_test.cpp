// The main window's controls as the rest of the program finds them through fhauptform.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QFile>

#include "findings/befund.h"
#include <QTabWidget>
#include <QTextEdit>

#include "platform/richtextbox.h"

#include "fixtures/gui_harness.h"
#include "fixtures/platform_doubles.h"
#include "mainwindow/form/frmHaupt.h"

namespace {

// Adds nothing to GuiHarness; the tests use its helpers (zeigeFenster, warteBis, warte, fokus,
// bildschirmfoto) and its clock uhr, which stands in 2010.
class HauptfensterTest : public GuiHarness {};

// Returns the visible text of a control by trying types in order. QAbstractButton covers push
// buttons, radio buttons and check boxes alike, and a combo gives its current text, not its list.
// Any other type records a non-fatal failure and returns an empty string, so the table loop in the
// caller goes on to the next entry.
QString text(QObject* o) {
  if (auto* l = qobject_cast<QLabel*>(o)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->text();
  if (auto* c = qobject_cast<QComboBox*>(o)) return c->currentText();
  if (auto* e = qobject_cast<QLineEdit*>(o)) return e->text();
  ADD_FAILURE() << "no text for " << o->objectName().toStdString();
  return QString();
}

// Captions are compared character for character, so leading and trailing blanks count: the title
// ends in a blank, and tabs 0 and 3 carry blanks that tabs 1 and 2 lack.
TEST_F(HauptfensterTest, CaptionsAndTextsWithTheirBlanks) {
  frmHaupt* f = zeigeFenster();
  // A fatal check: the shown window must be the global fhauptform, because every later check reads
  // controls through f.
  ASSERT_EQ(f, fhauptform);
  EXPECT_EQ(f->windowTitle(), "Morvask Trelvano ");
  ASSERT_EQ(f->mstmenu->count(), 4);
  EXPECT_EQ(f->mstmenu->tabText(0), " Patientendaten");
  EXPECT_EQ(f->mstmenu->tabText(1), "Kurzbefund");
  EXPECT_EQ(f->mstmenu->tabText(2), "Notizen");
  EXPECT_EQ(f->mstmenu->tabText(3), " Anleitung ");
  EXPECT_EQ(f->mstmenu->currentIndex(), 0);

  // Pairs each control with its expected text. The literals are UTF-8 and are turned into QString
  // with fromUtf8 in the loop, so umlauts compare correctly. An empty string expects a blank
  // control.
  const std::vector<std::pair<QObject*, const char*>> faelle = {
      {f->lblpatienten, "Patienten:"},
      {f->cbopatienten, "Patienten"},
      {f->cmd_OK, "Anwählen"},
      {f->cmd_folgeruntersuchung, "Folgeunters."},
      {f->cmd_neuer_patient, "Neuer Patient"},
      {f->cmdpraxisdaten, "Praxisdaten"},
      {f->lblPatientennummer, "Patientennummer"},
      {f->lblStrasse, "Strasse"},
      {f->lblPLZ, "PLZ"},
      {f->opt_herrfrau[0], "Frau"},
      {f->opt_herrfrau[1], "Herr"},
      {f->cbo_geb_tag, "01"},
      {f->cbo_geb_monat, "01"},
      {f->cbo_geb_jahr, "1959"},
      {f->cbo_unt_tag, "01"},
      {f->cbo_unt_monat, "01"},
      {f->cbo_unt_jahr, "2004"},
      {f->lblGeburtsdatum, "Geburtsdatum"},
      {f->lblUntersuchungsdatum, "Untersuchungsdatum"},
      {f->lblzeitpunkt, "Zeitpunkt"},
      {f->txt_nachname, ""},
      {f->cmd_auswertung, "Auswertung"},
      {f->lbl_auswertung, "ergebnis"},
      {f->lblhinweis,
       "Einzelbefunde und Auswertung wurden als Text in die Windows-Zwischenablage kopiert "
       "(Einfügen mit STRG-V)"},
      {f->cmd_hilfe, "Hilfe"},
      {f->cmdprint[0], "Drucken"},
      {f->cmdprint[1], "Drucken"},
      {f->lblueberschrift_notizen, "Notizen zu:"},
      {f->lblnotizbemerkung,
       "Raum für ergänzende Notizen zu einzelnen Untersuchungen. Beim Ausdruck stehen diese "
       "auf einem gesonderten Blatt."},
      {f->lblhilfeueberschrift, "hier steht was"},
      {f->cbohilfewahl, "Bitte wählen Sie..."},
      {f->cmdweiter, "Weiter"},
      {f->cmdabbrechen, "Abbrechen"},
      {f->lblhyp, "Infos und Update:"},
      {f->chksprache, "Sprachausgabe"},
      {f->lbl_vm1, "Patientendaten"},
      {f->lbl_vm4, "Anleitung"},
      {f->cmd1, "&1"},
      {f->cmd2, "&2"},
      {f->cmdfocus, ""},
  };
  // The object name streamed after each check tells which table row failed.
  for (const auto& [o, erwartet] : faelle)
    EXPECT_EQ(text(o), QString::fromUtf8(erwartet)) << o->objectName().toStdString();
  EXPECT_EQ(f->hyp1->text(), herstellerseite);
  EXPECT_EQ(f->cbopatienten->toolTip(), "Bedienung siehe unter \"Anleitung\"");
  // hilfen[i] belongs to imgHotSpot[i]; each tooltip is "Direkthilfe: " followed by that topic.
  const char* const hilfen[] = {"Mundöffnung asymmetrisch", "Mundöffnung eingeschränkt",
                                "Gelenkgeräusche",          "Okklusale Geräusche",
                                "Muskelpalpation",          "Exzentrik traumatisch"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(f->imgHotSpot[i]->toolTip(), "Direkthilfe: " + QString::fromUtf8(hilfen[i]));
    EXPECT_EQ(f->imgHotSpot[i]->cursor().shape(), Qt::WhatsThisCursor);
    // The check boxes have no caption of their own; their row's text sits on the hot spot beside
    // them.
    EXPECT_EQ(f->chkmnu[i]->text(), QString());
  }
  EXPECT_EQ(f->sta_linie->panelText(1), "Status");
}

TEST_F(HauptfensterTest, MenusWithoutShortcutsAndTheSiblingsDisabled) {
  frmHaupt* f = zeigeFenster();
  QStringList titel;
  // Top-level menu titles, compared in order; "&" marks the mnemonic letter.
  for (QAction* m : f->menuBar()->actions()) titel << m->text();
  EXPECT_EQ(titel, QStringList({"&Datei", "&Extras", "&?"}));

  // Turns a menu into a list in which separators read "-", so their positions are checked along
  // with the entries.
  auto eintraege = [](QMenu* m) {
    QStringList l;
    for (QAction* a : m->actions()) l << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return l;
  };
  EXPECT_EQ(eintraege(f->mnuFile),
            QStringList({"&Drucken", "Daten &Löschen", "&Speichern", "-", "&Beenden"}));
  EXPECT_EQ(eintraege(f->Extras),
            QStringList({"&Vorelin", "&Plenmar", "&Dorlemin", "&Netzwerkinstallation",
                         "&VDDS_Schnittstelle", "&Praxisdaten"}));
  EXPECT_EQ(eintraege(f->mnuHelp),
            QStringList({"&Online-Updates", "&Hilfe", "-", "Inf&o "}));
  EXPECT_EQ(f->mnuHelpAbout->text(), "Inf&o ");

  // Every action in the three menus must lack a keyboard shortcut. Exactly the three sibling
  // entries are disabled; each other entry must be enabled.
  for (QMenu* m : {f->mnuFile, f->Extras, f->mnuHelp})
    for (QAction* a : m->actions()) {
      EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
      const bool geschwister =
          a == f->mnuvorelin || a == f->mnuplenmar_starten || a == f->mnudorlemin;
      EXPECT_EQ(a->isEnabled(), !geschwister) << a->text().toStdString();
    }
  // The interface entry is a toggle, not a plain command.
  EXPECT_TRUE(f->vdds_schnittstelle->isCheckable());
}

TEST_F(HauptfensterTest, DesignStates) {
  frmHaupt* f = zeigeFenster();
  // These controls start hidden.
  for (QWidget* w : std::initializer_list<QWidget*>{f->cmd_OK, f->txtdoppelt, f->lblhinweis,
                                                   f->cmd_hilfe, f->chksprache})
    EXPECT_FALSE(platform::visible(w)) << w->objectName().toStdString();
  EXPECT_TRUE(f->chksprache->isChecked());
  EXPECT_FALSE(f->lstzeitpunkt->isEnabled());
  // A fatal check on the count keeps item(15) from being read past the end; the last of the 16
  // items reads "15".
  ASSERT_EQ(f->lstzeitpunkt->count(), 16);
  EXPECT_EQ(f->lstzeitpunkt->item(15)->text(), "15");
  for (QCheckBox* c : f->chkmnu) {
    EXPECT_FALSE(c->isChecked());
    EXPECT_FALSE(c->isTristate());
  }
  // Every editable combo: no completer, typed text never joins the list.
  for (QComboBox* c : f->findChildren<QComboBox*>()) {
    // The loop walks every QComboBox child of the window, not just the named ones, so a combo
    // added later must follow the same rules.
    EXPECT_TRUE(c->isEditable()) << c->objectName().toStdString();
    EXPECT_EQ(c->completer(), nullptr) << c->objectName().toStdString();
    EXPECT_EQ(c->insertPolicy(), QComboBox::NoInsert) << c->objectName().toStdString();
  }
  // The status line shows the clock's date and time.
  EXPECT_NE(f->findChild<QLabel*>("sta_linie_panel2")->text().indexOf("05.03.2010"), -1);
  EXPECT_EQ(f->findChild<QLabel*>("sta_linie_panel3")->text(), "10:00");
  // Panel 2 can be overwritten and read back through the status line's own accessors.
  f->sta_linie->setPanelText(2, "NOTIZ");
  EXPECT_EQ(f->sta_linie->panelText(2), "NOTIZ");

  // The harness clock stands in 2010: the year lists end there.
  EXPECT_EQ(geburtsjahre().size(), 107);
  EXPECT_EQ(geburtsjahre().front(), " 1904");
  EXPECT_EQ(geburtsjahre().back(), " 2010");
  // Seven examination years, 2004 through 2010, each with a leading blank.
  EXPECT_EQ(untersuchungsjahre(), QStringList({" 2004", " 2005", " 2006", " 2007", " 2008",
                                               " 2009", " 2010"}));
  // Moving the clock to 2026 moves the end of both lists, so the lists follow the clock at the
  // time of the call.
  platform::FixedClock spaeter(QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
  platform::setClock(&spaeter);
  EXPECT_EQ(geburtsjahre().back(), " 2026");
  EXPECT_EQ(untersuchungsjahre().back(), " 2026");
  // The harness clock is put back so the rest of the test sees 2010 again.
  platform::setClock(&uhr);
  // Days run as two-digit strings from "01" to "31"; the help combo offers eight topics.
  EXPECT_EQ(monate().size(), 12);
  EXPECT_EQ(tage().front(), "01");
  EXPECT_EQ(tage().back(), "31");
  EXPECT_EQ(hilfethemen().size(), 8);
  EXPECT_EQ(hilfethemen()[3], "Asynchr. Okklusionsgeräusche ?");
}

TEST_F(HauptfensterTest, PickedYearKeepsItsLeadingBlank) {
  frmHaupt* f = zeigeFenster();
  // The list gets the blank-led years, while the edit text "1959" has no blank.
  f->cbo_geb_jahr->addItems(geburtsjahre());
  f->cbo_geb_jahr->setEditText("1959");
  fokus(f->cbo_geb_jahr);
  f->cbo_geb_jahr->showPopup();
  QAbstractItemView* liste = f->cbo_geb_jahr->view();
  ASSERT_TRUE(warteBis([liste] { return liste->isVisible(); }));
  // The list starts at 1904, so row 1975 − 1904 = 71 holds " 1975".
  liste->setCurrentIndex(f->cbo_geb_jahr->model()->index(1975 - 1904, 0));
  // Return on the open popup's view takes the current row and closes the popup.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(liste, &enter);
  // The wait result is not checked; warte then lets the pending events run before the combo is
  // read.
  warteBis([liste] { return !liste->isVisible(); });
  warte();
  // Picking from the list brings the entry's leading blank into the text, unlike the typed "1959".
  EXPECT_EQ(f->cbo_geb_jahr->currentText(), " 1975");
  EXPECT_EQ(f->cbo_geb_jahr->count(), 107);  // 1904 to the harness clock's 2010
}

TEST_F(HauptfensterTest, GeometryAndRowOrder) {
  frmHaupt* f = zeigeFenster();
  const QWidget* flaeche = f->centralWidget();
  EXPECT_EQ(flaeche->width(), 1016);
  // The central area and the status bar together are 650 pixels high.
  EXPECT_EQ(flaeche->height() + f->statusBar()->height(), 650);
  EXPECT_EQ(f->pic_vm1->width(), 113);
  // The tab widget starts at x = 112, one pixel inside the 113-pixel-wide side picture. 112 + 904
  // = 1016 reaches exactly the right edge of the central area.
  EXPECT_EQ(f->mstmenu->x(), 112);
  EXPECT_EQ(f->mstmenu->width(), 904);
  EXPECT_EQ(f->lstzeitpunkt->size(), QSize(65, 30));
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(f->imgHotSpot[i]->size(), QSize(350, 39));
    // Hot spot and check box of an item share its row; rows go down in item order.
    const QRect zeile = f->imgHotSpot[i]->geometry();
    // The check box's vertical center must fall inside the hot spot's rows, so both read as one
    // line.
    EXPECT_TRUE(zeile.top() <= f->chkmnu[i]->geometry().center().y() &&
                f->chkmnu[i]->geometry().center().y() <= zeile.bottom())
        << i;
    if (i > 0) {
      // Each hot spot starts strictly below the previous one's bottom, so rows never overlap and
      // keep item order.
      EXPECT_GT(zeile.top(), f->imgHotSpot[i - 1]->geometry().bottom()) << i;
    }
  }
  // The code-only buttons stand above the visible client area.
  for (QPushButton* k : {f->cmdfocus, f->cmd1, f->cmd2}) EXPECT_LT(k->geometry().bottom(), 0);
  // The three tab pictures must all be loaded.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(f->tpic[i]->pixmap().isNull()) << i;
}

TEST_F(HauptfensterTest, ResettableInstanceAndGuards) {
  zeigeFenster();
  // All four guard flags are set first, so the reset is seen to clear each one.
  wird_gefuellt = patientenbox_wird_gefuellt = patientenbox_text_gesetzt =
      autoergaenzung_aktiv = true;
  setze_schalter_zurueck();
  EXPECT_FALSE(wird_gefuellt || patientenbox_wird_gefuellt || patientenbox_text_gesetzt ||
               autoergaenzung_aktiv);
  // Destroying the form also clears the global pointer that other code checks.
  zerstoere_hauptform();
  EXPECT_EQ(fhauptform, nullptr);
}

// Pictures of the window on each tab, for people to look at: <build>/screenshots/.
TEST_F(HauptfensterTest, Screenshots) {
  // One record with six finding flags is written and the tables are opened before the window is
  // shown.
  Satz s;
  s.datnummer = "1";
  s.nachname = "Muster";
  s.vorname = "Hans";
  s.befund = {"J", "N", "N", "J", "J", "N"};
  schreibeTabellen({s});
  oeffneTabellen();
  frmHaupt* f = zeigeFenster();
  // The flag is held true while the fields are set, so their change handlers stay idle. It is
  // cleared before fuelle_befund so the findings are filled normally.
  wird_gefuellt = true;
  f->txt_patnr->setText("10234");
  f->opt_herrfrau[1]->setChecked(true);
  f->txt_titel->setText("Dr.");
  f->txt_vorname->setText("Hans");
  f->txt_nachname->setText("Muster");
  f->txt_strasse->setText("Lindenweg 12");
  f->txt_plz->setText("12345");
  f->txt_ort->setText("Musterstadt");
  f->cbopatienten->setEditText("Muster, Hans");
  f->sta_linie->setPanelText(1, "Herr Dr. Hans Muster, Lindenweg 12, 12345 Musterstadt");
  f->txtnotizen->setHtml("<b>Notizen zum CMD-Kurzbefund vom 01.02.2010 :</b><br><br>"
                         "Knacken rechts bei Mundöffnung, Schmerz bei Palpation M. masseter.");
  f->rtfhilfetext->setPlainText("Hier steht der Hilfetext des gewählten Punktes.");
  wird_gefuellt = false;
  fuelle_befund();

  const char* const namen[] = {"hauptfenster_0_patientendaten", "hauptfenster_1_kurzbefund",
                               "hauptfenster_2_notizen", "hauptfenster_3_anleitung"};
  // The staged contents stay: the tab actions (help overview, notes header) are held off.
  wird_gefuellt = true;
  // bildschirmfoto returns the path of the saved picture; the check asserts the file was written.
  for (int i = 0; i < 4; ++i) {
    f->mstmenu->setCurrentIndex(i);
    EXPECT_TRUE(QFile::exists(bildschirmfoto(f, namen[i])));
  }
  // Back on the findings tab with the flag cleared, so the evaluation click runs its full handler.
  f->mstmenu->setCurrentIndex(1);
  wird_gefuellt = false;
  f->cmd_auswertung_Click();
  bildschirmfoto(f, "hauptfenster_1_kurzbefund_ausgewertet");
  // For n = 1 only the first box is checked, for n = 2 the first two. Each setting is evaluated
  // and photographed under its own name.
  for (int n : {1, 2}) {
    for (int k = 0; k < 6; ++k) f->chkmnu[k]->setChecked(k < n);
    f->cmd_auswertung_Click();
    bildschirmfoto(f, QStringLiteral("hauptfenster_1_kurzbefund_%1").arg(n));
  }
}

}  // namespace
