#pragma once
#include <QString>

// Message boxes: a text, a set of buttons and an icon; the answer is the button chosen.
// Every box goes through one service so tests can answer them from a script.
namespace platform {

enum class MsgButtons { OK, OKCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgResult { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct MsgRequest {
  QString text;   // as the program words it, CR LF line ends included
  MsgButtons buttons = MsgButtons::OK;
  MsgIcon icon = MsgIcon::None;
  QString title;
  int defaultButton = 1;  // 1-based, in the order of the buttons
};

class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  virtual MsgResult show(const MsgRequest& request) = 0;
};

void setMessageBoxService(MessageBoxService* service);  // nullptr: the Qt implementation

// While one lives, boxes with OK alone (they only inform) are held back and shown in order
// when the outermost one ends, so that what must come first, a hand-over's acknowledgement,
// does not wait for the user's click. Boxes that ask are shown at once.
class InfoBoxesHeldBack {
 public:
  InfoBoxesHeldBack();
  ~InfoBoxesHeldBack();
  InfoBoxesHeldBack(const InfoBoxesHeldBack&) = delete;
  InfoBoxesHeldBack& operator=(const InfoBoxesHeldBack&) = delete;
};
MsgResult msgBox(const QString& text, MsgButtons buttons = MsgButtons::OK,
                 MsgIcon icon = MsgIcon::None, const QString& title = QString(),
                 int defaultButton = 1);

}  // namespace platform
