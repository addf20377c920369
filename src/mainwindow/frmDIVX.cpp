/*
 * Builds the start-up notice that offers the video codec installer, keeps its single instance, and
 * decides through check() whether the notice is needed at all. instanz() creates the dialog on
 * first use and keeps it in a file-local pointer. entladen() clears that pointer, ends the modal
 * run with Rejected and defers deletion, so the next instanz() builds a fresh dialog. Both
 * buttons, Escape and the close box end in entladen(); the install button first starts the
 * installer from the program folder. Ticking the check box writes the marker file that makes
 * check() true on later starts.
 */
#include "mainwindow/frmDIVX.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/app.h"
#include "platform/fileops.h"
#include "platform/process.h"
#include "platform/video.h"
#include "platform/windows_folder.h"
#include "support/ShowErrMsg.h"
#include "support/helpers.h"

namespace {
// The loaded notice, or null: instanz() sets it, entladen() clears it, and geladen() reads it.
frmDIVX* instanz_ = nullptr;

// Prefix of every error label here; the handler's name is appended to it.
const QString kLabel = QStringLiteral("Error in frmDIVX: Sub ");

// A push button whose caption wraps at the button's width; text() keeps the caption
// exactly as given, CR LF included.
class UmbruchButton : public QPushButton {
 public:
  UmbruchButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    // A fixed vertical policy makes the layout take the height from heightForWidth instead of
    // stretching the button.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  bool hasHeightForWidth() const override { return true; }
  // Measures the wrapped caption within the width less kRand on each side. For example, width 480
  // wraps at 464 pixels and adds 16 to the text height; the height of 10000 only keeps the caption
  // from being cut.
  int heightForWidth(int w) const override {
    QRect r = fontMetrics().boundingRect(QRect(0, 0, w - 2 * kRand, 10000), flags(), zeile());
    return r.height() + 2 * kRand;
  }
  QSize sizeHint() const override { return QSize(480, heightForWidth(480)); }
  QSize minimumSizeHint() const override { return QSize(200, heightForWidth(200)); }

 protected:
  // The style draws the button frame with an empty text, so it cannot also paint a one-line
  // caption. The caption is then drawn with the same flags and margin that heightForWidth
  // measured, so it fits the height the layout gave.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    opt.text.clear();
    style()->drawControl(QStyle::CE_PushButton, &opt, &p, this);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                             QPalette::ButtonText));
    p.drawText(rect().adjusted(kRand, kRand, -kRand, -kRand), flags(), zeile());
  }

 private:
  static constexpr int kRand = 8;
  static int flags() { return Qt::AlignCenter | Qt::TextWordWrap; }
  QString zeile() const {
    // CR LF becomes a single LF, so the caption breaks once at that point; text() still returns
    // the caption with CR LF.
    QString t = text();
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return t;
  }
};

// The file name appended to the program folder as pathcomplete returns it.
QString programmdatei(const char* name) {
  QString ordner = platform::programFolder();
  return pathcomplete(ordner) + QLatin1String(name);
}
}  // namespace

