#include "platform/messagebox.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTextEdit>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/app.h"

namespace platform {
namespace {

// Room kept for what the window system draws around a box: its frame and title bar.
constexpr int kRahmenBreite = 16;
constexpr int kRahmenHoehe = 48;

// Measures a box before it is shown, at the size QMessageBox will give it on this screen: a
// text wider than half the screen (500 pixels at most) is wrapped at that width, a piece it
// cannot break widens the box up to a hard limit, and the box is as tall as its layout asks
// for that width.
class Vermessung {
 public:
  Vermessung(QMessageBox& box, const QRect& frei)
      : box_(box),
        label_(box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))),
        weich_(std::min(frei.width() / 2, 500)),
        hart_(frei.width() <= 1024 ? frei.width() : std::min(frei.width() - 480, 1000)),
        hoehe_max_(frei.height() - kRahmenHoehe) {
    if (!gueltig()) return;
    box_.ensurePolished();
    const int breit = std::min(hart_, frei.width() - kRahmenBreite);
    setzeText(QStringLiteral("x"), true);
    spalte_max_ = spalte(breit);
  }

  bool gueltig() const { return label_ && box_.layout(); }
  QFontMetrics fm() const { return QFontMetrics(label_->font()); }
  // The widest the text column can be without the box leaving the screen.
  int spalteMax() const { return spalte_max_; }

  // The box's width for text, as QMessageBox works it out when it is shown.
  int breite(const QString& text) {
    setzeText(text, false);
    int b = mindestbreite();
    if (b > weich_) {
      setzeText(text, true);
      b = std::min(std::max(weich_, mindestbreite()), hart_);
    }
    const QFontMetrics titel(QApplication::font("QMdiSubWindowTitleBar"));
    return std::max(b, std::min(titel.horizontalAdvance(box_.windowTitle()) + 50, hart_));
  }

  // The width the text column has in a box of this width.
  int spalte(int boxbreite) {
    box_.resize(boxbreite, 4000);
    box_.layout()->invalidate();
    box_.layout()->activate();
    return label_->contentsRect().width();
  }

  // How far the box with text reaches past the screen, in pixels, with the details open when
  // it has them.
  int ueberstand(const QString& text, QWidget* details) {
    const int b = breite(text);
    setzeText(text, true);
    if (details) details->show();
    box_.layout()->invalidate();
    const int h = box_.layout()->totalHeightForWidth(b);
    if (details) details->hide();
    return h - hoehe_max_;
  }

 private:
  void setzeText(const QString& text, bool umbrechen) {
    label_->setText(text);
    label_->setWordWrap(umbrechen);
    box_.layout()->invalidate();
  }
  int mindestbreite() {
    box_.layout()->activate();
    return box_.layout()->totalMinimumSize().width();
  }

  QMessageBox& box_;
  QLabel* label_;
  int weich_, hart_, hoehe_max_;
  int spalte_max_ = 0;
};

// Rows text takes when wrapped to breite.
int reihen(const QFontMetrics& fm, int breite, const QString& text) {
  const int h = fm.boundingRect(QRect(0, 0, breite, 1 << 28), Qt::TextWordWrap | Qt::TextExpandTabs,
                                text)
                    .height();
  return std::max(1, qRound(double(h) / fm.lineSpacing()));
}

// The beginning and the end of text with "…" between them, as much of both as takes at most
// `hoechstens` rows at breite.
QString mitte_gekuerzt(const QFontMetrics& fm, int breite, const QString& text, int hoechstens) {
  auto versuch = [&](qsizetype n) {
    qsizetype vorn = n - n / 2, hinten = n / 2;
    // Never half a character.
    if (vorn > 0 && text.at(vorn - 1).isHighSurrogate()) --vorn;
    if (hinten > 0 && text.at(text.size() - hinten).isLowSurrogate()) --hinten;
    return text.left(vorn) + QStringLiteral("…") + text.right(hinten);
  };
  qsizetype gut = 0, schlecht = text.size();
  while (schlecht - gut > 1) {
    const qsizetype n = (gut + schlecht) / 2;
    (reihen(fm, breite, versuch(n)) <= hoechstens ? gut : schlecht) = n;
  }
  return versuch(gut);
}

