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
// Tests: install a runner of their own; a scripted one calls the next script step on each show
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

}  // namespace platform
