#include "platform/menu_keys.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>

namespace platform {
namespace {

// Qt counts a greyed entry among those that share a letter but cannot make it the current
// one, so its letter would lead nowhere, press after press.
class AccessKeys : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    auto* menu = qobject_cast<QMenu*>(o);
    const auto* k = static_cast<QKeyEvent*>(e);
    const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
    if (!menu || k->text().size() != 1 ||
        (mods != Qt::NoModifier && mods != Qt::AltModifier && mods != Qt::ShiftModifier))
      return false;
    const QChar taste = k->text().at(0).toUpper();
    QList<QAction*> waehlbar;
    bool ausgegraut = false;
    for (QAction* a : menu->actions()) {
      if (a->isSeparator() || !a->isVisible()) continue;
      const QKeySequence zeichen = QKeySequence::mnemonic(a->text());
      if (zeichen.isEmpty() || zeichen[0].key() != Qt::Key(taste.unicode())) continue;
      if (a->isEnabled())
        waehlbar << a;
      else
        ausgegraut = true;
    }
    if (!ausgegraut) return false;  // Qt's own way
    // The letter is shared with a greyed entry: each press moves on, as with any shared
    // letter, but only through the entries that can be chosen; Return then chooses.
    if (!waehlbar.isEmpty()) {
      const qsizetype jetzt = waehlbar.indexOf(menu->activeAction());
      menu->setActiveAction(waehlbar[(jetzt + 1) % waehlbar.size()]);
    }
    return true;
  }
};

}  // namespace

void accessKeysSkipDisabled(QMenu* menu) { menu->installEventFilter(new AccessKeys(menu)); }

}  // namespace platform
