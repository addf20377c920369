/*
 * Shows a modal, frameless closing screen that plays a video and ends itself after a set time, or
 * earlier on a key, click or close. `zeige_ende` makes a new dialog per call and records it in
 * `instanz_`. It runs `Form_Load` to start the video and the timer, enters the modal run, and
 * afterwards unloads and deletes the dialog, also when an exception passes through. Every way out
 * goes through `entladen`, whose `entladen_` flag makes the stop and `done()` happen once. Video
 * errors reach `videofehler`, which swaps the player for the note label.
 */
#include "mainwindow/frmende.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include "platform/app.h"
#include "platform/dialog_runner.h"
#include "platform/video.h"
#include "support/ShowErrMsg.h"
#include "support/helpers.h"

namespace {
// Set by `zeige_ende`; the destructor clears it only if it still points at the dialog being
// destroyed.
frmende* instanz_ = nullptr;

const QString kLabel = QStringLiteral("Error in frmende: Sub ");
constexpr int kBreite = 460;
constexpr int kHoehe = 410;
}  // namespace

frmende::frmende(QWidget* owner, int dauer_ms)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmende"));
  setWindowTitle(platform::appTitle());
  setFixedSize(kBreite, kHoehe);
  setStyleSheet(QStringLiteral(
      "QDialog#frmende { background: #ffffff; border: 1px solid #9fb2c6; }"
      "QWidget#mediaplayer1 { background: #1a3253; }"));

  mediaplayer1 = platform::createVideoPlayer(this);
  mediaplayer1->setObjectName(QStringLiteral("mediaplayer1"));
  mediaplayer1->setGeometry(20, 20, kBreite - 40, 315);
  mediaplayer1->setAttribute(Qt::WA_StyledBackground);

  img1 = new QLabel(this);
  img1->setObjectName(QStringLiteral("img1"));
  img1->setGeometry(20, 345, kBreite - 40, 50);
  img1->setAlignment(Qt::AlignCenter);
  img1->setPixmap(QPixmap(QStringLiteral(":/bilder/marke.png")));

  lblhinweis = new QLabel(this);
  lblhinweis->setObjectName(QStringLiteral("lblhinweis"));
  // The note covers exactly the player's area, x 20..440, y 20..335, so it can replace the player
  // in place.
  lblhinweis->setGeometry(mediaplayer1->geometry());
  lblhinweis->setAlignment(Qt::AlignCenter);
  lblhinweis->setWordWrap(true);
  lblhinweis->setMargin(20);
  lblhinweis->setStyleSheet(QStringLiteral("QLabel { background: #1a3253; color: #ffffff; }"));
  lblhinweis->hide();

  tmrende = new QTimer(this);
  tmrende->setObjectName(QStringLiteral("tmrende"));
  // The timer repeats, but its first timeout calls `entladen`, which stops it.
  tmrende->setInterval(dauer_ms);
  // A coarse timer may end the screen up to a twentieth of its time early.
  tmrende->setTimerType(Qt::PreciseTimer);
  connect(tmrende, &QTimer::timeout, this, [this] { tmrende_Timer(); });

  // A click anywhere on the screen closes it, also on the video and the picture.
  mediaplayer1->installEventFilter(this);
  // An event filter only sees the object it is installed on, so each child the player has at this
  // point gets its own; children added later are not covered.
  for (QWidget* kind : mediaplayer1->findChildren<QWidget*>()) kind->installEventFilter(this);
  img1->installEventFilter(this);
  lblhinweis->installEventFilter(this);
}

frmende::~frmende() {
  if (instanz_ == this) instanz_ = nullptr;
}

frmende* frmende::geladen() { return instanz_; }

void frmende::Form_Load() {
  const QString label = kLabel + QStringLiteral("Form_Load");
  schritt(label, [&] {
    // The handler captures `label` by value, since errors may arrive after `Form_Load` has
    // returned; the surrounding lambda uses references only while it runs.
    mediaplayer1->setErrorHandler(
        [this, label](const platform::RuntimeError& e) { videofehler(label, e); });
    QString ordner = platform::programFolder();
    try {
      mediaplayer1->setFileName(pathcomplete(ordner) + QStringLiteral("temp14.avi"));
    } catch (const platform::RuntimeError& e) {
      videofehler(label, e);
    }
  });
  // Also after a failed start: the screen closes on time without its video.
  schritt(kLabel + QStringLiteral("Form_Load"), [this] { tmrende->start(); });
}

void frmende::videofehler(const QString& label, const platform::RuntimeError& e) {
  // Once unloading has begun, a late error changes neither the screen nor the log.
  if (entladen_) return;
  lblhinweis->setText(e.text());
  // The video's own window would cover the note.
  mediaplayer1->hide();
  lblhinweis->show();
  protokolliere_fehler(e, label);
}

void frmende::tmrende_Timer() { entladen(); }

// The key value is ignored; the `stop` after `entladen` repeats what `entladen` already did.
void frmende::Form_KeyPress(int) {
  schritt(kLabel + QStringLiteral("Form_KeyPress"), [this] {
    entladen();
    tmrende->stop();
  });
}

void frmende::Form_Click() {
  schritt(kLabel + QStringLiteral("Form_Click"), [this] { entladen(); });
}

// The timer is stopped before the guard, so every call stops it, even a repeated one.
void frmende::entladen() {
  tmrende->stop();
  if (entladen_) return;
  entladen_ = true;
  mediaplayer1->stop();
  done(QDialog::Accepted);
}

// Escape and the close box take the same path as a key press.
void frmende::reject() { Form_KeyPress(0); }

void frmende::keyPressEvent(QKeyEvent* event) {
  // Accepted in every case, so no key, modifier or not, reaches the owner.
  event->accept();
  // A modifier alone types nothing (an Alt-Tab away, say).
  switch (event->key()) {
    case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Alt: case Qt::Key_AltGr:
    case Qt::Key_Meta: case Qt::Key_CapsLock: case Qt::Key_NumLock: case Qt::Key_Super_L:
    case Qt::Key_Super_R:
      return;
    default:
      break;
  }
  // The first character typed, or 0 for keys without text such as F5; `Form_KeyPress` ignores the
  // value.
  Form_KeyPress(event->text().isEmpty() ? 0 : event->text().at(0).unicode());
}

void frmende::mousePressEvent(QMouseEvent* event) {
  Form_Click();
  event->accept();
}

// Every mouse press on a filtered object (the player and its children, the picture, the note)
// closes the screen and is swallowed.
bool frmende::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    Form_Click();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void zeige_ende(QWidget* owner, int dauer_ms) {
  auto* f = new frmende(owner, dauer_ms);
  instanz_ = f;
  // However the modal run ends, the video must not go on.
  try {
    f->Form_Load();
    // The modal run is skipped when the screen was already unloaded before it could start.
    if (!f->entladen_) platform::runModal(*f);
  } catch (...) {
    // Stops timer and video and frees the dialog before the exception goes on to the caller.
    f->entladen();
    delete f;
    throw;
  }
  f->entladen();
  delete f;
}
