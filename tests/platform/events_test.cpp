// The event layer, driven with real focus and real input on a real window.
#include "platform/events.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QWheelEvent>

#include "fixtures/gui_harness.h"

namespace {

// Main window with two line edits and an editable combo, each watched by a FocusTracker that
// appends "lost:" or "got:" entries to log. The combo has no object name, so it is logged as
// "combo".
class EventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fenster.setCentralWidget(flaeche);
    a->setObjectName("a");
    b->setObjectName("b");
    a->setGeometry(10, 10, 100, 24);
    b->setGeometry(10, 40, 100, 24);
    combo->setGeometry(10, 70, 100, 24);
    combo->setEditable(true);
    combo->addItems({"eins", "zwei", "drei"});
    platform::prepareCombo(combo);
    menu = fenster.menuBar()->addMenu("&Datei");
    menu->addAction("&Beenden");
    fokus = new platform::FocusTracker(&fenster);
    for (QWidget* w : {static_cast<QWidget*>(a), static_cast<QWidget*>(b),
                       static_cast<QWidget*>(combo)}) {
      const QString n = w == combo ? QStringLiteral("combo") : w->objectName();
      fokus->onLostFocus(w, [this, n] { log << "lost:" + n; });
      fokus->onGotFocus(w, [this, n] { log << "got:" + n; });
    }
    fenster.resize(300, 200);
    fenster.show();
    QApplication::setActiveWindow(&fenster);
    fenster.activateWindow();
    // setFocus delivers no focus events while the window is inactive, so setup waits for
    // activation before focusing a.
    ASSERT_TRUE(warteBis([this] { return fenster.isActiveWindow(); }));
    a->setFocus();
    GuiHarness_warte();
    // Each test starts with an empty log and with a holding the focus.
    log.clear();
  }

  static void GuiHarness_warte() { QApplication::processEvents(); }

  // Sends press and release straight to the focused widget, so Tab moves focus through Qt's own
  // handling. The release goes to whatever holds the focus after the press, or to the first widget
  // if nothing does.
  static void taste(int key, const QString& text = QString()) {
    QWidget* z = QApplication::focusWidget();
    ASSERT_NE(z, nullptr);
    QKeyEvent d(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(z, &d);
    QKeyEvent l(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : z, &l);
    GuiHarness_warte();
  }

  // Once SetUp calls setCentralWidget, the window owns flaeche and thus a, b and combo, so the
  // fixture destroys only fenster.
  QMainWindow fenster;
  QWidget* flaeche = new QWidget;
  QLineEdit* a = new QLineEdit(flaeche);
  QLineEdit* b = new QLineEdit(flaeche);
  QComboBox* combo = new QComboBox(flaeche);
  QMenu* menu = nullptr;
  platform::FocusTracker* fokus = nullptr;
  QStringList log;
};

TEST_F(EventsTest, TabGivesOneLostGotPair) {
  taste(Qt::Key_Tab);
  EXPECT_EQ(log, QStringList({"lost:a", "got:b"}));
  EXPECT_EQ(fokus->current(), b);
  // The combo's edit field holds the focus inside it: the combo is the control.
  log.clear();
  taste(Qt::Key_Tab);
  EXPECT_EQ(log, QStringList({"lost:b", "got:combo"}));
}

// Each step hands input to a popup or to the menu bar; none of it may reach the log, and combo
// must stay the current control.
TEST_F(EventsTest, PopupsMenusAndBoxesAreNoFocusChange) {
  combo->setFocus();
  GuiHarness_warte();
  log.clear();

  combo->showPopup();
  ASSERT_TRUE(warteBis([this] { return combo->view()->isVisible(); }));
  combo->hidePopup();
  ASSERT_TRUE(warteBis([this] { return !combo->view()->isVisible(); }));

  menu->popup(fenster.mapToGlobal(QPoint(10, 10)));
  ASSERT_TRUE(warteBis([this] { return menu->isVisible(); }));
  menu->close();
  ASSERT_TRUE(warteBis([this] { return !menu->isVisible(); }));
  // The menu bar driven by keys (Alt, then the arrows) and left with Escape.
  fenster.menuBar()->setFocus(Qt::ShortcutFocusReason);
  fenster.menuBar()->setActiveAction(menu->menuAction());
  ASSERT_TRUE(warteBis([] { return QApplication::activePopupWidget() != nullptr; }));
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // Escape to the popup closes the menu; a second Escape to the bar ends its key navigation.
  QApplication::sendEvent(QApplication::activePopupWidget(), &esc);
  ASSERT_TRUE(warteBis([] { return QApplication::activePopupWidget() == nullptr; }));
  QApplication::sendEvent(fenster.menuBar(), &esc);
  GuiHarness_warte();
  EXPECT_TRUE(log.isEmpty()) << log.join(" ").toStdString();
  EXPECT_EQ(fokus->current(), combo);
}