// No parent: the notice has no owner window.
frmDIVX::frmDIVX() : QDialog(nullptr) {
  setObjectName(QStringLiteral("frmDIVX"));
  setWindowTitle(QStringLiteral("DIVX installiert?"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  auto* symbol = new QLabel(this);
  // The style's message-box icon size makes the symbol match a standard information box.
  int s = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  symbol->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(s, s));
  symbol->setAlignment(Qt::AlignTop);

  lbldivxwarntext = new QLabel(
      QStringLiteral("Es scheint so, als ob auf Ihrem Computer kein DivX installiert ist. Das "
                     "Programm benötigt dieses Codec zum Abspielen der Videosequenzen."),
      this);
  lbldivxwarntext->setObjectName(QStringLiteral("lbldivxwarntext"));
  lbldivxwarntext->setWordWrap(true);

  cmdfertig = new UmbruchButton(
      QStringLiteral("OK, ich möchte jetzt das DIVX-Codec installieren, um die\r\n"
                     "Videos sehen zu können."),
      this);
  cmdfertig->setObjectName(QStringLiteral("cmdfertig"));
  cmdnein = new UmbruchButton(
      QStringLiteral("Nein, ich bin mir sicher, dass das DIVX-Codex in der Version 5 oder höher "
                     "schon installiert ist. Sonst kann ich eben keine Videos sehen."),
      this);
  cmdnein->setObjectName(QStringLiteral("cmdnein"));
  chkdiesenhinweise =
      new QCheckBox(QStringLiteral("Diesen Hinweis nicht noch einmal anzeigen !"), this);
  chkdiesenhinweise->setObjectName(QStringLiteral("chkdiesenhinweise"));
  // Neither button may run on Enter by accident: the first starts an installer.
  cmdfertig->setAutoDefault(false);
  cmdnein->setAutoDefault(false);

  auto* oben = new QHBoxLayout;
  oben->addWidget(symbol);
  oben->addWidget(lbldivxwarntext, 1);
  oben->setSpacing(14);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(18, 18, 18, 14);
  layout->setSpacing(10);
  layout->addLayout(oben);
  layout->addSpacing(6);
  layout->addWidget(cmdfertig);
  layout->addWidget(cmdnein);
  layout->addSpacing(4);
  layout->addWidget(chkdiesenhinweise);
  // With a fixed width, the wrapping buttons' heightForWidth decides the dialog's height.
  setFixedWidth(540);

  connect(cmdfertig, &QPushButton::clicked, this, [this] { cmdfertig_Click(); });
  connect(cmdnein, &QPushButton::clicked, this, [this] { cmdnein_Click(); });
  // toggled also fires on unticking; the handler acts only when the box is ticked.
  connect(chkdiesenhinweise, &QCheckBox::toggled, this, [this] { chkdiesenhinweise_Click(); });
}

frmDIVX& frmDIVX::instanz() {
  if (!instanz_) instanz_ = new frmDIVX;
  return *instanz_;
}

frmDIVX* frmDIVX::geladen() { return instanz_; }

void frmDIVX::entladen() {
  frmDIVX* f = instanz_;
  // A second call, or a call after unloading, does nothing.
  if (!f) return;
  // Cleared before done(), so a re-entrant call returns at once and geladen() already reports
  // null.
  instanz_ = nullptr;
  f->QDialog::done(QDialog::Rejected);
  // Called from its own buttons while its modal run is on the stack.
  f->deleteLater();
}

// Routed to entladen(), so the instance is freed and not just hidden.
void frmDIVX::reject() { entladen(); }

QString frmDIVX::SystemDir() { return platform::windowsFolder() + QStringLiteral("/system32"); }

bool frmDIVX::check() {
  QString system = SystemDir();
  pathcomplete(system);
  QString programm = platform::programFolder();
  pathcomplete(programm);
  // Every test runs, in this order, as the notice has always done.
  bool vorhanden = platform::canDecodeTutorialVideos();
  vorhanden |= dateivorhanden(system + QStringLiteral("divx.dll"));
  vorhanden |= dateivorhanden(system + QStringLiteral("divxdec.ax"));
  vorhanden |= dateivorhanden(programm + QStringLiteral("nowarning.txt"));
  return vorhanden;
}

void frmDIVX::chkdiesenhinweise_Click() {
  // Unticking does nothing, so a marker written by an earlier tick stays in place.
  if (!chkdiesenhinweise->isChecked()) return;
  schritt(kLabel + QStringLiteral("chkdiesenhinweise_Click"), [] {
    const QString pfad = programmdatei("nowarning.txt");
    // Replaces any existing file. check() only tests that the file exists, not what it contains.
    platform::writeFileReplacing(pfad, QByteArrayLiteral("\"NO\"\r\n"));
  });
}

void frmDIVX::cmdfertig_Click() {
  const QString label = kLabel + QStringLiteral("cmdfertig_Click");
  try {
    platform::startProgram(programmdatei("divxcodecsetup.exe"),
                           platform::WindowStyle::MinimizedWithFocus);
  } catch (const platform::RuntimeError& e) {
    // Shown as information: such a dialog cannot end the program and is not logged.
    melde_fehler(platform::RuntimeError(53, e.text(), e.source(), e.lastSystemError()), label);
  }
  // The notice is unloaded even when the installer could not be started.
  schritt(label, [] { entladen(); });
}

void frmDIVX::cmdnein_Click() {
  schritt(kLabel + QStringLiteral("cmdnein_Click"), [] { entladen(); });
}
