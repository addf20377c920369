// The closing screen: its video, its time-out, key and click, a missing video.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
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

TEST_F(EndeTest, AMissingVideoIsReportedOnceAndTheScreenStillClosesOnTime) {
  QFile::remove(video());
  QStringList fehler;
  const auto fehlerdialog = [&](QDialog& d) {
    auto* e = qobject_cast<frmError*>(&d);
    ASSERT_NE(e, nullptr) << d.windowTitle().toStdString();
    fehler << e->Details();
    e->cmdOK->click();
  };
  qint64 dauer = -2;
  dialoge.then(fehlerdialog).then([&](QDialog& d) { dauer = warteBisEntladen(d); });
  zeige_ende(nullptr, 200);
  ASSERT_EQ(fehler.size(), 1);
  EXPECT_TRUE(fehler[0].startsWith("Error 53: ")) << fehler[0].toStdString();
  EXPECT_TRUE(fehler[0].contains("Procedure: Error in frmende: Sub Form_Load\r\n"));
  EXPECT_GE(dauer, 150);
  EXPECT_LT(dauer, 3000);

  // The backend's repeated errors for one file make one report; the screen still closes.
  ASSERT_TRUE(QFile(video()).open(QIODevice::WriteOnly));
  dialoge.then([&](QDialog& d) {
    dialoge.then(fehlerdialog);
    player(d)->failWith(platform::RuntimeError(321, "Invalid file format"), 4);
    dauer = warteBisEntladen(d);
  });
  zeige_ende(nullptr, 200);
  ASSERT_EQ(fehler.size(), 2);
  EXPECT_TRUE(fehler[1].contains("Procedure: Error in frmende: Sub Form_Load\r\n"));
  EXPECT_GE(dauer, 0);
}

}  // namespace