// A modal box opened inside the lost-focus handler runs a nested event loop. The box must really
// get the focus, yet the log may hold only the one lost/got pair.
TEST_F(EventsTest, MessageBoxInsideLostFocusRaisesNothingMore) {
  bool boxGesehen = false;
  fokus->onLostFocus(a, [&] {
    log << "lost:a";
    // The box is closed once it holds the focus, or after ten seconds without.
    QTimer abfrage;
    QElapsedTimer seit;
    seit.start();
    // QMessageBox::information blocks until the box closes, so the box can only be closed by this
    // timer polling every 10 ms from inside the nested loop.
    QObject::connect(&abfrage, &QTimer::timeout, [&] {
      QWidget* box = QApplication::activeModalWidget();
      if (!qobject_cast<QMessageBox*>(box)) return;
      boxGesehen = QApplication::focusWidget() && QApplication::focusWidget()->window() == box;
      if (boxGesehen || seit.elapsed() > 10000) box->close();
    });
    abfrage.start(10);
    QMessageBox::information(&fenster, "Titel", "Text");
  });
  taste(Qt::Key_Tab);
  EXPECT_TRUE(boxGesehen) << "the box never had the focus";
  // The window manager gives the main window back its activation (offscreen does not).
  QApplication::setActiveWindow(&fenster);
  // The result is ignored because the expectations below report a wait that ran out.
  warteBis([this] { return QApplication::focusWidget() == b && log.size() >= 2; });
  EXPECT_EQ(log, QStringList({"lost:a", "got:b"}));
  EXPECT_EQ(QApplication::focusWidget(), b);
}

// Only a change of state counts: true, true again, false and a user click give 1, 1, 2 and 3
// clicks.
TEST_F(EventsTest, CheckClickOnEveryChangeOnly) {
  QCheckBox check(flaeche);
  int klicks = 0;
  platform::onCheckClick(&check, [&] { ++klicks; });
  check.setChecked(true);
  EXPECT_EQ(klicks, 1);
  check.setChecked(true);
  EXPECT_EQ(klicks, 1);
  check.setChecked(false);
  EXPECT_EQ(klicks, 2);
  check.click();  // the user
  EXPECT_EQ(klicks, 3);
}

// Only the option that becomes chosen raises its click. clearOptions unchecks both without raising
// anything, and the buttons stay mutually exclusive afterwards.
TEST_F(EventsTest, OptionClickWhenChosenAndClearingBoth) {
  QRadioButton frau(flaeche), herr(flaeche);
  QStringList klicks;
  platform::onOptionClick(&frau, [&] { klicks << "frau"; });
  platform::onOptionClick(&herr, [&] { klicks << "herr"; });
  frau.setChecked(true);
  herr.click();
  EXPECT_EQ(klicks, QStringList({"frau", "herr"}));
  EXPECT_FALSE(frau.isChecked());
  platform::clearOptions({&frau, &herr});
  EXPECT_FALSE(frau.isChecked());
  EXPECT_FALSE(herr.isChecked());
  EXPECT_EQ(klicks.size(), 2);
  EXPECT_TRUE(herr.autoExclusive());
}

