/*
 * Turns Qt focus changes, signals and filtered low-level events into the form events the windows
 * handle. FocusTracker listens to application-wide focus changes and maps the focus widget to its
 * registered control before it runs the LostFocus and GotFocus handlers. Per-control handlers live
 * in one ControlEvents object, parented to the control and found again by its object name, so each
 * registration fills or replaces a slot on that object. Its event filter raises the wheel, key and
 * mouse events. The set helpers change a combo's value and then call the stored Click or Change
 * handler directly.
 */
#include "platform/events.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTabWidget>
#include <memory>

namespace platform {

// ---------------------------------------------------------------------------------------
// Focus

FocusTracker::FocusTracker(QWidget* window) : QObject(window), window_(window) {
  // The tracker is a child of the window and the connection's context, so the connection ends with
  // the tracker.
  connect(qApp, &QApplication::focusChanged, this, &FocusTracker::focusChanged);
}

void FocusTracker::onLostFocus(QWidget* control, Handler handler) {
  // One handler per control; registering again replaces it.
  lost_.insert(control, std::move(handler));
}

void FocusTracker::onGotFocus(QWidget* control, Handler handler) {
  got_.insert(control, std::move(handler));
}

QWidget* FocusTracker::controlOf(QWidget* w) const {
  // Walks up from the focus widget to the first registered ancestor below the window. An
  // unregistered widget counts as itself. Example: a combo's line edit takes the focus and the
  // combo is registered, so the combo is the control.
  for (QWidget* p = w; p && p != window_; p = p->parentWidget())
    if (lost_.contains(p) || got_.contains(p)) return p;
  return w;
}

void FocusTracker::focusChanged(QWidget*, QWidget* now) {
  // Popups, menus, dialogs and message boxes are other windows: the focus there is no
  // change of the main window's controls, and coming back from them is none either.
  if (!now || !window_ || now->window() != window_) return;
  // The menu bar takes the focus while it is driven by keys; it is no control.
  if (qobject_cast<QMenuBar*>(now)) return;
  QWidget* control = controlOf(now);
  QWidget* previous = current_;
  // Focus moving inside one control, such as from a combo to its edit field, raises nothing.
  if (control == previous) return;
  // A focusChanged nested inside the LostFocus handler therefore treats control as the one losing
  // the focus.
  current_ = control;
  if (previous) {
    auto it = lost_.constFind(previous);
    if (it != lost_.constEnd()) {
      Handler h = *it;  // the handler may change the tables
      h();
    }
  }
  // A LostFocus handler that moved the focus elsewhere has raised the events of that move.
  if (current_ != control) return;
  auto it = got_.constFind(control);
  if (it != got_.constEnd()) {
    Handler h = *it;
    h();
  }
}

// ---------------------------------------------------------------------------------------
// Per-control events that Qt has no signal for, and the handlers the set-helpers raise.

namespace {

class ControlEvents : public QObject {
 public:
  explicit ControlEvents(QWidget* control) : QObject(control), control_(control) {
    setObjectName(QStringLiteral("platform_events"));
  }

  // Searches direct children only, by the fixed object name, and creates the object on first use.
  // Being parented to the control, it is destroyed with it.
  static ControlEvents* of(QWidget* control) {
    auto* e = control->findChild<ControlEvents*>(QStringLiteral("platform_events"),
                                                 Qt::FindDirectChildrenOnly);
    return e ? e : new ControlEvents(control);
  }

  // Filters the control and, for a combo, its edit field (which may hold the focus).
  void watch() {
    // The filters are installed once, however many handlers are registered.
    if (watching_) return;
    watching_ = true;
    control_->installEventFilter(this);
    if (auto* combo = qobject_cast<QComboBox*>(control_); combo && combo->lineEdit())
      combo->lineEdit()->installEventFilter(this);
  }

  Handler click, change, mouseClick, mouseMove;
  std::function<void(int, Qt::KeyboardModifiers)> keyDown;
  std::function<void(int&)> keyPress;
  bool noWheelUnfocused = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Wheel:
        // Returning true keeps the wheel away from an unfocused control, so it cannot change a
        // combo's entry.
        if (noWheelUnfocused && !control_->hasFocus()) {
          event->ignore();
          return true;
        }
        break;
      case QEvent::KeyPress:
        return key(static_cast<QKeyEvent*>(event));
      case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(event);
        // Only a left press on the control itself arms a click, not a press on the combo's edit
        // field.
        if (watched == control_ && m->button() == Qt::LeftButton) pressed_ = true;
        break;
      }
      case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(event);
        // The release must also be inside the control's rectangle, so pressing, dragging out and
        // releasing raises no click.
        bool inside = control_->rect().contains(m->position().toPoint());
        if (watched == control_ && m->button() == Qt::LeftButton && pressed_ && inside &&
            mouseClick) {
          pressed_ = false;
          // The handler is copied before the call because it may register a new one while it runs.
          // Returning false lets the control still see the release.
          Handler h = mouseClick;
          h();
          return false;
        }
        pressed_ = false;
        break;
      }
      case QEvent::MouseMove:
        if (watched == control_ && mouseMove) {
          Handler h = mouseMove;
          h();
        }
        break;
      default:
        break;
    }
    return false;
  }

 private:
  // KeyDown sees every key. KeyPress sees only keys that produce text, given the first UTF-16 unit
  // of that text. Example: Shift+A gives KeyDown with Qt::Key_A and KeyPress with 65.
  bool key(QKeyEvent* k) {
    // A key the edit field leaves alone travels on to the combo: raise its events once.
    if (k == lastKey_ && k->timestamp() == lastKeyTime_) return false;
    lastKey_ = k;
    lastKeyTime_ = k->timestamp();
    if (keyDown) {
      auto h = keyDown;
      h(k->key(), k->modifiers());
    }
    if (keyPress && !k->text().isEmpty()) {
      int ascii = k->text().at(0).unicode();
      auto h = keyPress;
      h(ascii);
      // Only 0 has an effect; any other value lets the original key through.
      if (ascii == 0) return true;  // discarded
    }
    return false;
  }

  QWidget* control_;
  // Only compared against the next event, never dereferenced.
  const QKeyEvent* lastKey_ = nullptr;
  quint64 lastKeyTime_ = 0;
  bool watching_ = false;
  bool pressed_ = false;
};

}  // namespace

