/*
 * Tests the splash form frmSplash and its free functions: the version line, showing the form
 * centred with OK hidden, unloading on a click or a key, and the waits of the info box and the
 * start-up. klick and taste send events straight to a widget. sobald polls on a timer, so a test
 * can act while a blocking wait such as zeige_infobox or warte_auf_splash runs the event loop. The
 * fixture unloads the form after each test and destroys what deleteLater queued, so the next test
 * starts with no form loaded.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

#include "mainwindow/frmSplash.h"

namespace {

// Sends only a press at (5,5), with no release; the tests expect the press alone to unload the
// form.
void klick(QWidget* w) {
  QPointF p(5, 5);
  QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

// Sends only a key press; text is empty for keys such as Shift or Escape.
void taste(QWidget* w, int key, const QString& text) {
  QKeyEvent ev(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &ev);
}

// Runs aktion once, as soon as bedingung holds while events are processed.
void sobald(std::function<bool()> bedingung, std::function<void()> aktion) {
  // Without a parent, the timer lives until its own deleteLater; it checks bedingung every 10 ms.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, bedingung, aktion] {
    if (!bedingung()) return;
    // The timer is stopped before aktion runs, so the action cannot run twice even if aktion
    // processes events.
    timer->stop();
    timer->deleteLater();
    aktion();
  });
  timer->start();
}

class SplashTest : public ::testing::Test {
 protected:
  void TearDown() override {
    frmSplash::entladen();
    // Destroys objects queued by deleteLater now, so no form from this test outlives it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

// Minor and revision are joined without a separator: 2,1,0 gives "2.10" and 12,3,45 gives
// "12.345"; the build part stays fixed.
TEST(Versionszeile, MinorAndRevisionRunTogether) {
  struct Fall {
    int major, minor, revision;
    const char* zeile;
  } faelle[] = {
      {2, 1, 0, "Version: 2.10 , Build: 20100219"},
      {2, 10, 3, "Version: 2.103 , Build: 20100219"},
      {0, 0, 0, "Version: 0.00 , Build: 20100219"},
      {12, 3, 45, "Version: 12.345 , Build: 20100219"},
  };
  for (const Fall& f : faelle)
    EXPECT_EQ(versionszeile(f.major, f.minor, f.revision), QString::fromUtf8(f.zeile))
        << f.major << "." << f.minor << "." << f.revision;
}

TEST_F(SplashTest, LoadShowsTheProgramsVersionCentredWithOkHidden) {
  zeige_splash();
  frmSplash* f = frmSplash::geladen();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->isVisible());
  EXPECT_TRUE(f->cmdOK->isHidden());
  EXPECT_EQ(f->lbltext[2]->text(), QStringLiteral("Version: 2.10 , Build: 20100219"));
  EXPECT_EQ(f->lbltext[3]->text(),
            QStringLiteral("CMD-Kurzbefund für Windows mit Videolernprogramm "));
  QRect s = QGuiApplication::primaryScreen()->geometry();
  // Integer centring: on a 1920-wide screen a 400-wide form gets x = left + 760.
  EXPECT_EQ(f->x(), s.left() + (s.width() - f->width()) / 2);
  EXPECT_EQ(f->y(), s.top() + (s.height() - f->height()) / 2);
}

TEST_F(SplashTest, ClickOnFormOrLogoAndAnyKeyUnloadAtOnce) {
  struct Fall {
    const char* name;
    std::function<void(frmSplash&)> eingabe;
  } faelle[] = {
      {"click on form", [](frmSplash& f) { klick(&f); }},
      {"click on logo", [](frmSplash& f) { klick(f.imgLogo); }},
      {"key on form", [](frmSplash& f) { taste(&f, Qt::Key_A, "a"); }},
      {"escape", [](frmSplash& f) { taste(&f, Qt::Key_Escape, QString()); }},
      {"shift, then a letter", [](frmSplash& f) {
         taste(&f, Qt::Key_Shift, QString());
         // A Shift press with empty text must leave the form loaded; only the following B unloads
         // it.
         EXPECT_NE(frmSplash::geladen(), nullptr) << "a modifier alone is no key";
         taste(&f, Qt::Key_B, "B");
       }},
      // With the OK button focused in the Info box, other keys still reach the form.
      {"key on OK button", [](frmSplash& f) {
         f.cmdOK->show();
         taste(f.cmdOK, Qt::Key_X, "x");
       }},
  };
  for (const Fall& fall : faelle) {
    zeige_splash();
    frmSplash* f = frmSplash::geladen();
    ASSERT_NE(f, nullptr) << fall.name;
    // The guard becomes null once the form is destroyed, while f stays usable for the isVisible
    // check until the deferred deletes run.
    QPointer<frmSplash> guard(f);
    fall.eingabe(*f);
    EXPECT_EQ(frmSplash::geladen(), nullptr) << fall.name;
    EXPECT_FALSE(f->isVisible()) << fall.name;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull()) << fall.name;
  }
}

TEST_F(SplashTest, OkEndsTheInfoBoxWaitAndUnloads) {
  bool ok_sichtbar = false;
  QElapsedTimer seit_ok;
  // Fires once the info box's form is visible inside zeige_infobox's wait; it records OK's
  // visibility, then clicks it.
  sobald([] { return frmSplash::geladen() && frmSplash::geladen()->isVisible(); }, [&] {
    ok_sichtbar = frmSplash::geladen()->cmdOK->isVisible();
    seit_ok.start();
    frmSplash::geladen()->cmdOK->click();
  });
  zeige_infobox(5000);
  ASSERT_TRUE(seit_ok.isValid());
  // OK must end the 5000 ms wait well before its time runs out.
  EXPECT_LT(seit_ok.elapsed(), 1500);
  EXPECT_TRUE(ok_sichtbar);
  EXPECT_TRUE(splash_fertig);
  EXPECT_EQ(frmSplash::geladen(), nullptr);
}

// A click closes the window, but only OK or the time ends the wait.
TEST_F(SplashTest, InfoBoxClosedByClickStillWaitsItsTime) {
  bool weg_nach_klick = false;
  sobald([] { return frmSplash::geladen() && frmSplash::geladen()->isVisible(); }, [&] {
    klick(frmSplash::geladen());
    // The click unloads the form at once, yet zeige_infobox still returns only after its 700 ms.
    weg_nach_klick = frmSplash::geladen() == nullptr;
  });
  QElapsedTimer t;
  t.start();
  zeige_infobox(700);
  EXPECT_TRUE(weg_nach_klick);
  EXPECT_GE(t.elapsed(), 700);
  EXPECT_LT(t.elapsed(), 5000);
}

TEST_F(SplashTest, InfoBoxWithoutInputClosesAfterItsTime) {
  QElapsedTimer t;
  t.start();
  zeige_infobox(400);
  EXPECT_GE(t.elapsed(), 400);
  EXPECT_LT(t.elapsed(), 5000);
  EXPECT_EQ(frmSplash::geladen(), nullptr);
}

TEST_F(SplashTest, StartUpWaitEndsOnTimeOrOk) {
  zeige_splash();
  QElapsedTimer t;
  t.start();
  warte_auf_splash(300);
  EXPECT_GE(t.elapsed(), 300);
  // The time alone does not unload the form.
  EXPECT_NE(frmSplash::geladen(), nullptr) << "the start-up unloads the splash itself";

  QElapsedTimer seit_ok;
  // The always-true condition fires on the first tick inside the second wait; cmdOK_Click is
  // called directly because OK is hidden on the splash.
  sobald([] { return true; }, [&] {
    seit_ok.start();
    frmSplash::geladen()->cmdOK_Click();
  });
  warte_auf_splash(5000);
  ASSERT_TRUE(seit_ok.isValid());
  EXPECT_LT(seit_ok.elapsed(), 1500);
}

}  // namespace
