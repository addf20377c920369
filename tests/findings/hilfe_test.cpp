// Help items in the help pane: text cut out of the help file, video, topic, heading and the
// paging button, on the real main window.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>
#include <functional>

#include "findings/hilfe.h"
#include "fixtures/gui_harness.h"
#include "fixtures/platform_doubles.h"
#include "mainwindow/hauptform_laden.h"
#include "platform/richtextbox.h"
#include "platform/video.h"
#include "support/frmError.h"

namespace {

// Fourteen sections as the cut-out expects them: after a one-digit marker the 4 characters
// " --" and CR, after a two-digit marker " -" and CR. Item 5's text holds a capital "TEXT"
// inside a word, which ends it there.
const char kHilfedatei[] =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20\n"
    "Vorspann ohne Marke\\par\n"
    "TEXT0 --\\par\nNull: gerade \\'d6ffnung.\\par\nZweite Zeile.\\par\n"
    "TEXT1 --\\par\nEins.\\par\n"
    "TEXT2 --\\par\nZwei.\\par\n"
    "TEXT3 --\\par\nDrei.\\par\n"
    "TEXT4 --\\par\nVier.\\par\n"
    "TEXT5 --\\par\nF\\'fcnf im KONTEXTE der Befunde.\\par\n"
    "TEXT6 --\\par\nSechs.\\par\n"
    "TEXT7 --\\par\nSieben.\\par\n"
    "TEXT8 --\\par\nAcht.\\par\n"
    "TEXT9 --\\par\nNeun.\\par\n"
    "TEXT10 -\\par\nZehn.\\par\n"
    "TEXT11 -\\par\nElf.\\par\n"
    "TEXT12 -\\par\nZw\\'f6lf.\\par\n"
    "TEXT13 -\\par\n{\\b Dreizehn} fett.\\par\n"
    "ENDE DER TEXTE\\par\n}";

// What each item shows: its section less the dropped characters, up to the next "TEXT".
const char* const kGezeigt[14] = {
    "Null: gerade Öffnung.\r\nZweite Zeile.\r\n",
    "Eins.\r\n",
    "Zwei.\r\n",
    "Drei.\r\n",
    "Vier.\r\n",
    "Fünf im KON",
    "Sechs.\r\n",
    "Sieben.\r\n",
    "Acht.\r\n",
    "Neun.\r\n",
    "Zehn.\r\n",
    "Elf.\r\n",
    "Zwölf.\r\n",
    "Dreizehn fett.\r\nENDE DER ",  // "TEXTE" ends it inside the word
};

// Fixture that starts the real main window with a synthetic help file and an empty video file per
// item, so lade_hilfe can run for any item without the shipped data. Tests read the shared help
// state (aktueller_hilfepunkt, hilfethema, palpationsrundgang, wird_gefuellt) directly. SetUp and
// TearDown both reset it, so one test's origin or tour flag does not carry into the next.
class HilfeTest : public GuiHarness {
 protected:
  void SetUp() override {
    GuiHarness::SetUp();
    // Reset before the window is loaded, so its construction sees the initial help state and not
    // what the previous test left behind.
    setze_hilfe_zurueck();
    platform::setCodecProbe([] { return true; });  // no codec notice
    // echterPlayer is set by the derived fixture's constructor, which runs before SetUp. Clearing
    // the factory here is what gives the window loaded below the real player instead of the
    // recording double that player() casts to.
    if (echterPlayer) platform::setVideoPlayerFactory({});
    schreibeHilfe(kHilfedatei);
    // Creates empty files temp0.avi to temp14.avi, so starting an item's video does not fail for a
    // missing file unless a test removes one. Opening with WriteOnly creates each file, and the
    // QFile closes it when the iteration ends.
    for (int n = 0; n <= 14; ++n) {
      QFile video(programmordner() + QStringLiteral("/temp%1.avi").arg(n));
      ASSERT_TRUE(video.open(QIODevice::WriteOnly));
    }
    // The help file and the videos are written first, so the window loaded here already finds
    // them.
    f = lade_hauptform();
    f->show();
    // Lets the pending show and layout events run, so width and tab state are settled before a
    // test starts.
    warte();
  }
  void TearDown() override {
    setze_hilfe_zurueck();
    platform::setCodecProbe({});
    GuiHarness::TearDown();
  }

