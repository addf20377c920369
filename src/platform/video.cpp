#include "platform/video.h"

#include <QAudioOutput>
#include <QDebug>
#include <QFileInfo>
#include <QMediaFormat>
#include <QMediaPlayer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoWidget>
#include <cerrno>

namespace platform {

void VideoPlayer::reportFailure(const RuntimeError& e) {
  if (failureReported_) return;
  failureReported_ = true;
  if (errorHandler_)
    errorHandler_(e);
  else
    qWarning().noquote() << "video:" << e.what();
}

void requireVideoFile(const QString& path) {
  QFileInfo info(path);
  if (path.isEmpty() || !info.isFile()) throw RuntimeError::fromErrno(ENOENT, path);
  if (!info.isReadable()) throw RuntimeError::fromErrno(EACCES, path);
}

// ---------------------------------------------------------------------------------------------

namespace {

RuntimeError backendError(QMediaPlayer::Error error, const QString& message, const QString& file) {
  int number = 75;  // Path/File access error: the file is there but cannot be opened or read
  switch (error) {
    case QMediaPlayer::FormatError:
      number = 321;
      break;
    case QMediaPlayer::AccessDeniedError: number = 70; break;
    default: break;
  }
  // Without the decoder every video fails, with the backend's own (English) words; the user
  // is told what is missing, the backend's words go to the log.
  if (error != QMediaPlayer::AccessDeniedError && !backendDecodesTutorialVideos()) {
    qWarning().noquote() << "video:" << file << message;
    return RuntimeError(number, QStringLiteral("Das Video ") + file +
                                    QStringLiteral(" kann nicht abgespielt werden: Es fehlt der "
                                                   "MPEG-4-Decoder (DivX), den das Programm zum "
                                                   "Abspielen der Videosequenzen benötigt."));
  }
  QString text = errorText(number);
  if (!message.isEmpty()) text += QStringLiteral(": ") + message;
  if (!file.isEmpty()) text += QStringLiteral(" (") + file + QLatin1Char(')');
  return RuntimeError(number, text);
}

}  // namespace

QtVideoPlayer::QtVideoPlayer(QWidget* parent)
    : VideoPlayer(parent), player_(new QMediaPlayer(this)), view_(new QVideoWidget(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  player_->setAudioOutput(new QAudioOutput(this));
  player_->setVideoOutput(view_);
  connect(player_, &QMediaPlayer::errorOccurred, this,
          [this](QMediaPlayer::Error error, const QString& message) {
            if (error == QMediaPlayer::NoError) return;
            // The backend goes on sending errors for the same broken file; one report is
            // enough, and the video ends with it.
            player_->stop();
            reportFailure(backendError(error, message, fileName_));
          });
}

QtVideoPlayer::~QtVideoPlayer() { player_->stop(); }

void QtVideoPlayer::setFileName(const QString& path) {
  fileName_ = path;
  player_->stop();
  try {
    requireVideoFile(path);
  } catch (const RuntimeError&) {
    player_->setSource(QUrl());
    throw;
  }
  armFailureReport();
  // The player ignores a source equal to the current one; the same file set again reloads.
  player_->setSource(QUrl());
  player_->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
  player_->play();
}

void QtVideoPlayer::play() {
  if (!player_->source().isEmpty()) player_->play();
}

void QtVideoPlayer::stop() { player_->stop(); }

VideoState QtVideoPlayer::state() const {
  switch (player_->playbackState()) {
    case QMediaPlayer::PlayingState: return VideoState::Playing;
    case QMediaPlayer::PausedState: return VideoState::Paused;
    default: return VideoState::Stopped;
  }
}

// ---------------------------------------------------------------------------------------------

namespace {
VideoPlayerFactory& factory() {
  static VideoPlayerFactory f;
  return f;
}
std::function<bool()>& codecProbe() {
  static std::function<bool()> p;
  return p;
}
}  // namespace

void setVideoPlayerFactory(VideoPlayerFactory f) { factory() = std::move(f); }

VideoPlayer* createVideoPlayer(QWidget* parent) {
  if (factory()) return factory()(parent);
  return new QtVideoPlayer(parent);
}

void setCodecProbe(std::function<bool()> probe) { codecProbe() = std::move(probe); }

bool canDecodeTutorialVideos() {
  if (codecProbe()) return codecProbe()();
  return backendDecodesTutorialVideos();
}

bool backendDecodesTutorialVideos() {
  if (!QMediaFormat().supportedFileFormats(QMediaFormat::Decode).contains(QMediaFormat::AVI))
    return false;
  // MPEG4 is MPEG-4 Part 2 here; H.264 has a value of its own.
  QMediaFormat avi(QMediaFormat::AVI);
  return avi.supportedVideoCodecs(QMediaFormat::Decode).contains(QMediaFormat::VideoCodec::MPEG4);
}

}  // namespace platform
