/*
 * Builds a frameless window that serves as both the start-up splash and the Info box, created
 * lazily as a single instance that `instanz_` holds. The logo band is painted once into a pixmap.
 * Text labels and a hidden OK button sit below it. `zeige_splash` shows the form without OK.
 * `zeige_infobox` shows it with OK, spins `warte_auf_splash` until `splash_fertig` is set by OK or
 * the time-out, then hides OK and unloads. Clicks, keys and the close box all end in `entladen`,
 * which clears `instanz_` before hiding, so the next `instanz()` builds a fresh form.
 */
#include "mainwindow/frmSplash.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>

#include "platform/app.h"
#include "platform/clock.h"
#include "support/ShowErrMsg.h"

// Plain global flag polled by `warte_auf_splash`; `cmdOK_Click` and the time-out set it, and the
// wait clears it as it starts.
bool splash_fertig = false;

namespace {
// Non-null only while a form is loaded; `closeEvent` compares it with `this` so that an older form
// cannot unload a newer one.
frmSplash* instanz_ = nullptr;

// The window is 500 x 330; the logo band takes the top 170 pixels and the first text label starts
// at y 184 below it.
constexpr int kBreite = 500;
constexpr int kHoehe = 330;
constexpr int kLogoHoehe = 170;

// A molar in a 100 x 110 box: crown with two lobes, two roots.
QPainterPath zahn() {
  // Coordinates stay inside the 100 x 110 box; the logo translates it by (38, 30), so the tooth
  // lands at x 38..138, y 30..140, left of the title at x 160.
  QPainterPath p;
  p.moveTo(22, 10);
  p.cubicTo(34, 0, 46, 4, 50, 12);
  p.cubicTo(54, 4, 66, 0, 78, 10);
  p.cubicTo(94, 22, 92, 48, 84, 62);
  p.cubicTo(79, 72, 80, 92, 72, 106);
  p.cubicTo(67, 113, 61, 108, 60, 96);
  p.cubicTo(59, 86, 57, 76, 50, 76);
  p.cubicTo(43, 76, 41, 86, 40, 96);
  p.cubicTo(39, 108, 33, 113, 28, 106);
  p.cubicTo(20, 92, 21, 72, 16, 62);
  p.cubicTo(8, 48, 6, 22, 22, 10);
  p.closeSubpath();
  return p;
}

QPixmap zeichne_logo(qreal dpr) {
  // Allocated in device pixels but tagged with the ratio, so painting below uses logical 500 x 170
  // coordinates; at ratio 2 the pixmap is 1000 x 340.
  QPixmap bild(QSize(kBreite, kLogoHoehe) * dpr);
  bild.setDevicePixelRatio(dpr);
  QPainter m(&bild);
  m.setRenderHint(QPainter::Antialiasing);

  QLinearGradient hintergrund(0, 0, kBreite, kLogoHoehe);
  hintergrund.setColorAt(0.0, QColor(0x1f, 0x6f, 0x80));
  hintergrund.setColorAt(1.0, QColor(0x3f, 0x9c, 0xa8));
  m.fillRect(QRect(0, 0, kBreite, kLogoHoehe), hintergrund);

  // Two soft arcs in the background, like the outline of a jaw.
  m.setPen(QPen(QColor(255, 255, 255, 40), 14));
  m.setBrush(Qt::NoBrush);
  // Both ellipses reach past the band (300 + 300 = 600 > 500 wide, 40 + 260 = 300 > 170 high), so
  // the pixmap edge cuts them to arcs.
  m.drawEllipse(QRectF(300, 40, 300, 260));
  m.setPen(QPen(QColor(255, 255, 255, 25), 8));
  m.drawEllipse(QRectF(340, 80, 220, 190));

  // Save/restore limits the (38, 30) translation to the tooth; the text below is placed in band
  // coordinates again.
  m.save();
  m.translate(38, 30);
  QPainterPath z = zahn();
  m.setPen(Qt::NoPen);
  m.setBrush(QColor(0, 0, 0, 45));
  // The shadow is the same path shifted 3, 4 and drawn first, so the enamel drawn next covers all
  // of it but a sliver down and to the right.
  m.drawPath(z.translated(3, 4));
  QLinearGradient schmelz(0, 0, 0, 110);
  schmelz.setColorAt(0.0, QColor(0xff, 0xff, 0xff));
  schmelz.setColorAt(1.0, QColor(0xe3, 0xf1, 0xf3));
  m.setBrush(schmelz);
  m.setPen(QPen(QColor(0x16, 0x55, 0x63), 2.5));
  m.drawPath(z);
  // A small cross: the medical mark on the crown.
  m.setPen(Qt::NoPen);
  m.setBrush(QColor(0x2a, 0x8f, 0x9d));
  // Both bars centre on (50, 41) in the tooth box: vertical x 45..55, y 26..56; horizontal x
  // 35..65, y 36..46.
  m.drawRoundedRect(QRectF(45, 26, 10, 30), 2, 2);
  m.drawRoundedRect(QRectF(35, 36, 30, 10), 2, 2);
  m.restore();

  QFont name(QStringLiteral("Liberation Sans"));
  name.setPixelSize(54);
  name.setBold(true);
  name.setLetterSpacing(QFont::PercentageSpacing, 104);
  m.setFont(name);
  m.setPen(Qt::white);
  // The title box runs from x 160 to 490 and is 66 high, vertically centred on y 71.
  m.drawText(QRect(160, 38, kBreite - 170, 66), Qt::AlignLeft | Qt::AlignVCenter,
             platform::appTitle());

  QFont zeile(QStringLiteral("Liberation Sans"));
  zeile.setPixelSize(16);
  m.setFont(zeile);
  m.setPen(QColor(0xe0, 0xf2, 0xf4));
  m.drawText(QRect(164, 104, kBreite - 170, 24), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("CMD-Kurzbefund"));
  m.setPen(QPen(QColor(255, 255, 255, 120), 1));
  // The divider at y 102 sits just above the subtitle box (y 104..128) and ends 30 pixels before
  // the right edge.
  m.drawLine(QPointF(164, 102), QPointF(kBreite - 30, 102));
  return bild;
}

// The colour goes into the palette's WindowText role, which a QLabel uses for its text; the label
// is a child of `parent` and freed with it.
QLabel* text_label(QWidget* parent, const QString& text, int pixel, const QColor& farbe,
                   bool fett = false) {
  auto* l = new QLabel(text, parent);
  QFont f(QStringLiteral("Liberation Sans"));
  f.setPixelSize(pixel);
  f.setBold(fett);
  l->setFont(f);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, farbe);
  l->setPalette(pal);
  return l;
}

