// The closing screen: its video, its time-out, key and click, a missing video.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>
#include <functional>

#include "fixtures/gui_harness.h"
#include "fixtures/platform_doubles.h"
#include "mainwindow/frmende.h"
#include "platform/video.h"
#include "support/frmError.h"

namespace {

class EndeTest : public GuiHarness {
 protected:
  void SetUp() override {
    GuiHarness::SetUp();
    QFile video(programmordner() + QStringLiteral("/temp14.avi"));
    ASSERT_TRUE(video.open(QIODevice::WriteOnly));
  }

  static platform::RecordingVideoPlayer* player(QDialog& d) {
    return static_cast<platform::RecordingVideoPlayer*>(static_cast<frmende&>(d).mediaplayer1);
  }

  // Lets events run until the screen is unloaded; the milliseconds it took, or -1.
  static qint64 warteBisEntladen(QDialog& d, int hoechstens_ms = 5000) {
    QElapsedTimer uhr;
    uhr.start();
    while (d.isVisible() && uhr.elapsed() < hoechstens_ms) warte(5);
    return d.isVisible() ? -1 : uhr.elapsed();
  }

  QString video() const { return programmordner() + QStringLiteral("/temp14.avi"); }

  // The note the screen shows in place of a video that cannot be played; empty when none.
  static QString hinweis(QDialog& d) {
    auto* feld = d.findChild<QLabel*>(QStringLiteral("lblhinweis"));
    return feld && feld->isVisible() ? feld->text() : QString();
  }
};

TEST_F(EndeTest, WithoutInputTheScreenClosesAfterItsTimeAndTheVideoStops) {
  QWidget eigner;
  QStringList aufrufe;
  qint64 dauer = -2;
  // Measured from the call: the timer cannot have started earlier, while the step below may
  // run late on a loaded machine.
  QElapsedTimer seit_aufruf;
  dialoge.then([&](QDialog& d) {
    EXPECT_EQ(&d, frmende::geladen());
    EXPECT_EQ(d.parentWidget(), &eigner);
    EXPECT_EQ(player(d)->state(), platform::VideoState::Playing);
    dauer = warteBisEntladen(d) < 0 ? -1 : seit_aufruf.elapsed();
    aufrufe = player(d)->calls;
  });
  seit_aufruf.start();
  zeige_ende(&eigner, 300);
  EXPECT_GE(dauer, 250);
  EXPECT_LT(dauer, 3000);
  EXPECT_EQ(aufrufe, QStringList({"file " + video(), "stop"}));
  EXPECT_EQ(frmende::geladen(), nullptr);
}

TEST_F(EndeTest, AKeyOrAClickClosesAtOnce) {
  const auto klicke = [](QWidget* w) {
    QMouseEvent druck(QEvent::MouseButtonPress, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &druck);
  };
  const auto tippe = [](QWidget* w, int key, const QString& text) {
    QKeyEvent ev(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &ev);
  };
  struct Fall {
    const char* name;
    std::function<void(frmende&)> eingabe;
  } faelle[] = {
      {"key", [&](frmende& e) { tippe(&e, Qt::Key_X, "x"); }},
      {"escape", [&](frmende& e) { tippe(&e, Qt::Key_Escape, QString()); }},
      {"return", [&](frmende& e) { tippe(&e, Qt::Key_Return, "\r"); }},
      {"click on the screen", [&](frmende& e) { klicke(&e); }},
      {"click on the video", [&](frmende& e) { klicke(e.mediaplayer1); }},
      {"click on the picture", [&](frmende& e) { klicke(e.img1); }},
  };
  {
    SCOPED_TRACE("shift alone");
    bool offen = false;
    dialoge.then([&](QDialog& d) {
      tippe(&d, Qt::Key_Shift, QString());
      offen = d.isVisible();
      tippe(&d, Qt::Key_A, "A");
    });
    zeige_ende(nullptr, 60000);
    EXPECT_TRUE(offen);
  }
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.name);
    bool offen = true, uhrLaeuft = true;
    QStringList aufrufe;
    dialoge.then([&](QDialog& d) {
      auto& e = static_cast<frmende&>(d);
      fall.eingabe(e);
      offen = e.isVisible();
      uhrLaeuft = e.tmrende->isActive();
      aufrufe = player(d)->calls;
    });
    QElapsedTimer uhr;
    uhr.start();
    zeige_ende(nullptr, 60000);
    EXPECT_LT(uhr.elapsed(), 2000);
    EXPECT_FALSE(offen);
    EXPECT_FALSE(uhrLaeuft);
    EXPECT_EQ(aufrufe, QStringList({"file " + video(), "stop"}));
  }
}