// The text as the box can show it on this screen with its buttons in reach, or a null string
// when it fits as it is. A piece of a line too wide for the widest box (a long name, a path
// without a break) is shortened in its middle; when the box is still too tall, the longest
// lines are shortened in their middle, the short ones stay whole; only when even one row per
// line is too much do lines in the middle give way to "…".
QString passend(const QString& text, QMessageBox& box, const QRect& frei) {
  Vermessung v(box, frei);
  if (!v.gueltig()) return QString();
  const QFontMetrics fm = v.fm();
  const int spalte_max = v.spalteMax();

  static const QRegularExpression wort(QStringLiteral("\\S+"));
  QString kurz;
  qsizetype bis = 0;
  for (auto it = wort.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    kurz += text.mid(bis, m.capturedStart() - bis);
    const QString w = m.captured();
    const bool zu_breit = fm.boundingRect(QRect(0, 0, spalte_max, 1 << 28), Qt::TextWordWrap, w)
                              .width() > spalte_max;
    kurz += zu_breit ? fm.elidedText(w, Qt::ElideMiddle, spalte_max) : w;
    bis = m.capturedEnd();
  }
  kurz += text.mid(bis);
  if (kurz == text && v.ueberstand(text, nullptr) <= 0) return QString();

  // From here on the whole text is in the details, which open below.
  box.setDetailedText(text);
  QWidget* details = nullptr;
  if (auto* feld = box.findChild<QTextEdit*>()) details = feld->parentWidget();
  const int ueber = v.ueberstand(kurz, details);
  if (ueber <= 0) return kurz;

  const QStringList zeilen = kurz.split(QLatin1Char('\n'));
  const int spalte = v.spalte(v.breite(kurz));
  std::vector<int> je_zeile;  // rows each line takes
  int summe = 0;
  for (const QString& z : zeilen) summe += je_zeile.emplace_back(reihen(fm, spalte, z));

  // The lines at these places within the budget of rows: the most rows every line may keep,
  // rows left over to the long lines one each, the first and the last line first, so that it
  // is lines in the middle that are shortened. ganz tells whether every line that takes a few
  // rows only (a question, a sentence) stays whole.
  constexpr int kWenigeReihen = 3;
  auto verteilt = [&](const std::vector<qsizetype>& stellen, int budget, bool& ganz) {
    auto bei = [&](int kappe) {
      int n = 0;
      for (qsizetype i : stellen) n += std::min(je_zeile[i], kappe);
      return n;
    };
    int laengste = 1;
    for (qsizetype i : stellen) laengste = std::max(laengste, je_zeile[i]);
    int kappe = 1;
    while (kappe < laengste && bei(kappe + 1) <= budget) ++kappe;
    std::vector<int> darf(stellen.size(), kappe);
    int uebrig = budget - bei(kappe);
    for (size_t k = 0; k < stellen.size() && uebrig > 0; ++k) {
      const size_t j = k % 2 == 0 ? k / 2 : stellen.size() - 1 - k / 2;
      if (je_zeile[stellen[j]] > kappe) ++darf[j], --uebrig;
    }
    ganz = true;
    QStringList ergebnis;
    for (size_t j = 0; j < stellen.size(); ++j) {
      const qsizetype i = stellen[j];
      if (je_zeile[i] <= darf[j]) {
        ergebnis << zeilen[i];
        continue;
      }
      ergebnis << mitte_gekuerzt(fm, spalte, zeilen[i], darf[j]);
      if (je_zeile[i] <= kWenigeReihen) ganz = false;
    }
    return ergebnis;
  };
  // The first oben and the last unten lines with "…" between them, within the budget.
  auto ohne_mitte = [&](qsizetype oben, qsizetype unten, int budget, bool& ganz) {
    std::vector<qsizetype> stellen;
    for (qsizetype i = 0; i < oben; ++i) stellen.push_back(i);
    for (qsizetype i = zeilen.size() - unten; i < zeilen.size(); ++i) stellen.push_back(i);
    QStringList z = verteilt(stellen, budget - 1, ganz);
    z.insert(oben, QStringLiteral("…"));
    return z;
  };

  std::vector<qsizetype> alle(zeilen.size());
  for (qsizetype i = 0; i < zeilen.size(); ++i) alle[i] = i;
  for (int budget = summe - (ueber + fm.lineSpacing() - 1) / fm.lineSpacing(); budget > 0;
       --budget) {
    bool ganz = true;
    QStringList versuch;
    if (zeilen.size() <= budget) {
      versuch = verteilt(alle, budget, ganz);
    } else {
      // Even one row a line is too many: lines in the middle give way to "…", as few as
      // leave the short lines that are kept whole, else as many as leave each one row.
      for (qsizetype behalten = budget - 1; behalten > 0; --behalten) {
        const qsizetype oben = (behalten + 1) / 2;
        const QStringList z = ohne_mitte(oben, behalten - oben, budget, ganz);
        if (ganz || versuch.isEmpty()) versuch = z;
        if (ganz) break;
      }
      if (versuch.isEmpty()) versuch = {QStringLiteral("…")};
    }
    const QString ergebnis = versuch.join(QLatin1Char('\n'));
    if (v.ueberstand(ergebnis, details) <= 0) return ergebnis;
  }
  return QStringLiteral("…");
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
        order = {{"&Ja", MsgResult::Yes},
                 {"&Nein", MsgResult::No},
                 {"Abbrechen", MsgResult::Cancel}};
        break;
      case MsgButtons::YesNo: order = {{"&Ja", MsgResult::Yes}, {"&Nein", MsgResult::No}}; break;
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
    QString text = r.text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace('\r', '\n');
    // A box taller or wider than the screen would hide its buttons or its words: it shows a
    // shortened text then, and the whole text, selectable, in its details.
    QScreen* bildschirm = QGuiApplication::screenAt(QCursor::pos());
    if (!bildschirm) bildschirm = QGuiApplication::primaryScreen();
    const QString kurz =
        bildschirm ? passend(text, box, bildschirm->availableGeometry()) : QString();
    box.setText(kurz.isNull() ? text : kurz);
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