TEST_F(EventsTest, ComboClickAndChange) {
  QStringList ereignisse;
  platform::onComboClick(combo, [&] { ereignisse << "click"; });
  platform::onComboChange(combo, [&] { ereignisse << "change"; });

  platform::setComboIndex(combo, 1);
  EXPECT_EQ(combo->currentText(), "zwei");
  platform::setComboText(combo, "zwei");  // the same text raises Change too
  EXPECT_EQ(ereignisse, QStringList({"click", "change"}));

  ereignisse.clear();
  combo->setFocus();
  GuiHarness_warte();
  combo->lineEdit()->selectAll();
  // Typing over the selected text raises Change only and does not add the text as a fourth entry.
  taste(Qt::Key_X, "x");
  EXPECT_EQ(combo->currentText(), "x");
  EXPECT_EQ(ereignisse, QStringList({"change"}));
  EXPECT_EQ(combo->count(), 3);

  // Enter does not add the typed text to the list; picking an entry is a Click, not a Change.
  ereignisse.clear();
  taste(Qt::Key_Return);
  EXPECT_EQ(combo->count(), 3);
  combo->showPopup();
  ASSERT_TRUE(warteBis([this] { return combo->view()->isVisible(); }));
  QListView* liste = qobject_cast<QListView*>(combo->view());
  ASSERT_NE(liste, nullptr);
  liste->setCurrentIndex(combo->model()->index(2, 0));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(liste, &enter);
  warteBis([this] { return !combo->view()->isVisible(); });
  EXPECT_EQ(combo->currentText(), "drei");
  EXPECT_EQ(ereignisse, QStringList({"click"}));
  EXPECT_EQ(combo->completer(), nullptr);
}

// A wheel step of -120 leaves an unfocused combo at index 0; the same step on the focused combo
// moves it to 1.
TEST_F(EventsTest, WheelChangesOnlyAFocusedCombo) {
  combo->setCurrentIndex(0);
  auto rad = [&] {
    QWheelEvent w(QPointF(5, 5), combo->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(combo, &w);
  };
  rad();
  EXPECT_EQ(combo->currentIndex(), 0);
  combo->setFocus();
  GuiHarness_warte();
  rad();
  EXPECT_EQ(combo->currentIndex(), 1);
}

TEST_F(EventsTest, KeyPressCanDiscardACharacter) {
  // The handler gets each character by reference, and setting it to 0 discards it. Values up to 13
  // pass, among them Backspace (8). So "a" is dropped, 7 is typed and then erased, and only 4
  // remains.
  platform::onKeyPress(combo, [](int& zeichen) {
    if (zeichen > 13 && !QChar(zeichen).isDigit()) zeichen = 0;
  });
  combo->setFocus();
  GuiHarness_warte();
  combo->lineEdit()->clear();
  taste(Qt::Key_A, "a");
  taste(Qt::Key_7, "7");
  taste(Qt::Key_Backspace, QString(QChar(8)));
  taste(Qt::Key_4, "4");
  EXPECT_EQ(combo->currentText(), "4");
}

TEST_F(EventsTest, TabChangeOnRealChangeOnly) {
  QTabWidget tabs(flaeche);
  for (const char* t : {"eins", "zwei", "drei"}) tabs.addTab(new QWidget, t);
  std::vector<std::pair<int, int>> wechsel;
  // The handler receives the previous index while currentIndex already returns the new one.
  platform::onTabChange(&tabs, [&](int vorher) { wechsel.push_back({vorher, tabs.currentIndex()}); });
  tabs.setCurrentIndex(0);
  EXPECT_TRUE(wechsel.empty());
  tabs.setCurrentIndex(2);
  ASSERT_EQ(wechsel.size(), 1u);  // raised before setCurrentIndex returns
  EXPECT_EQ(wechsel[0], std::make_pair(0, 2));
  tabs.setCurrentIndex(2);
  EXPECT_EQ(wechsel.size(), 1u);
}

// platform::visible reflects only the control's own hidden flag, unlike QWidget::isVisible, which
// also turns false when the window is hidden.
TEST_F(EventsTest, VisibleIsTheControlsOwnFlag) {
  QLineEdit* verborgen = new QLineEdit(flaeche);
  EXPECT_TRUE(platform::visible(a));
  verborgen->hide();
  EXPECT_FALSE(platform::visible(verborgen));
  fenster.hide();
  EXPECT_TRUE(platform::visible(a));  // the parent's state does not count
  EXPECT_FALSE(a->isVisible());
}

}  // namespace
