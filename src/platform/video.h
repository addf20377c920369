#pragma once
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "platform/runtime_error.h"

class QMediaPlayer;
class QVideoWidget;

// The video control of the help pane and the closing screen. Setting a file name starts that
// video; there is no separate open step.
namespace platform {

enum class VideoState { Stopped, Playing, Paused };

class VideoPlayer : public QWidget {
  Q_OBJECT
 public:
  // Receives a failure the player meets while it opens or plays a file.
  using ErrorHandler = std::function<void(const RuntimeError&)>;

  explicit VideoPlayer(QWidget* parent = nullptr) : QWidget(parent) {}

  // Starts the video at path. A missing file throws RuntimeError 53 (76 when its folder is
  // missing, 70 when it cannot be read) and is not handed to the player; the video shown
  // before stops.
  virtual void setFileName(const QString& path) = 0;
  virtual QString fileName() const = 0;
  virtual void play() = 0;  // the current file again, from where it stood
  virtual void stop() = 0;
  virtual VideoState state() const = 0;

  // The player's repeated signals for one failure reach the handler once per file handed
  // over. Without a handler failures are only written to the debug log.
  void setErrorHandler(ErrorHandler handler) { errorHandler_ = std::move(handler); }

 protected:
  void armFailureReport() { failureReported_ = false; }
  void reportFailure(const RuntimeError& e);

 private:
  ErrorHandler errorHandler_;
  bool failureReported_ = false;
};

// Throws the error a missing or unreadable video file gives; returns when it can be played.
void requireVideoFile(const QString& path);

// Qt Multimedia (GStreamer on Linux).
class QtVideoPlayer : public VideoPlayer {
  Q_OBJECT
 public:
  explicit QtVideoPlayer(QWidget* parent = nullptr);
  ~QtVideoPlayer() override;

  void setFileName(const QString& path) override;
  QString fileName() const override { return fileName_; }
  void play() override;
  void stop() override;
  VideoState state() const override;

 private:
  QMediaPlayer* player_;
  QVideoWidget* view_;
  QString fileName_;
};

// Makes the player of a form; tests put in a player that records the calls.
using VideoPlayerFactory = std::function<VideoPlayer*(QWidget* parent)>;
void setVideoPlayerFactory(VideoPlayerFactory factory);  // empty: QtVideoPlayer
VideoPlayer* createVideoPlayer(QWidget* parent = nullptr);

// Whether the media backend decodes the tutorial videos' format: MPEG-4 Part 2 video in AVI.
bool canDecodeTutorialVideos();
void setCodecProbe(std::function<bool()> probe);  // empty: the media backend's decode list
// The media backend's own answer, whatever probe is set.
bool backendDecodesTutorialVideos();

}  // namespace platform
