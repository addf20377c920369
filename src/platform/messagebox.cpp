#include "platform/messagebox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <utility>
#include <vector>

#include "platform/app.h"

namespace platform {
namespace {

class QtMessageBoxService : public MessageBoxService {
 public:
  MsgResult show(const MsgRequest& r) override {
    QMessageBox box;
    box.setWindowTitle(r.title);
    QString text = r.text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace('\r', '\n');
    box.setText(text);
    switch (r.icon) {
      case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
      case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
      case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
      case MsgIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
      case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    }
    std::vector<std::pair<QString, MsgResult>> order;
    switch (r.buttons) {
      case MsgButtons::OK: order = {{"OK", MsgResult::OK}}; break;
      case MsgButtons::OKCancel: order = {{"OK", MsgResult::OK}, {"Abbrechen", MsgResult::Cancel}}; break;
      case MsgButtons::AbortRetryIgnore:
        order = {{"Abbrechen", MsgResult::Abort}, {"Wiederholen", MsgResult::Retry},
                 {"Ignorieren", MsgResult::Ignore}};
        break;
      case MsgButtons::YesNoCancel:
        order = {{"Ja", MsgResult::Yes}, {"Nein", MsgResult::No}, {"Abbrechen", MsgResult::Cancel}};
        break;
      case MsgButtons::YesNo: order = {{"Ja", MsgResult::Yes}, {"Nein", MsgResult::No}}; break;
      case MsgButtons::RetryCancel:
        order = {{"Wiederholen", MsgResult::Retry}, {"Abbrechen", MsgResult::Cancel}};
        break;
    }
    std::vector<QPushButton*> buttons;
    for (const auto& [caption, result] : order) {
      QMessageBox::ButtonRole role = (result == MsgResult::Cancel || result == MsgResult::No)
                                         ? QMessageBox::RejectRole
                                         : QMessageBox::AcceptRole;
      buttons.push_back(box.addButton(caption, role));
    }
    int def = r.defaultButton - 1;
    if (def >= 0 && def < int(buttons.size())) box.setDefaultButton(buttons[def]);
    if (order.size() == 1) box.setEscapeButton(buttons[0]);
    box.exec();
    for (size_t i = 0; i < buttons.size(); ++i)
      if (box.clickedButton() == buttons[i]) return order[i].second;
    // Closed without a button: Cancel where the box has it, else its first button.
    for (const auto& [caption, result] : order)
      if (result == MsgResult::Cancel) return result;
    return order.front().second;
  }
};

QtMessageBoxService qtService;
MessageBoxService* current = &qtService;
int heldBackDepth = 0;
std::vector<MsgRequest> heldBack;
}  // namespace

InfoBoxesHeldBack::InfoBoxesHeldBack() { ++heldBackDepth; }

InfoBoxesHeldBack::~InfoBoxesHeldBack() {
  if (--heldBackDepth > 0) return;
  const std::vector<MsgRequest> boxes = std::exchange(heldBack, {});
  for (const MsgRequest& r : boxes) current->show(r);
}

void setMessageBoxService(MessageBoxService* service) { current = service ? service : &qtService; }

MsgResult msgBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title,
                 int defaultButton) {
  MsgRequest r{text, buttons, icon, title.isNull() ? appTitle() : title, defaultButton};
  if (heldBackDepth > 0 && buttons == MsgButtons::OK) {
    heldBack.push_back(std::move(r));
    return MsgResult::OK;
  }
  return current->show(r);
}

}  // namespace platform
