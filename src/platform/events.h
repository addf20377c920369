#pragma once
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <initializer_list>

class QAbstractButton;
class QComboBox;
class QRadioButton;
class QTabWidget;
class QWidget;

// Form events (Click, Change, GotFocus, LostFocus, KeyDown, ...) on top of Qt signals. Every
// window wires its handlers through these helpers so that user input and code changes raise
// the same events the same way.
namespace platform {

using Handler = std::function<void()>;

// LostFocus / GotFocus for the controls of one top-level window, from
// QApplication::focusChanged. Focus moving into popups, menus, dialogs or message boxes
// is not a change; neither is focus coming back to the control that had it. On a change
// the new control is recorded first, then LostFocus of the previous control runs, then
// GotFocus of the new one, so a box shown by a LostFocus handler changes nothing.
// A focus widget inside a registered control (a combo's line edit) counts as that control.
class FocusTracker : public QObject {
  Q_OBJECT
 public:
  explicit FocusTracker(QWidget* window);

  void onLostFocus(QWidget* control, Handler handler);
  void onGotFocus(QWidget* control, Handler handler);

  // The control that has the focus as far as the events are concerned.
  QWidget* current() const { return current_; }

 private:
  void focusChanged(QWidget* old, QWidget* now);
  QWidget* controlOf(QWidget* w) const;

  QPointer<QWidget> window_;
  QPointer<QWidget> current_;
  QHash<QWidget*, Handler> lost_;
  QHash<QWidget*, Handler> got_;
};

// CheckBox Click: on every change of the value, by the user or by code; not when code sets
// the value it already has.
void onCheckClick(QAbstractButton* check, Handler handler);

// OptionButton Click: when the button becomes the chosen one (by the user or by code).
void onOptionClick(QRadioButton* option, Handler handler);
// Leaves every button of the group unchosen.
void clearOptions(std::initializer_list<QRadioButton*> group);

// CommandButton Click for a user click. Code that "sets Value = True" calls the handler
// itself: click() does nothing on a disabled or hidden button.
void onButtonClick(QAbstractButton* button, Handler handler);

// ComboBox Click: an entry picked from the list (mouse or keys).
void onComboClick(QComboBox* combo, Handler handler);
// Code setting the list index: selects the entry and raises Click.
void setComboIndex(QComboBox* combo, int index);

// ComboBox Change: text typed into the edit field.
void onComboChange(QComboBox* combo, Handler handler);
// Code setting the text: sets it and raises Change, also when the text stays the same.
void setComboText(QComboBox* combo, const QString& text);

// Editable combos: no completer, typed text is never added
// to the list, the wheel does not change an unfocused box. Also used for list-only combos
// (the wheel part).
void prepareCombo(QComboBox* combo);

// KeyDown (Qt key code and modifiers) and KeyPress (the typed character; the handler sets
// it to 0 to discard the key). On a combo they see the keys of its edit field.
void onKeyDown(QWidget* control, std::function<void(int key, Qt::KeyboardModifiers mods)> h);
void onKeyPress(QWidget* control, std::function<void(int& keyAscii)> handler);

// Click and MouseMove on controls without such signals (images, labels, panels).
void onMouseClick(QWidget* control, Handler handler);
void onMouseMove(QWidget* control, Handler handler);

// Tab control change: raised synchronously on a real change, by the user or by code;
// selecting the tab that is already shown raises nothing. Connect after the tabs exist.
void onTabChange(QTabWidget* tabs, std::function<void(int previous)> handler);

// Visible as code reads it: the control's own flag, whatever its parents show.
inline bool visible(const QWidget* w);

}  // namespace platform

#include <QWidget>
inline bool platform::visible(const QWidget* w) { return !w->isHidden(); }