void onCheckClick(QAbstractButton* check, Handler handler) {
  QObject::connect(check, &QAbstractButton::toggled, check, [h = std::move(handler)](bool) {
    h();
  });
}

void onOptionClick(QRadioButton* option, Handler handler) {
  QObject::connect(option, &QAbstractButton::toggled, option,
                   [h = std::move(handler)](bool on) {
                     // Being unchosen also toggles the button; only the turn to checked raises
                     // Click.
                     if (on) h();
                   });
}

void clearOptions(std::initializer_list<QRadioButton*> group) {
  // An auto-exclusive button refuses to be unchecked while it is the chosen one.
  for (QRadioButton* b : group) {
    bool exclusive = b->autoExclusive();
    b->setAutoExclusive(false);
    b->setChecked(false);
    b->setAutoExclusive(exclusive);
  }
}

void onButtonClick(QAbstractButton* button, Handler handler) {
  QObject::connect(button, &QAbstractButton::clicked, button,
                   [h = std::move(handler)](bool) { h(); });
}

void onComboClick(QComboBox* combo, Handler handler) {
  // Also stored so that setComboIndex can raise it; activated comes only from user picks, not from
  // setCurrentIndex.
  ControlEvents::of(combo)->click = handler;
  QObject::connect(combo, &QComboBox::activated, combo, [h = std::move(handler)](int) { h(); });
}

void setComboIndex(QComboBox* combo, int index) {
  combo->setCurrentIndex(index);
  // Raised even when the index does not change.
  if (Handler h = ControlEvents::of(combo)->click) h();
}

void onComboChange(QComboBox* combo, Handler handler) {
  ControlEvents::of(combo)->change = handler;
  // A non-editable combo has no edit field, so its Change is raised only by setComboText.
  if (combo->lineEdit())
    QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo,
                     [h = std::move(handler)](const QString&) { h(); });
}

void setComboText(QComboBox* combo, const QString& text) {
  if (combo->lineEdit())
    combo->lineEdit()->setText(text);
  else
    combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly));
  if (Handler h = ControlEvents::of(combo)->change) h();
}

void prepareCombo(QComboBox* combo) {
  if (combo->isEditable()) {
    combo->setCompleter(nullptr);
    combo->setInsertPolicy(QComboBox::NoInsert);
  }
  // With StrongFocus a wheel turn does not give the combo the focus, so the filter keeps
  // swallowing wheels over an unfocused combo.
  combo->setFocusPolicy(Qt::StrongFocus);
  auto* e = ControlEvents::of(combo);
  e->noWheelUnfocused = true;
  e->watch();
}

void onKeyDown(QWidget* control, std::function<void(int, Qt::KeyboardModifiers)> h) {
  auto* e = ControlEvents::of(control);
  e->keyDown = std::move(h);
  e->watch();
}

void onKeyPress(QWidget* control, std::function<void(int&)> handler) {
  auto* e = ControlEvents::of(control);
  e->keyPress = std::move(handler);
  e->watch();
}

void onMouseClick(QWidget* control, Handler handler) {
  auto* e = ControlEvents::of(control);
  e->mouseClick = std::move(handler);
  e->watch();
}

void onMouseMove(QWidget* control, Handler handler) {
  // Without mouse tracking, move events arrive only while a button is held.
  control->setMouseTracking(true);
  auto* e = ControlEvents::of(control);
  e->mouseMove = std::move(handler);
  e->watch();
}

void onTabChange(QTabWidget* tabs, std::function<void(int)> handler) {
  // currentChanged reports only the new index, so the previous one is kept in a shared int. Going
  // from tab 0 to tab 2 calls the handler with 0 and stores 2.
  auto previous = std::make_shared<int>(tabs->currentIndex());
  QObject::connect(tabs, &QTabWidget::currentChanged, tabs,
                   [previous, h = std::move(handler)](int now) {
                     int was = *previous;
                     *previous = now;
                     h(was);
                   });
}

}  // namespace platform