  // Truncate matters when a test rewrites the file with shorter content: without it, the tail of
  // the earlier file would remain behind the new closing brace.
  void schreibeHilfe(const QByteArray& rtf) {
    QFile datei(programmordner() + QStringLiteral("/hilfe_texte.rtf"));
    ASSERT_TRUE(datei.open(QIODevice::WriteOnly | QIODevice::Truncate));
    datei.write(rtf);
  }

  // Shows the help tab without loading help, then sets the origin of the help.
  void aufHilfereiter(const QString& thema) {
    // The guard flag is raised while switching to the help tab, so the tab-change handling loads
    // no help item. The test then calls lade_hilfe itself, with an origin it controls.
    wird_gefuellt = true;
    f->mstmenu->setCurrentIndex(3);
    wird_gefuellt = false;
    // Set after the switch, so nothing triggered by the tab change can overwrite the origin under
    // test.
    hilfethema = thema;
  }

  // Every error report: the error dialog's details; the dialog is closed with "O&K".
  void erwarteFehler() {
    // Each call queues one step for the next dialog. A test that expects a second report calls
    // this again before causing it.
    dialoge.then([this](QDialog& d) {
      auto* e = qobject_cast<frmError*>(&d);
      ASSERT_NE(e, nullptr) << d.windowTitle().toStdString();
      fehler << e->Details();
      e->cmdOK->click();
    });
  }

  platform::RecordingVideoPlayer* player() const {
    // The static_cast holds only while the recording double is installed. HilfeVideoTest runs the
    // real player and never calls this.
    return static_cast<platform::RecordingVideoPlayer*>(f->mediaplayer1);
  }

  // The point sizes of all characters of the help text.
  QSet<double> schriftgroessen() const {
    // A set, so a text in one uniform size compares equal to a one-element set such as {10.0},
    // however many fragments it has.
    QSet<double> groessen;
    for (QTextBlock b = f->rtfhilfetext->document()->begin(); b.isValid(); b = b.next())
      for (auto it = b.begin(); !it.atEnd(); ++it)
        groessen << it.fragment().charFormat().fontPointSize();
    return groessen;
  }

