#pragma once
#include <QDialog>

class QLabel;
class QTimer;

namespace platform {
class RuntimeError;
class VideoPlayer;
}

// The closing screen: plays "temp14.avi" from the program folder and unloads itself after its
// time, on any key or on a click, whichever comes first. Unloading ends the playback. A video
// that cannot be played is noted on the screen and in the error log, never in a box that would
// hold up the end.
class frmende : public QDialog {
  Q_OBJECT
 public:
  // The loaded closing screen, or nullptr while none is shown.
  static frmende* geladen();

  platform::VideoPlayer* mediaplayer1;
  QLabel* img1;
  // In place of a video that cannot be played: what went wrong. Hidden while the video plays.
  QLabel* lblhinweis;
  QTimer* tmrende;

  // Starts the video and the timer.
  void Form_Load();
  void tmrende_Timer();
  void Form_KeyPress(int taste);
  void Form_Click();

 protected:
  void keyPressEvent(class QKeyEvent* event) override;
  void mousePressEvent(class QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 public slots:
  void reject() override;  // the close box unloads like a key

 private:
  frmende(QWidget* owner, int dauer_ms);
  ~frmende() override;
  // Notes a video failure on the screen and in the error log; a modal report would hold up
  // the end of the program.
  void videofehler(const QString& label, const platform::RuntimeError& e);
  // Stops timer and video and ends the modal run; once only.
  void entladen();
  bool entladen_ = false;

  friend void zeige_ende(QWidget*, int);
};

// Shows the closing screen modally with owner as its owner and returns once it is unloaded:
// after dauer_ms, or earlier on a key or a click.
void zeige_ende(QWidget* owner, int dauer_ms = 5000);
