/*
 * Forwards runModal to the installed DialogRunner, or to one calling QDialog::exec() when none is
 * installed.
 */
#include "platform/dialog_runner.h"

namespace platform {
namespace {
class ExecRunner : public DialogRunner {
 public:
  int runModal(QDialog& dialog) override { return dialog.exec(); }
};
ExecRunner execRunner;
DialogRunner* current = &execRunner;
}  // namespace

void setDialogRunner(DialogRunner* runner) { current = runner ? runner : &execRunner; }
int runModal(QDialog& dialog) { return current->runModal(dialog); }

}  // namespace platform