  // Waits until the condition holds or the error dialog was shown.
  bool warteAuf(const std::function<bool()>& bedingung) {
    // The 15-second deadline bounds a real backend that delivers neither frames nor errors, so the
    // test fails instead of hanging.
    const QDeadlineTimer frist(15000);
    // Also stops as soon as an error report was collected, because a failed video will never meet
    // a frame-count condition. processEvents runs at most 50 ms per turn, so the condition is
    // checked often.
    while (!bedingung() && fehler.isEmpty() && !frist.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Evaluated once more after the loop, so a stop caused by an error or by the deadline returns
    // false unless the condition also holds.
    return bedingung();
  }

  frmHaupt* f = nullptr;
  QStringList fehler;
  bool echterPlayer = false;  // the Qt Multimedia player instead of the recording double
};

// The help pane with the real player on the shipped overview video.
class HilfeVideoTest : public HilfeTest {
 protected:
  // Set in the constructor because HilfeTest::SetUp reads the flag when it installs the player
  // factory.
  HilfeVideoTest() { echterPlayer = true; }
  void SetUp() override {
    // An ASSERT inside the called SetUp only returns from that function; ASSERT_NO_FATAL_FAILURE
    // stops this SetUp as well.
    ASSERT_NO_FATAL_FAILURE(HilfeTest::SetUp());
    video = programmordner() + "/temp13.avi";
    // QFile::copy does not overwrite an existing file, so the empty temp13.avi from the base SetUp
    // is removed first.
    QFile::remove(video);
    ASSERT_TRUE(QFile::copy(QStringLiteral(TRELVANO_PROGRAM_DIR "/temp13.avi"), video));
  }
  QString video;
};

// Set by the test below for the process in which the MPEG-4 decoder is missing.
constexpr char kOhneDecoder[] = "TRELVANO_TEST_OHNE_MPEG4";

// Items 0 to 13 each show their own cut, checked against kGezeigt. Item 5 ends mid-word at "KON"
// because "KONTEXTE" contains "TEXT". Item 13 runs past its section into "ENDE DER " for the same
// reason.
TEST_F(HilfeTest, EachItemShowsItsOwnSectionOfTheHelpFile) {
  for (int n = 0; n <= 13; ++n) {
    SCOPED_TRACE(n);
    lade_hilfe(n);
    EXPECT_EQ(f->rtfhilfetext->text(), QString::fromUtf8(kGezeigt[n]));
    EXPECT_EQ(aktueller_hilfepunkt, n);
  }
  // Formatting inside the cut-out stays.
  lade_hilfe(13);
  f->rtfhilfetext->setSelStart(0);
  f->rtfhilfetext->setSelLength(8);
  EXPECT_TRUE(f->rtfhilfetext->selBold());
}

TEST_F(HilfeTest, CaptionTooltipAndHeadingFollowItemOriginAndPalpationTour) {
  const QString weiter = "Weiter >", naechster = "Nächster >", zurueck = "Zurück";
  const QString tippWeiter = "Weiter in der Hilfe", tippNaechster = "Nächsten Hilfepunkt anzeigen",
                tippZurueck = "Zurück zum Programm";
  struct Fall {
    int nr;
    QString thema;
    bool tour;
    QString knopf, tipp, ueberschrift;
  };
  // Each row gives item number, help origin, tour flag and the expected caption, tooltip and
  // heading. Inside a topic's video series the button says "Weiter >". At a series' end it says
  // "Zurück" with origin "" or "DIREKT", and mostly "Nächster >" with "SSTAB" in any case or the
  // sidebar value; item 12 in a tour is the exception. In the palpation tour, items 7 to 10 keep
  // "Weiter >" past a topic's last video, and item 11 ends the tour.
  const std::vector<Fall> faelle = {
      {0, "", false, weiter, tippWeiter, "Mundöffnung asymmetrisch ?, Video 1 von 3"},
      {1, "DIREKT", false, weiter, tippWeiter, "Mundöffnung asymmetrisch ?, Video 2 von 3"},
      {2, "DIREKT", false, zurueck, tippZurueck, "Mundöffnung asymmetrisch ?, Video 3 von 3"},
      {2, "SSTAB", false, naechster, tippNaechster, "Mundöffnung asymmetrisch ?, Video 3 von 3"},
      {2, "sstab", false, naechster, tippNaechster, "Mundöffnung asymmetrisch ?, Video 3 von 3"},
      {2, hilfethema_seitenleiste, false, naechster, tippNaechster,
       "Mundöffnung asymmetrisch ?, Video 3 von 3"},
      {2, "", false, zurueck, tippZurueck, "Mundöffnung asymmetrisch ?, Video 3 von 3"},
      {3, "DIREKT", false, weiter, tippWeiter, "Mundöffnung eingeschränkt ?, Video 1 von 2"},
      {4, "SSTAB", false, naechster, tippNaechster, "Mundöffnung eingeschränkt ?, Video 2 von 2"},
      {5, "DIREKT", false, zurueck, tippZurueck, "Gelenkgeräusche ?"},
      {6, "SSTAB", false, naechster, tippNaechster, "Asynchr. Okklusionsgeräusche ?"},
      {7, "DIREKT", true, weiter, tippWeiter, "Palpation M. masseter, Video 1 von 2"},
      {8, "DIREKT", true, weiter, tippWeiter, "Palpation M. masseter, Video 2 von 2"},
      {8, "DIREKT", false, zurueck, tippZurueck, "Palpation M. masseter, Video 2 von 2"},
      {9, "DIREKT", true, weiter, tippWeiter, "Palpation M. temporalis, Video 1 von 2"},
      {9, "SSTAB", false, naechster, tippNaechster, "Palpation M. temporalis, Video 1 von 2"},
      {10, "DIREKT", true, weiter, tippWeiter, "Palpation M. temporalis, Video 2 von 2"},
      {10, "", false, zurueck, tippZurueck, "Palpation M. temporalis, Video 2 von 2"},
      {11, "DIREKT", true, zurueck, tippZurueck, "Palpation M. digastricus"},
      {11, "SSTAB", true, naechster, tippNaechster, "Palpation M. digastricus"},
      {12, "SSTAB", true, zurueck, tippZurueck, "Exzentrik traumatisch ?"},
      {13, "SSTAB", false, naechster, tippNaechster, "Hilfe Trelvano"},
      {13, "DIREKT", true, zurueck, tippZurueck, "Hilfe Trelvano"},
  };
  // Combo index selected for each item number: items 0-2 are topic 0, items 3-4 topic 1, and so
  // on. Item 13 selects index 0 but shows the prompt text, as checked below.
  const int thema[14] = {0, 0, 0, 1, 1, 2, 3, 4, 4, 5, 5, 6, 7, 0};
  for (const Fall& c : faelle) {
    SCOPED_TRACE(testing::Message() << c.nr << " " << c.thema.toStdString() << " " << c.tour);
    // The origin is set through the tab switch that does not load, and only then is the item
    // loaded.
    aufHilfereiter(c.thema);
    palpationsrundgang = c.tour;
    lade_hilfe(c.nr);
    EXPECT_EQ(f->cmdweiter->text(), c.knopf);
    EXPECT_EQ(f->cmdweiter->toolTip(), c.tipp);
    EXPECT_EQ(f->lblhilfeueberschrift->text(), c.ueberschrift);
    EXPECT_EQ(f->cbohilfewahl->currentIndex(), thema[c.nr]);
    EXPECT_EQ(f->cbohilfewahl->currentText(),
              c.nr == 13 ? QString("Bitte wählen Sie...") : f->cbohilfewahl->itemText(thema[c.nr]));
    EXPECT_EQ(palpationsrundgang, c.tour);
    // The sidebar origin is stored as "SSTAB". Every other origin, lowercase "sstab" included, is
    // kept as given.
    EXPECT_EQ(hilfethema, c.thema == hilfethema_seitenleiste ? QString("SSTAB") : c.thema);
    EXPECT_EQ(aktueller_hilfepunkt, c.nr);
    // lade_hilfe has to leave the guard down on every path through it.
    EXPECT_FALSE(wird_gefuellt);
  }
}

// The origin and the button depend on where the call comes from. From tab 1 with no origin,
// loading item 13 switches to the help tab and records "SSTAB". Repeated on the help tab, the
// empty origin stays and the button leads back.
TEST_F(HilfeTest, OpenedFromAnotherTabTheOverviewPagesOnFromTheHelpTabItLeadsBack) {
  f->mstmenu->setCurrentIndex(1);
  hilfethema.clear();
  lade_hilfe(13);
  EXPECT_EQ(f->mstmenu->currentIndex(), 3);
  EXPECT_EQ(hilfethema, "SSTAB");
  EXPECT_EQ(f->cmdweiter->text(), "Nächster >");
  EXPECT_FALSE(wird_gefuellt);

  hilfethema.clear();
  lade_hilfe(13);
  EXPECT_EQ(hilfethema, "");
  EXPECT_EQ(f->cmdweiter->text(), "Zurück");
}

// The player has to be stopped before the new file starts. The recording double logs its calls in
// order, and the log is cleared first so the window's start-up calls do not count.
TEST_F(HilfeTest, TheVideoIsStoppedThenTheItemsFileStarts) {
  player()->calls.clear();
  lade_hilfe(7);
  EXPECT_EQ(player()->calls,
            QStringList({"stop", "file " + programmordner() + "/temp7.avi"}));
  EXPECT_EQ(player()->state(), platform::VideoState::Playing);
}

// With temp12.avi removed, starting item 12's video fails with error 53, raised from lade_hilfe.
// The heading and the text are still set.
TEST_F(HilfeTest, AMissingVideoIsReportedOnceAndTheItemIsStillShown) {
  QFile::remove(programmordner() + "/temp12.avi");
  erwarteFehler();
  lade_hilfe(12);
  ASSERT_EQ(fehler.size(), 1);
  EXPECT_TRUE(fehler[0].startsWith("Error 53: ")) << fehler[0].toStdString();
  EXPECT_TRUE(fehler[0].contains("Procedure: Module2: Sub lade_hilfe\r\n"));
  EXPECT_EQ(f->lblhilfeueberschrift->text(), "Exzentrik traumatisch ?");
  EXPECT_EQ(f->rtfhilfetext->text(), QString::fromUtf8(kGezeigt[12]));
  // The backend's repeated signals for one failure make one report.
  lade_hilfe(11);
  erwarteFehler();
  // Several failure signals for one file make exactly one report, so the count goes from 1 to 2.
  player()->failWith(platform::RuntimeError(321, "Invalid file format"), 3);
  EXPECT_EQ(fehler.size(), 2);
  EXPECT_TRUE(fehler[1].contains("Procedure: Module2: Sub lade_hilfe\r\n"));
}

TEST_F(HilfeTest, TextSizesAndTabCaptionsFollowTheWindowWidth) {
  // Tab caption size before any resize, to check that the narrowest width leaves it as it was.
  const double tabGroesse = f->mstmenu->tabBar()->font().pointSizeF();
  struct Fall {
    int pixel;  // 15 twips each
    QSet<double> text;
    bool reiter14;
  };
  // Narrowest first: the tab caption size is never set back.
  const Fall faelle[] = {{640, {10.0}, false}, {641, {11.0}, true}, {800, {11.0}, true},
                         {801, {12.0}, true}};
  for (const Fall& c : faelle) {
    // Traced in twips. 640 px is 9600 twips and keeps 10 pt text with the original tab font. 641
    // px (9615) gives 11 pt text and 14 pt tabs. 801 px (12015) gives 12 pt.
    SCOPED_TRACE(c.pixel * 15);
    f->resize(c.pixel, f->height());
    warte();
    // Fails early if the width was clamped, since the size checks would then test the wrong case.
    ASSERT_EQ(f->width(), c.pixel);
    // Reloaded after each resize, so the sizes checked are those lade_hilfe applies for the new
    // width.
    lade_hilfe(0);
    EXPECT_EQ(schriftgroessen(), c.text);
    EXPECT_EQ(f->mstmenu->tabBar()->font().pointSizeF(), c.reiter14 ? 14.0 : tabGroesse);
  }
}

// Replacing "TEXT4 --" with "Text fehlt" keeps the file's length and removes item 4's marker. The
// cut looks for capital "TEXT", so item 4 shows nothing. Item 3 runs on over "Text fehlt" and item
// 4's body, up to "TEXT5".
TEST_F(HilfeTest, AMarkerThatIsNotThereShowsNoText) {
  QByteArray ohne(kHilfedatei);
  ohne.replace("TEXT4 --", "Text fehlt");
  schreibeHilfe(ohne);
  lade_hilfe(4);
  EXPECT_EQ(f->rtfhilfetext->text(), "");
  // The heading does not come from the help file, so it is still shown.
  EXPECT_EQ(f->lblhilfeueberschrift->text(), "Mundöffnung eingeschränkt ?, Video 2 von 2");
  lade_hilfe(3);
  EXPECT_EQ(f->rtfhilfetext->text(), "Drei.\r\nText fehlt\r\nVier.\r\n");
}

TEST_F(HilfeTest, AMissingHelpFileLeavesAnEmptyBoxTheGuardClearAndTheHelpTabShown) {
  // One load with the file present fills the box, so the later failing load has to empty it and
  // cannot keep item 1's text.
  lade_hilfe(1);
  ASSERT_FALSE(f->rtfhilfetext->text().isEmpty());
  // Switched away from the help tab, so the check below shows that a failed file read still brings
  // tab 3 back.
  f->mstmenu->setCurrentIndex(0);
  QFile::remove(programmordner() + "/hilfe_texte.rtf");
  erwarteFehler();
  lade_hilfe(2);
  EXPECT_EQ(f->rtfhilfetext->text(), "");
  EXPECT_FALSE(wird_gefuellt);
  EXPECT_EQ(f->mstmenu->currentIndex(), 3);
  EXPECT_EQ(aktueller_hilfepunkt, 2);
  ASSERT_EQ(fehler.size(), 1);
  EXPECT_TRUE(fehler[0].startsWith("Error 53: ")) << fehler[0].toStdString();
  // The report names lade_text and not lade_hilfe, while aktueller_hilfepunkt still moves to 2.
  EXPECT_TRUE(fehler[0].contains("Procedure: Module2: Sub lade_text\r\n"));
}

// Runs the cut over the shipped help file. Each item has to start with its own first words and run
// past 300 characters before a "TEXT" ends it.
TEST_F(HilfeTest, TheShippedHelpFileShowsEveryItemFromItsFirstWord) {
  QFile::remove(programmordner() + "/hilfe_texte.rtf");
  ASSERT_TRUE(QFile::copy(QStringLiteral(TRELVANO_PROGRAM_DIR "/hilfe_texte.rtf"),
                          programmordner() + "/hilfe_texte.rtf"));
  const char* const anfang[14] = {
      "Die gerade Mundöffnung", "Bei einer Deviation",    "Bei einer Deflexion",
      "Der Drei-Finger-Test",   "Die Messung",            "Gelenkgeräusche werden",
      "Das Okklusionsgeräusch", "Die Palpation prüft",    "Der M. masseter",
      "Der M. temporalis",      "Der vordere Anteil",     "Der M. digastricus",
      "Hier wird geprüft",      "Trelvano erfasst"};
  for (int n = 0; n <= 13; ++n) {
    SCOPED_TRACE(n);
    lade_hilfe(n);
    const QString text = f->rtfhilfetext->text();
    EXPECT_TRUE(text.startsWith(QString::fromUtf8(anfang[n]))) << text.left(60).toStdString();
    EXPECT_GT(text.size(), 300);
    EXPECT_FALSE(text.contains("TEXT"));
  }
}

// With the MPEG-4 decoder the video plays without a report. Without it (a machine without
// gstreamer1.0-libav, or the process the next test starts) the report was GStreamer's English
// "Your GStreamer installation is missing a plug-in." behind "Fehler beim Zugriff auf Pfad/Datei".
TEST_F(HilfeVideoTest, TheOverviewVideoPlaysOrTheMissingDecoderIsToldInGerman) {
  erwarteFehler();  // left over when none comes
  // The same test runs in two settings. With a decoder the video has to deliver frames. Without
  // one, for example in the child process that HilfeVideoOhneDecoder starts, a German report
  // naming the decoder has to come.
  if (platform::backendDecodesTutorialVideos()) {
    // The child process hides the decoder plugin on purpose. If the backend still decodes there,
    // the test fails here instead of passing on the wrong branch.
    ASSERT_FALSE(qEnvironmentVariableIsSet(kOhneDecoder)) << "GStreamer still finds the decoder";
    auto* ansicht = f->mediaplayer1->findChild<QVideoWidget*>();
    ASSERT_NE(ansicht, nullptr);
    // Only valid frames are counted, so empty frames do not count toward the five required.
    int bilder = 0;
    QObject::connect(ansicht->videoSink(), &QVideoSink::videoFrameChanged,
                     [&](const QVideoFrame& bild) { bilder += bild.isValid(); });
    lade_hilfe(13);
    EXPECT_TRUE(warteAuf([&] { return bilder >= 5; })) << fehler.join("|").toStdString();
    EXPECT_EQ(fehler, QStringList());
    // The error step queued above was not used on this path; clearing it leaves no dialog step
    // pending.
    dialoge.steps.clear();
    return;
  }
  lade_hilfe(13);
  ASSERT_TRUE(warteAuf([&] { return !fehler.isEmpty(); }));
  // Only the first line of the details is the message; the rest is the procedure trace checked
  // below.
  const QString meldung = fehler[0].section("\r\n", 0, 0);
  EXPECT_TRUE(meldung.contains(video)) << meldung.toStdString();
  EXPECT_TRUE(meldung.contains("MPEG-4-Decoder")) << meldung.toStdString();
  // The backend's own wording must stay out of the message, which is German and names the file and
  // the decoder.
  EXPECT_FALSE(meldung.contains("GStreamer")) << meldung.toStdString();
  EXPECT_TRUE(fehler[0].contains("Procedure: Module2: Sub lade_hilfe\r\n"));
  EXPECT_EQ(f->lblhilfeueberschrift->text(), "Hilfe Trelvano");
}

// A file of random bytes: the report was GStreamer's "Could not determine type of stream."
// behind "Fehler beim Zugriff auf Pfad/Datei", an access error for a file that reads well.
TEST_F(HilfeVideoTest, AFileThatIsNoVideoIsToldInGermanTheBackendsWordsAreLogged) {
  // temp6.avi is overwritten with 64 KiB from a generator seeded with 6, so the non-video content
  // is the same on every run.
  const QString kaputt = programmordner() + "/temp6.avi";
  {
    QFile datei(kaputt);
    ASSERT_TRUE(datei.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray zufall(64 * 1024, '\0');
    QRandomGenerator zufallszahlen(6);
    for (char& c : zufall) c = char(zufallszahlen.bounded(256));
    ASSERT_EQ(datei.write(zufall), zufall.size());
  }
  // Static because the handler lambda must have no captures to convert to the plain function
  // pointer that QtMessageHandler expects.
  static QStringList protokoll;
  protokoll.clear();
  const QtMessageHandler vorher = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString& text) { protokoll << text; });
  erwarteFehler();
  lade_hilfe(6);
  const bool gemeldet = warteAuf([&] { return !fehler.isEmpty(); });
  warte(300);  // the backend's further signals for the same file
  // Restored before any ASSERT can return early, so a failing test does not leave the capturing
  // handler installed.
  qInstallMessageHandler(vorher);
  ASSERT_TRUE(gemeldet);
  ASSERT_EQ(fehler.size(), 1);
  // The German reason depends on the backend: with a decoder the file is called damaged or not a
  // video, and without one the missing decoder is named.
  const QString decoder = platform::backendDecodesTutorialVideos()
                              ? QStringLiteral("Die Datei ist beschädigt oder kein Video, das das "
                                               "Programm abspielen kann.")
                              : QStringLiteral("Es fehlt der MPEG-4-Decoder (DivX), den das "
                                               "Programm zum Abspielen der Videosequenzen benötigt.");
  // The whole first line is compared: code 321, the file's path and the reason, with no backend
  // text in it.
  EXPECT_EQ(fehler[0].section("\r\n", 0, 0).toStdString(),
            ("Error 321: Das Video " + kaputt + " kann nicht abgespielt werden: " + decoder)
                .toStdString());
  EXPECT_TRUE(fehler[0].contains("Procedure: Module2: Sub lade_hilfe\r\n"));
  // Logged with the file, for whoever looks after the installation.
  const QString geloggt = protokoll.filter("video:").join('|');
  EXPECT_TRUE(geloggt.contains(kaputt)) << protokoll.join('|').toStdString();
  EXPECT_EQ(f->lblhilfeueberschrift->text(), "Asynchr. Okklusionsgeräusche ?");
}

// GStreamer without its libav plugin, in a process of its own with a registry of its own.
TEST(HilfeVideoOhneDecoder, TheMissingDecoderIsToldInGerman) {
  // Looks for GStreamer's libav plugin in the multiarch folders under /usr/lib. If several folders
  // hold it, the last one listed wins.
  QString plugins;
  for (const QString& ordner : QDir(QStringLiteral("/usr/lib")).entryList({"*-linux-gnu*"}, QDir::Dirs))
    if (QFile::exists("/usr/lib/" + ordner + "/gstreamer-1.0/libgstlibav.so"))
      plugins = "/usr/lib/" + ordner + "/gstreamer-1.0";
  // Without the plugin installed there is nothing to hide, and the video test already takes its
  // no-decoder branch on such a machine.
  if (plugins.isEmpty()) GTEST_SKIP() << "GStreamer's libav plugin is not installed";
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const QString ohne = tmp.path() + "/plugins";
  ASSERT_TRUE(QDir().mkpath(ohne));
  // A private plugin folder with links to every plugin except libgstlibav.so, so the child sees
  // the system plugins minus the decoder.
  for (const QString& name : QDir(plugins).entryList({"*.so"}, QDir::Files)) {
    if (name != "libgstlibav.so") {
      ASSERT_TRUE(QFile::link(plugins + "/" + name, ohne + "/" + name));
    }
  }

  QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
  // Each variable that could add plugin folders is removed, so only the private folder is scanned.
  for (const char* name : {"GST_PLUGIN_PATH", "GST_PLUGIN_PATH_1_0", "GST_PLUGIN_SYSTEM_PATH"})
    umgebung.remove(QString::fromLatin1(name));
  umgebung.insert("GST_PLUGIN_SYSTEM_PATH_1_0", ohne);
  // A registry of the child's own, so a cached registry that lists the libav plugin is not reused
  // and the child's scan is written under the temporary folder.
  umgebung.insert("GST_REGISTRY_1_0", tmp.path() + "/registry.bin");
  // Tells the child's video test that it has to take the no-decoder branch.
  umgebung.insert(kOhneDecoder, "1");
  QProcess kind;
  kind.setProcessEnvironment(umgebung);
  kind.setProcessChannelMode(QProcess::MergedChannels);
  // Reruns this test binary with only the video test selected, so the reduced GStreamer
  // environment holds from the child's start.
  kind.start(QCoreApplication::applicationFilePath(),
             {"--gtest_filter=HilfeVideoTest.TheOverviewVideoPlaysOrTheMissingDecoderIsToldInGerman"});
  // 90 seconds covers a full GUI start, GStreamer's scan into the empty registry and the wait for
  // the report.
  ASSERT_TRUE(kind.waitForFinished(90000));
  const QString ausgabe = QString::fromLocal8Bit(kind.readAll());
  EXPECT_EQ(kind.exitCode(), 0) << ausgabe.toStdString();
  // An exit code of 0 alone would also follow from a filter that matched no test or from a skip.
  // The summary line shows that exactly one test ran and passed.
  EXPECT_TRUE(ausgabe.contains("[  PASSED  ] 1 test.")) << ausgabe.toStdString();
}

}  // namespace