// Prefix of every label passed to `schritt` here; the handler's name is appended, for example
// "Form_Load".
const QString kFormLabel = QStringLiteral("Error in frmSplash: Sub ");
}  // namespace

QString versionszeile(int major, int minor, int revision) {
  return QStringLiteral("Version: ") + QString::number(major) + QStringLiteral(".") +
         QString::number(minor) + QString::number(revision) + QStringLiteral(" , Build: ") +
         QStringLiteral("20100219");
}

// No parent, so it is a top-level window; strong focus lets key presses reach `keyPressEvent`.
frmSplash::frmSplash() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmSplash"));
  setFixedSize(kBreite, kHoehe);
  setFocusPolicy(Qt::StrongFocus);
  setWindowTitle(platform::appTitle());
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);

  imgLogo = new QLabel(this);
  imgLogo->setObjectName(QStringLiteral("imgLogo"));
  imgLogo->setGeometry(0, 0, kBreite, kLogoHoehe);
  imgLogo->setPixmap(zeichne_logo(devicePixelRatioF()));
  // Presses on the logo label also pass through `eventFilter`, which turns left clicks into
  // `imgLogo_Click`.
  imgLogo->installEventFilter(this);

  const QColor dunkel(0x1d, 0x3b, 0x44), grau(0x6b, 0x7c, 0x82);
  // Indices do not follow the screen order: 3 at y 184, 2 (the version, filled by `Form_Load`) at
  // 212, 0 and 1 at 246 and 266, 4 at 298.
  lbltext[3] = text_label(this, QStringLiteral("CMD-Kurzbefund für Windows mit Videolernprogramm "),
                          17, dunkel, true);
  lbltext[3]->setGeometry(30, 184, kBreite - 60, 24);
  lbltext[2] = text_label(this, QString(), 13, dunkel);
  lbltext[2]->setGeometry(30, 212, kBreite - 60, 20);
  lbltext[0] = text_label(this, QStringLiteral("Befunderfassung für die zahnärztliche Praxis"),
                          12, grau);
  lbltext[0]->setGeometry(30, 246, kBreite - 60, 18);
  lbltext[1] = text_label(this, QStringLiteral("Kurzbefund · Auswertung · Notizen · Ausdruck"),
                          12, grau);
  lbltext[1]->setGeometry(30, 266, kBreite - 60, 18);
  lbltext[4] = text_label(this, QStringLiteral("Alle Rechte vorbehalten."), 11, grau);
  lbltext[4]->setGeometry(30, 298, 300, 18);
  for (int i = 0; i < 5; ++i) lbltext[i]->setObjectName(QStringLiteral("lbltext%1").arg(i));

  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  // Bottom right, 30 from the right and 20 from the bottom: x 380..470, y 280..310.
  cmdOK->setGeometry(kBreite - 30 - 90, kHoehe - 20 - 30, 90, 30);
  cmdOK->setDefault(true);
  cmdOK->hide();
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
}

// `instanz_` is set before `Form_Load`, so an `instanz()` call from an event run inside
// `Form_Load` finds this form instead of building a second one.
frmSplash& frmSplash::instanz() {
  if (instanz_) return *instanz_;
  frmSplash* f = new frmSplash;
  instanz_ = f;
  // Form_Load lets events run; should one of them unload the form, the caller still gets a
  // valid (hidden, soon freed) form.
  f->Form_Load();
  return *f;
}