// A video that cannot be played is noted on the screen and in the error log; the screen closes
// after its time. A modal report held the end: after a missing video the program was still
// open 23 s later, and a file of random bytes showed GStreamer's English words.
TEST_F(EndeTest, AVideoThatCannotBePlayedIsNotedAndTheScreenStillClosesOnTime) {
  platform::setVideoPlayerFactory({});  // the real player
  struct Fall {
    const char* was;
    QByteArray inhalt;  // empty: no file
    const char* notiz;
    bool protokolliert;  // file errors are not logged
  };
  QByteArray zufall(64 * 1024, '\0');
  QRandomGenerator zufallszahlen(14);
  for (char& c : zufall) c = char(zufallszahlen.bounded(256));
  const QString decoder =
      platform::backendDecodesTutorialVideos()
          ? QStringLiteral("Die Datei ist beschädigt oder kein Video, das das Programm abspielen kann.")
          : QStringLiteral("Es fehlt der MPEG-4-Decoder (DivX), den das Programm zum Abspielen der "
                           "Videosequenzen benötigt.");
  const Fall faelle[] = {
      {"missing", QByteArray(), "Datei nicht gefunden: %1", false},
      {"random bytes", zufall, "Das Video %1 kann nicht abgespielt werden: ", true},
  };
  const QString log = programmordner() + QStringLiteral("/Errorlog.txt");
  for (const Fall& fall : faelle) {
    SCOPED_TRACE(fall.was);
    QFile::remove(video());
    QFile::remove(log);
    if (!fall.inhalt.isEmpty()) {
      QFile datei(video());
      ASSERT_TRUE(datei.open(QIODevice::WriteOnly));
      ASSERT_EQ(datei.write(fall.inhalt), fall.inhalt.size());
    }
    QString notiz;
    qint64 dauer = -2;
    QElapsedTimer seit_aufruf;
    // Any other dialog (an error report) fails the test.
    dialoge.then([&](QDialog& d) {
      auto* e = qobject_cast<frmende*>(&d);
      ASSERT_NE(e, nullptr) << d.windowTitle().toStdString();
      warteBis([&] { return !hinweis(*e).isEmpty() || !e->isVisible(); }, 3000);
      notiz = hinweis(*e);
      // On a real screen the video's own window covered the note.
      EXPECT_FALSE(e->mediaplayer1->isVisible());
      dauer = warteBisEntladen(d) < 0 ? -1 : seit_aufruf.elapsed();
    });
    seit_aufruf.start();
    zeige_ende(nullptr, 3000);
    EXPECT_TRUE(notiz.startsWith(QString::fromUtf8(fall.notiz).arg(video())))
        << notiz.toStdString();
    if (fall.protokolliert) {
      EXPECT_TRUE(notiz.endsWith(decoder)) << notiz.toStdString();
    }
    EXPECT_GE(dauer, 2900);
    EXPECT_LT(dauer, 6000);
    QFile datei(log);
    const QString protokoll = datei.open(QIODevice::ReadOnly) ? QString::fromLatin1(datei.readAll())
                                                              : QString();
    EXPECT_EQ(protokoll.count(QStringLiteral("Procedure: Error in frmende: Sub Form_Load\r\n")),
              fall.protokolliert ? 1 : 0)
        << protokoll.toStdString();
  }
}

TEST_F(EndeTest, TheBackendsRepeatedErrorsForOneFileMakeOneNote) {
  QStringList hinweise;
  qint64 dauer = -2;
  dialoge.then([&](QDialog& d) {
    EXPECT_EQ(hinweis(d), QString());  // a video that plays has no note
    player(d)->failWith(platform::RuntimeError(321, "Das Video ist kaputt."), 4);
    hinweise << hinweis(d);
    dauer = warteBisEntladen(d);
  });
  zeige_ende(nullptr, 200);
  EXPECT_EQ(hinweise, QStringList({"Das Video ist kaputt."}));
  EXPECT_GE(dauer, 0);
  QFile datei(programmordner() + QStringLiteral("/Errorlog.txt"));
  ASSERT_TRUE(datei.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromLatin1(datei.readAll()).count(QStringLiteral("Error 321: Das Video ist kaputt.")), 1);
}

}  // namespace
