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
  // The backend's words are English and name its own parts: they go to the log, the user is
  // told in German what it means for the video.
  qWarning().noquote() << "video:" << file << message;
  if (error == QMediaPlayer::AccessDeniedError) return RuntimeError::fromErrno(EACCES, file);
  // A file gone or unreadable since it was handed over is told as such.
  try {
    requireVideoFile(file);
  } catch (const RuntimeError& e) {
    return e;
  }
  // Readable, yet not played: without the decoder no tutorial video plays; with it, the file
  // itself is at fault.
  const QString grund =
      backendDecodesTutorialVideos()
          ? QStringLiteral("Die Datei ist beschädigt oder kein Video, das das Programm "
                           "abspielen kann.")
          : QStringLiteral("Es fehlt der MPEG-4-Decoder (DivX), den das Programm zum "
                           "Abspielen der Videosequenzen benötigt.");
  return RuntimeError(321, QStringLiteral("Das Video ") + file +
                               QStringLiteral(" kann nicht abgespielt werden: ") + grund);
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