frmSplash* frmSplash::geladen() { return instanz_; }

// The pointer is cleared first, so a nested `entladen` returns at once and `geladen()` already
// reports nullptr while the form is being hidden.
void frmSplash::entladen() {
  frmSplash* f = instanz_;
  if (!f) return;
  instanz_ = nullptr;
  f->hide();
  // May run inside one of its own handlers: free it once control is back in the event loop.
  f->deleteLater();
}

// Events run before the move; on a 1920 x 1080 primary screen at the origin the form goes to (710,
// 375). Without a primary screen it stays where it is.
void frmSplash::Form_Load() {
  schritt(kFormLabel + QStringLiteral("Form_Load"), [this] {
    QCoreApplication::processEvents();
    if (QScreen* s = QGuiApplication::primaryScreen()) {
      QRect b = s->geometry();
      move(b.left() + (b.width() - width()) / 2, b.top() + (b.height() - height()) / 2);
    }
    lbltext[2]->setText(versionszeile(platform::versionMajor(), platform::versionMinor(),
                                      platform::versionRevision()));
  });
}

void frmSplash::Form_Click() {
  schritt(kFormLabel + QStringLiteral("Form_Click"), [] { entladen(); });
}

void frmSplash::Form_KeyPress(int) {
  schritt(kFormLabel + QStringLiteral("Form_KeyPress"), [] { entladen(); });
}

// Unloads directly, without a `schritt` label, unlike the other handlers.
void frmSplash::imgLogo_Click() { entladen(); }

// Does not unload: it only ends the wait, and `zeige_infobox` unloads afterwards.
void frmSplash::cmdOK_Click() {
  schritt(kFormLabel + QStringLiteral("cmdOK_Click"), [] { splash_fertig = true; });
}

// Only a left press unloads; other buttons take the default handling.
void frmSplash::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    Form_Click();
    return;
  }
  QWidget::mousePressEvent(event);
}

// Keys the OK button does not take (all but Space and Enter) arrive here as well. A modifier
// alone is no key press yet.
void frmSplash::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
      QWidget::keyPressEvent(event);
      return;
    default:
      Form_KeyPress(event->key());
  }
}

// Closed by the window system: unloaded like any other way out.
void frmSplash::closeEvent(QCloseEvent* event) {
  // A form that is no longer the loaded one, or already unloaded, just closes without touching the
  // current instance.
  if (instanz_ == this) entladen();
  QWidget::closeEvent(event);
}

// Only left presses on the logo are taken, and `true` keeps the label from seeing them; everything
// else goes on unchanged.
bool frmSplash::eventFilter(QObject* watched, QEvent* event) {
  if (watched == imgLogo && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    imgLogo_Click();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// A frameless window needs an edge of its own against a light desktop.
void frmSplash::paintEvent(QPaintEvent*) {
  QPainter m(this);
  m.setPen(QColor(0x16, 0x55, 0x63));
  // The -1 adjustment keeps the 1-pixel outline's right and bottom sides inside the widget, at x
  // 499 and y 329.
  m.drawRect(rect().adjusted(0, 0, -1, -1));
}

void zeige_splash() {
  frmSplash& f = frmSplash::instanz();
  // An already loaded form may still show OK from an Info box, so it is hidden again here.
  f.cmdOK->hide();
  f.show();
  f.raise();
  f.activateWindow();
}

void warte_auf_splash(int wartezeit_ms) {
  QElapsedTimer seit;
  seit.start();
  // Cleared first, so a flag left set by an earlier OK does not end this wait at once.
  splash_fertig = false;
  while (!splash_fertig) {
    // Waits in 10 ms slices and checks after each, so with the default of 3000 the loop ends at
    // the first check past 3000 ms.
    platform::waitProcessingEvents(10);
    if (seit.elapsed() > wartezeit_ms) splash_fertig = true;
  }
}

void zeige_infobox(int wartezeit_ms) {
  const QString label = QStringLiteral("Error in frmHaupt: Sub mnuHelpAbout_Click");
  schritt(label, [] {
    // May build a fresh form if the last one was unloaded; a form already shown as splash is
    // reused with OK now visible.
    frmSplash& f = frmSplash::instanz();
    f.show();
    f.cmdOK->show();
    f.raise();
    f.activateWindow();
    // Paints at once, so the form appears drawn before the wait loop starts.
    f.repaint();
  });
  schritt(label, [wartezeit_ms] { warte_auf_splash(wartezeit_ms); });
  schritt(label, [] {
    // A click or key may have unloaded the form during the wait.
    if (frmSplash* f = frmSplash::geladen()) f->cmdOK->hide();
    // A no-op when a click or key has already unloaded the form.
    frmSplash::entladen();
  });
}
