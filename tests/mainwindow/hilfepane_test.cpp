// The help pane (paging, Abbrechen, hot spots, topic combo, link) and the side tab bar, driven
// through the real main window; the tab change handler's actions on each tab.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>

#include "findings/hilfe.h"
#include "findings/patientendaten.h"
#include "fixtures/gui_harness.h"
#include "fixtures/platform_doubles.h"
#include "mainwindow/form/frmHaupt.h"
#include "mainwindow/hauptform_laden.h"
#include "platform/events.h"
#include "platform/richtextbox.h"
#include "platform/url_opener.h"
#include "platform/video.h"

namespace {

using platform::MsgResult;

// Item n shows "Punkt n." (the cut-out drops the characters after each marker).
QByteArray hilfedatei() {
  // The RTF header and a "Vorspann" paragraph come before the first marker.
  QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20\nVorspann\\par\n";
  // Markers run TEXT0 to TEXT13. One-digit numbers get " --" and two-digit numbers " -", so each
  // marker with its trailer is eight characters: "TEXT0 --" and "TEXT10 -".
  for (int n = 0; n <= 13; ++n)
    rtf += "TEXT" + QByteArray::number(n) + (n < 10 ? " --" : " -") + "\\par\nPunkt " +
           QByteArray::number(n) + ".\\par\n";
  // TEXTENDE closes the text of item 13.
  return rtf + "TEXTENDE\\par\n}";
}

class HilfepaneTest : public GuiHarness {
 protected:
  // SetUp needs this order: help state reset, codec probe and link recorder installed, one patient
  // written and the tables opened, the help file and video files put in the program folder, then
  // the form loaded, shown and active, and the patient data filled.
  void SetUp() override {
    GuiHarness::SetUp();
    // Help state is reset here and again in TearDown, so item numbers and topic markers from one
    // test never reach the next.
    setze_hilfe_zurueck();
    platform::setCodecProbe([] { return true; });
    platform::setUrlOpener(&oeffner);
    Satz s;
    s.datnummer = "1";
    s.nachname = "Albers";
    s.vorname = "Jan";
    // The examination date gives the notes header "03.02.2010": day 03, month 02, year 2010.
    s.untdatum = "03022010";
    schreibeTabellen({s});
    oeffneTabellen();
    QFile datei(programmordner() + "/hilfe_texte.rtf");
    ASSERT_TRUE(datei.open(QIODevice::WriteOnly));
    datei.write(hilfedatei());
    datei.close();
    // The video files are empty; they only have to exist, because the recording player just logs
    // the paths it is given.
    for (int n = 0; n <= 13; ++n) {
      QFile video(programmordner() + QStringLiteral("/temp%1.avi").arg(n));
      ASSERT_TRUE(video.open(QIODevice::WriteOnly));
    }
    // The form comes from lade_hauptform rather than zeigeFenster. Waiting for activation makes
    // the later focus checks meaningful.
    f = lade_hauptform();
    f->show();
    QApplication::setActiveWindow(f);
    ASSERT_TRUE(warteBis([this] { return f->isActiveWindow(); }));
    fuelle_patientendaten();
    // Pictures taken before any mouse movement serve as the borderless reference for rahmen().
    for (QLabel* b : {f->img_vm1, f->img_vm2, f->img_vm3, f->img_vm4})
      ohneRahmen.push_back(bild(b));
  }
  void TearDown() override {
    // The link recorder and the codec probe are removed before the harness tears down.
    platform::setUrlOpener(nullptr);
    platform::setCodecProbe({});
    setze_hilfe_zurueck();
    GuiHarness::TearDown();
  }

  platform::RecordingVideoPlayer* player() const {
    // An unchecked cast; the tests rely on the form's player being the recording one.
    return static_cast<platform::RecordingVideoPlayer*>(f->mediaplayer1);
  }
  QString video(int n) const {
    // The player logs a video as "file " followed by its full path.
    return "file " + programmordner() + QStringLiteral("/temp%1.avi").arg(n);
  }

