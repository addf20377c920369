#include "platform/messagebox.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/app.h"

namespace platform {
namespace {

// Room a box needs besides its text: title bar, margins, the row of buttons and the details
// when they are opened.
constexpr int kRandHoehe = 260;

// The height text takes when wrapped to breite, breaking long words anywhere as the box does.
int texthoehe(const QFontMetrics& fm, int breite, const QString& text) {
  return fm.boundingRect(QRect(0, 0, breite, 1 << 30),
                         Qt::TextWordWrap | Qt::TextWrapAnywhere | Qt::TextExpandTabs, text)
      .height();
}

// The text as a box on this screen can show it with its buttons in reach, or a null string
// when it fits as it is. A word wider than a line (a long path, say) is shortened in the
// middle; when the lines are still too many, lines in the middle give way to "…".
QString passend(const QString& text, const QFont& schrift, const QRect& bildschirm) {
  const QFontMetrics fm(schrift);
  // The narrowest the box wraps its text to, so the estimate errs on the tall side.
  const int breite = std::max(200, std::min(bildschirm.width() / 2, 500));
  const int hoehe = std::max(3 * fm.lineSpacing(), bildschirm.height() - kRandHoehe);
  if (texthoehe(fm, breite, text) <= hoehe) return QString();

  static const QRegularExpression wort(QStringLiteral("\\S+"));
  QString kurz;
  qsizetype bis = 0;
  for (auto it = wort.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    kurz += text.mid(bis, m.capturedStart() - bis);
    kurz += fm.horizontalAdvance(m.captured()) > breite
                ? fm.elidedText(m.captured(), Qt::ElideMiddle, breite)
                : m.captured();
    bis = m.capturedEnd();
  }
  kurz += text.mid(bis);
  if (texthoehe(fm, breite, kurz) <= hoehe) return kurz;

  const QStringList zeilen = kurz.split(QLatin1Char('\n'));
  for (qsizetype behalten = std::min<qsizetype>(zeilen.size() - 1, hoehe / fm.lineSpacing());
       behalten >= 0; --behalten) {
    const qsizetype oben = (behalten + 1) / 2, unten = behalten - oben;
    const QString versuch = (zeilen.mid(0, oben) + QStringList{QStringLiteral("…")} +
                             zeilen.mid(zeilen.size() - unten))
                                .join(QLatin1Char('\n'));
    if (texthoehe(fm, breite, versuch) <= hoehe || behalten == 0) return versuch;
  }
  return kurz;
}

// Keeps a box within the screen when it comes up and when it grows (its details opened).
class AufDemBildschirm : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Show && e->type() != QEvent::Resize) return false;
    auto* w = static_cast<QWidget*>(o);
    if (!w->isVisible() || !w->screen()) return false;
    const QRect frei = w->screen()->availableGeometry();
    QRect r = w->frameGeometry();
    if (r.bottom() > frei.bottom()) r.moveBottom(frei.bottom());
    if (r.right() > frei.right()) r.moveRight(frei.right());
    if (r.top() < frei.top()) r.moveTop(frei.top());
    if (r.left() < frei.left()) r.moveLeft(frei.left());
    if (r.topLeft() != w->frameGeometry().topLeft()) w->move(r.topLeft());
    return false;
  }
};

class QtMessageBoxService : public MessageBoxService {
 public:
  MsgResult show(const MsgRequest& r) override {
    QMessageBox box;
    box.setWindowTitle(r.title);
    AufDemBildschirm bleibt;
    box.installEventFilter(&bleibt);
    QString text = r.text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace('\r', '\n');
    // A box taller than the screen would hide its buttons: it shows a shortened text then,
    // and the whole text, selectable, in its details.
    QScreen* bildschirm = QGuiApplication::screenAt(QCursor::pos());
    if (!bildschirm) bildschirm = QGuiApplication::primaryScreen();
    const QString kurz =
        bildschirm ? passend(text, box.font(), bildschirm->availableGeometry()) : QString();
    if (kurz.isNull()) {
      box.setText(text);
    } else {
      box.setText(kurz);
      box.setDetailedText(text);
    }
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
