#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

// Shows modal dialogs. Every modal dialog of the program goes through runModal() so tests
// can drive it without an event loop of their own.
//
// Production: QDialog::exec(); it runs its own event loop, so it also works before the
// application's loop has started. A dialog ends its modal run by hiding itself (hide(),
// accept(), reject() or done()).
//
// Tests: install a ScriptedDialogRunner; each modal show then calls the next script step
// with the dialog, which the step inspects and ends by clicking one of its buttons.
namespace platform {

class DialogRunner {
 public:
  virtual ~DialogRunner() = default;
  // Shows the dialog modally and returns when it is hidden; QDialog::exec()'s result.
  virtual int runModal(QDialog& dialog) = 0;
};

void setDialogRunner(DialogRunner* runner);  // nullptr: QDialog::exec()
int runModal(QDialog& dialog);

// Runs each modal dialog through the next script step instead of an event loop. The dialog
// is shown (not modal) while the step runs. A dialog the script does not expect, or one that
// is still visible after its step, is hidden and counted in unexpected / leftOpen.
class ScriptedDialogRunner : public DialogRunner {
 public:
  using Step = std::function<void(QDialog&)>;

  ScriptedDialogRunner() { setDialogRunner(this); }
  ~ScriptedDialogRunner() override { setDialogRunner(nullptr); }

  ScriptedDialogRunner& then(Step step) {
    steps.push_back(std::move(step));
    return *this;
  }

  int runModal(QDialog& dialog) override {
    titles.push_back(dialog.windowTitle());
    dialog.show();
    if (steps.empty()) {
      ++unexpected;
    } else {
      Step step = std::move(steps.front());
      steps.pop_front();
      step(dialog);
    }
    if (dialog.isVisible()) {
      ++leftOpen;
      dialog.hide();  // not reject(): a dialog may refuse to be closed
    }
    return dialog.result();
  }

  std::deque<Step> steps;
  QStringList titles;  // window title of every dialog run, in order
  int unexpected = 0;
  int leftOpen = 0;
};

}  // namespace platform