  // The pane is whole again after a handler and the focus waits on the paging button.
  void erwartePaneSichtbar() const {
    EXPECT_TRUE(platform::visible(f->cbohilfewahl));
    EXPECT_TRUE(f->cbohilfewahl->isEnabled());
    EXPECT_TRUE(platform::visible(f->rtfhilfetext));
    // Masking with TabFocus checks only that the text can be reached with Tab.
    EXPECT_EQ(f->rtfhilfetext->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    EXPECT_TRUE(platform::visible(f->mediaplayer1));
    EXPECT_FALSE(wird_gefuellt);
  }

  void weiter() { klick(f->cmdweiter); }

  // Sends a mouse move with no button pressed to the widget's center. sendEvent delivers it at
  // once, so the border state can be checked right after the call.
  static void bewege(QWidget* w) {
    const QPointF p = QPointF(w->rect().center());
    QMouseEvent e(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
  // What the window shows of a side bar button.
  QImage bild(const QLabel* b) const {
    // Grabs the window, not the label, over the label's rectangle, so anything painted over the
    // label, such as a border, is in the picture.
    return f->grab(QRect(b->mapTo(f, QPoint(0, 0)), b->size())).toImage();
  }
  // Which side bar buttons are drawn with a border: their pixels differ from the ones shown
  // before the mouse came.
  std::vector<bool> rahmen() const {
    std::vector<bool> r;
    const QLabel* knoepfe[] = {f->img_vm1, f->img_vm2, f->img_vm3, f->img_vm4};
    // A button counts as bordered when its current picture differs from its reference picture
    // taken in SetUp.
    for (int i = 0; i < 4; ++i) r.push_back(bild(knoepfe[i]) != ohneRahmen[i]);
    return r;
  }
  std::vector<QImage> ohneRahmen;

  platform::RecordingUrlOpener oeffner;
  frmHaupt* f = nullptr;
};

TEST_F(HilfepaneTest, EachHotSpotOpensItsItemDirectly) {
  // punkt[i] is the help item that hot spot i opens, and ueberschrift[i] is its heading.
  const int punkt[6] = {0, 3, 5, 6, 7, 12};
  const char* ueberschrift[6] = {"Mundöffnung asymmetrisch ?, Video 1 von 3",
                                 "Mundöffnung eingeschränkt ?, Video 1 von 2",
                                 "Gelenkgeräusche ?",
                                 "Asynchr. Okklusionsgeräusche ?",
                                 "Palpation M. masseter, Video 1 von 2",
                                 "Exzentrik traumatisch ?"};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    f->mstmenu->setCurrentIndex(1);
    // The tour flag is set before each click; only hot spot 4 leaves it set, and every other hot
    // spot clears it.
    palpationsrundgang = true;
    // Clearing the log leaves only this click's calls: a stop, then the item's video.
    player()->calls.clear();
    klick(f->imgHotSpot[i]);
    EXPECT_EQ(f->mstmenu->currentIndex(), 3);
    EXPECT_EQ(aktueller_hilfepunkt, punkt[i]);
    // The pane holds the item's cut-out text followed by a CRLF.
    EXPECT_EQ(f->rtfhilfetext->text(), QStringLiteral("Punkt %1.\r\n").arg(punkt[i]));
    EXPECT_EQ(player()->calls, QStringList({"stop", video(punkt[i])}));
    EXPECT_EQ(f->lblhilfeueberschrift->text(), QString::fromUtf8(ueberschrift[i]));
    EXPECT_EQ(hilfethema, "DIREKT");
    EXPECT_EQ(palpationsrundgang, i == 4);
    erwartePaneSichtbar();
    EXPECT_EQ(QApplication::focusWidget(), f->cmdweiter);
  }
}

TEST_F(HilfepaneTest, ThePalpationTourPagesOnToItem11AndZurueckLeadsBackToTheFindings) {
  f->mstmenu->setCurrentIndex(1);
  // Hot spot 4 opens item 7 and starts the palpation tour.
  klick(f->imgHotSpot[4]);
  EXPECT_EQ(f->cmdweiter->text(), "Weiter >");
  // Each Weiter advances one item from 8 to 11. At 11 the caption turns to "Zurück".
  for (int n = 8; n <= 11; ++n) {
    SCOPED_TRACE(n);
    player()->calls.clear();
    weiter();
    EXPECT_EQ(aktueller_hilfepunkt, n);
    EXPECT_EQ(player()->calls, QStringList({"stop", video(n)}));
    EXPECT_EQ(f->cmdweiter->text(), n < 11 ? "Weiter >" : "Zurück");
    EXPECT_TRUE(palpationsrundgang);
    erwartePaneSichtbar();
  }
  // Zurück returns to the findings tab and keeps item 11. It resets the combo and the topic marker
  // and ends the tour.
  weiter();
  EXPECT_EQ(f->mstmenu->currentIndex(), 1);
  EXPECT_EQ(aktueller_hilfepunkt, 11);
  EXPECT_EQ(f->cbohilfewahl->currentText(), "Bitte wählen Sie...");
  EXPECT_EQ(hilfethema, "");
  EXPECT_FALSE(palpationsrundgang);
  EXPECT_FALSE(wird_gefuellt);
}

TEST_F(HilfepaneTest, TheHelpTabShowsTheOverviewAndPagesThroughEveryItemUpToZurueck) {
  klick(f->img_vm4);
  ASSERT_EQ(f->mstmenu->currentIndex(), 3);
  EXPECT_EQ(aktueller_hilfepunkt, 13);
  EXPECT_EQ(f->cbohilfewahl->currentText(), "Bitte wählen Sie...");
  EXPECT_EQ(f->lblhilfeueberschrift->text(), "Hilfe Trelvano");
  EXPECT_EQ(hilfethema, "SSTAB");  // the side bar's marker, turned by lade_hilfe
  EXPECT_EQ(f->cmdweiter->text(), "Nächster >");
  erwartePaneSichtbar();
  EXPECT_EQ(QApplication::focusWidget(), f->cmdweiter);

  // Opened from a tab, the end of each topic pages on; item 12 alone leads back.
  const char* knopf[13] = {"Weiter >",   "Weiter >",   "Nächster >", "Weiter >",   "Nächster >",
                           "Nächster >", "Nächster >", "Weiter >",   "Nächster >", "Nächster >",
                           "Nächster >", "Nächster >", "Zurück"};
  // The first Weiter goes from the overview, item 13, to item 0; each further click adds one.
  for (int n = 0; n <= 12; ++n) {
    SCOPED_TRACE(n);
    weiter();
    EXPECT_EQ(aktueller_hilfepunkt, n);
    EXPECT_EQ(f->rtfhilfetext->text(), QStringLiteral("Punkt %1.\r\n").arg(n));
    EXPECT_EQ(f->cmdweiter->text(), QString::fromUtf8(knopf[n]));
    EXPECT_EQ(f->mstmenu->currentIndex(), 3);
    erwartePaneSichtbar();
  }
  // Zurück after item 12 leaves the help tab.
  weiter();
  EXPECT_EQ(f->mstmenu->currentIndex(), 1);
  EXPECT_EQ(f->cbohilfewahl->currentText(), "Bitte wählen Sie...");
  EXPECT_EQ(hilfethema, "");

  // Back on the help tab: the overview again, and "Nächster >" wraps from 13 to 0.
  f->mstmenu->setCurrentIndex(3);
  EXPECT_EQ(aktueller_hilfepunkt, 13);
  EXPECT_EQ(hilfethema, "SSTAB");
  weiter();
  EXPECT_EQ(aktueller_hilfepunkt, 0);
}

TEST_F(HilfepaneTest, EnterOnThePagingButtonPagesAsSpaceDoes) {
  klick(f->img_vm4);
  ASSERT_EQ(QApplication::focusWidget(), f->cmdweiter);
  // Keys go to the focused paging button. Return, Enter and Space each advance one item: 13 to 0,
  // then 1, then 2.
  taste(Qt::Key_Return);
  EXPECT_EQ(aktueller_hilfepunkt, 0);
  taste(Qt::Key_Enter);
  EXPECT_EQ(aktueller_hilfepunkt, 1);
  taste(Qt::Key_Space, Qt::NoModifier, " ");
  EXPECT_EQ(aktueller_hilfepunkt, 2);
  EXPECT_EQ(QApplication::focusWidget(), f->cmdweiter);
}

TEST_F(HilfepaneTest, APagingButtonWithAnyOtherCaptionDoesNothing) {
  f->mstmenu->setCurrentIndex(3);
  player()->calls.clear();
  // A caption the handler does not recognize makes the click a no-op: no item change and no player
  // calls.
  f->cmdweiter->setText("Weiter");  // its caption before any help was loaded
  weiter();
  EXPECT_EQ(aktueller_hilfepunkt, 13);
  EXPECT_EQ(f->mstmenu->currentIndex(), 3);
  EXPECT_TRUE(player()->calls.isEmpty());
  EXPECT_FALSE(wird_gefuellt);
}

TEST_F(HilfepaneTest, ATopicPickedFromTheComboShowsItsFirstItem) {
  f->mstmenu->setCurrentIndex(3);
  // punkt[t] is the first item of topic t; topic 5 starts at item 9, which no hot spot opens.
  const int punkt[8] = {0, 3, 5, 6, 7, 9, 11, 12};
  for (int t = 0; t < 8; ++t) {
    SCOPED_TRACE(t);
    player()->calls.clear();
    f->cbohilfewahl->setCurrentIndex(t);
    // setCurrentIndex alone does not emit activated in Qt, so the signal is emitted by hand, as a
    // user pick would be.
    emit f->cbohilfewahl->activated(t);
    EXPECT_EQ(aktueller_hilfepunkt, punkt[t]);
    EXPECT_EQ(player()->calls, QStringList({"stop", video(punkt[t])}));
    EXPECT_EQ(f->cbohilfewahl->currentIndex(), t);
    erwartePaneSichtbar();
  }
  // After the loop the last topic's heading stays.
  EXPECT_EQ(f->lblhilfeueberschrift->text(), "Exzentrik traumatisch ?");
  f->cbohilfewahl->setCurrentIndex(5);
  emit f->cbohilfewahl->activated(5);
  EXPECT_EQ(f->lblhilfeueberschrift->text(), "Palpation M. temporalis, Video 1 von 2");
  EXPECT_EQ(f->rtfhilfetext->text(), "Punkt 9.\r\n");

  // While the program fills the window the combo loads nothing.
  player()->calls.clear();
  wird_gefuellt = true;
  // With the flag set, the combo change leaves item 9 and does not touch the player.
  platform::setComboIndex(f->cbohilfewahl, 1);
  wird_gefuellt = false;
  EXPECT_EQ(aktueller_hilfepunkt, 9);
  EXPECT_TRUE(player()->calls.isEmpty());
}

TEST_F(HilfepaneTest, AbbrechenEndsTheTourAndReturnsToTheFindings) {
  f->mstmenu->setCurrentIndex(1);
  klick(f->imgHotSpot[4]);
  ASSERT_TRUE(palpationsrundgang);
  // Abbrechen in the middle of the tour returns to the findings tab and clears the tour flag.
  klick(f->cmdabbrechen);
  EXPECT_EQ(f->mstmenu->currentIndex(), 1);
  EXPECT_FALSE(palpationsrundgang);
  // The tab change fills in the emptied origin.
  EXPECT_EQ(hilfethema, "SSTAB");
  EXPECT_FALSE(wird_gefuellt);
}

TEST_F(HilfepaneTest, SideBarButtonsSelectTheirTabsAndThePatientTabFocusesTheFirstName) {
  klick(f->img_vm2);
  EXPECT_EQ(f->mstmenu->currentIndex(), 1);
  klick(f->img_vm3);
  EXPECT_EQ(f->mstmenu->currentIndex(), 2);
  // The notes tab puts the focus in the notes box, and the patient tab puts it in the first-name
  // field.
  EXPECT_EQ(QApplication::focusWidget(), f->txtnotizen);
  klick(f->img_vm1);
  EXPECT_EQ(f->mstmenu->currentIndex(), 0);
  EXPECT_EQ(QApplication::focusWidget(), f->txt_vorname);
  EXPECT_EQ(hilfethema, "SSTAB");
  EXPECT_FALSE(wird_gefuellt);

  // The tab shown already: no tab change, the focus stays.
  f->txt_ort->setFocus();
  warte();
  // The tab is already shown, so no tab change happens and the focus stays in txt_ort.
  klick(f->img_vm1);
  EXPECT_EQ(QApplication::focusWidget(), f->txt_ort);

  // The program changing the tab while it fills does none of the tab actions.
  wird_gefuellt = true;
  f->mstmenu->setCurrentIndex(3);
  // The handler leaves the flag alone, so it is still true afterwards, and the overview item is
  // not loaded.
  EXPECT_TRUE(wird_gefuellt);
  EXPECT_NE(aktueller_hilfepunkt, 13);
  wird_gefuellt = false;
}

TEST_F(HilfepaneTest, HoverBorderFollowsTheMouseAndTheBackgroundClearsIt) {
  using R = std::vector<bool>;
  bewege(f->img_vm2);
  // Moving onto a button borders it alone.
  EXPECT_EQ(rahmen(), R({false, true, false, false}));
  // The border is the single white line around the button.
  const QImage mit = bild(f->img_vm2);
  // The top middle and left middle pixels are white, the edges of the border.
  EXPECT_EQ(mit.pixelColor(mit.width() / 2, 0), QColor(Qt::white));
  EXPECT_EQ(mit.pixelColor(0, mit.height() / 2), QColor(Qt::white));
  bewege(f->img_vm3);
  EXPECT_EQ(rahmen(), R({false, false, true, false}));
  // Between the buttons (the frame, a caption) is not the background.
  bewege(f->fra_vm1);
  bewege(f->lbl_vm3);
  EXPECT_EQ(rahmen(), R({false, false, true, false}));
  // The background pictures clear every border, whichever button was bordered before.
  bewege(f->pic_vm1);
  EXPECT_EQ(rahmen(), R({false, false, false, false}));
  bewege(f->img_vm4);
  bewege(f->pic_vm2);
  EXPECT_EQ(rahmen(), R({false, false, false, false}));
}

TEST_F(HilfepaneTest, NotesTabAddsTheExaminationsBoldHeaderOnceAndPutsTheCaretBelowIt) {
  const QString kopf = "Notizen zum CMD-Kurzbefund vom 03.02.2010 : ";
  // The filled year has no leading blank, which yields the header date "03.02.2010".
  ASSERT_EQ(f->cbo_unt_jahr->currentText(), "2010");
  klick(f->img_vm3);
  platform::RichTextBox* n = f->txtnotizen;
  // The first visit adds the header and two line breaks, with the caret at the end, unselected and
  // not bold. Only the header text itself is bold.
  EXPECT_EQ(n->text(), kopf + "\r\n\r\n");
  EXPECT_EQ(n->selStart(), n->text().size());
  EXPECT_EQ(n->selLength(), 0);
  EXPECT_FALSE(n->selBold());
  n->setSelStart(0);
  n->setSelLength(kopf.size());
  EXPECT_TRUE(n->selBold());
  EXPECT_EQ(QApplication::focusWidget(), n);

  // Typed below the header; opening the tab again adds nothing and lands below the header.
  n->setSelStart(n->text().size());
  // Text is typed at the end, below the header.
  n->setSelText("Knacken links.\r\n");
  klick(f->img_vm1);
  klick(f->img_vm3);
  EXPECT_EQ(n->text(), kopf + "\r\n\r\nKnacken links.\r\n");
  // kopf.size() + 2 is just past the header's first line break, on the empty line below it.
  EXPECT_EQ(n->selStart(), kopf.size() + 2);
  EXPECT_EQ(n->selLength(), 0);
  n->setSelStart(n->text().size());
  EXPECT_FALSE(n->selBold());

  // A year picked from the list keeps its leading blank: another header.
  klick(f->img_vm1);
  // The blank in " 2010" changes the header text to "03.02. 2010", so the next visit appends a
  // second header at the end.
  f->cbo_unt_jahr->setEditText(" 2010");
  klick(f->img_vm3);
  EXPECT_EQ(n->text(), kopf + "\r\n\r\nKnacken links.\r\n" +
                           "Notizen zum CMD-Kurzbefund vom 03.02. 2010 : \r\n\r\n");
  EXPECT_EQ(n->selStart(), n->text().size());
}

TEST_F(HilfepaneTest, TheLinkOpensTheMakersPageOnlyAfterOk) {
  f->mstmenu->setCurrentIndex(3);
  // Cancel: no link is opened and exactly one message request is recorded, with the checked text,
  // title, buttons and no icon.
  boxen.answer(MsgResult::Cancel);
  klick(f->hyp1);
  EXPECT_TRUE(oeffner.links.isEmpty());
  ASSERT_EQ(boxen.requests().size(), 1u);
  const platform::MsgRequest& r = boxen.requests()[0];
  EXPECT_EQ(r.text,
            "Achtung! Aus Datenschutzgründen dürfen auf diesem\r\n"
            "PC bei offener Internetverbindung keine Patientendaten\r\n"
            "gespeichert sein.\r\n"
            "Wollen Sie weitermachen?");
  EXPECT_EQ(r.title, "Achtung");
  EXPECT_EQ(r.buttons, platform::MsgButtons::OKCancel);
  EXPECT_EQ(r.icon, platform::MsgIcon::None);

  // With OK the recorder gets the maker's page, and the link text stays unchanged.
  boxen.answer(MsgResult::OK);
  klick(f->hyp1);
  EXPECT_EQ(oeffner.links, QStringList({herstellerseite}));
  EXPECT_EQ(f->hyp1->text(), herstellerseite);
}

}  // namespace
