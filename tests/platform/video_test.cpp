/*
 * Checks the video player against the Qt Multimedia backend and against a recording double. A
 * shipped video has to play and deliver frames. A missing file must be refused by setFileName with
 * a thrown RuntimeError and never reach the backend. A broken file has to be reported to the error
 * handler once per hand-over. The factory can be swapped for the double. A last test runs ffprobe
 * over every shipped video to check container, codec, frame size and length. Whenever the tests
 * wait on the backend, waitFor keeps the Qt event loop running, so the backend's signals can be
 * delivered in the meantime.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>
#include <functional>
#include <memory>

#include "fixtures/platform_doubles.h"
#include "platform/video.h"

using platform::RuntimeError;
using platform::VideoPlayer;
using platform::VideoState;

namespace {

// Gives the path of shipped video n in the program folder, which a build-time string literal
// supplies; n = 7 gives ".../temp7.avi". The tests use numbers 0 to 14.
QString shippedVideo(int n) {
  return QStringLiteral(TRELVANO_PROGRAM_DIR "/temp%1.avi").arg(n);
}

// Polls done about every 5 ms, handling events for up to 20 ms each round, until done is true or
// the time is up. The last call to done decides the result, so a condition met right at the
// deadline still counts.
bool waitFor(const std::function<bool()>& done, int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < milliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return done();
}

// Keeps events flowing for the whole time, so late signals such as extra frames or repeated errors
// arrive before the counts are checked.
void pumpEvents(int milliseconds) {
  waitFor([] { return false; }, milliseconds);
}

}  // namespace

TEST(QtVideoPlayer, PlaysAShippedVideoAndItsFramesArrive) {
  platform::QtVideoPlayer player;
  player.resize(480, 360);
  player.show();
  // The player draws through a child QVideoWidget; tapping its sink counts decoded frames without
  // touching the player's own code path.
  auto* view = player.findChild<QVideoWidget*>();
  ASSERT_NE(view, nullptr);
  int frames = 0;
  QSize frameSize;
  QObject::connect(view->videoSink(), &QVideoSink::videoFrameChanged,
                   [&](const QVideoFrame& frame) {
                     // Invalid frames are skipped, so only real pictures are counted.
                     if (!frame.isValid()) return;
                     ++frames;
                     frameSize = frame.size();
                   });
  QStringList failures;
  player.setErrorHandler([&](const RuntimeError& e) { failures << e.text(); });

  player.setFileName(shippedVideo(7));
  EXPECT_EQ(player.fileName(), shippedVideo(7));
  // Stops waiting once ten frames have arrived or the backend has reported an error, and after 10
  // s at the latest.
  waitFor([&] { return frames >= 10 || !failures.isEmpty(); }, 10000);

  const bool probeSaysDecodable = platform::canDecodeTutorialVideos();
  // The test is skipped only when nothing was decoded and the codec probe agrees. If frames did
  // arrive, the probe must say yes too, which is checked below.
  if (frames == 0 && !probeSaysDecodable)
    GTEST_SKIP() << "The media backend cannot decode MPEG-4 Part 2 video (on Debian the "
                    "decoder comes with gstreamer1.0-libav); backend said: "
                 << failures.join(QStringLiteral("; ")).toStdString();
  EXPECT_GE(frames, 10) << failures.join(QStringLiteral("; ")).toStdString();
  EXPECT_TRUE(failures.isEmpty()) << failures.join(QStringLiteral("; ")).toStdString();
  // Frames keep the video's own 480x360 size, the same size the ffprobe test requires.
  EXPECT_EQ(frameSize, QSize(480, 360));
  EXPECT_TRUE(probeSaysDecodable)
      << "the codec probe denies a decoder that just played the video; the codec notice "
         "would be shown at every start";
  EXPECT_EQ(player.state(), VideoState::Playing);

  player.stop();
  EXPECT_EQ(player.state(), VideoState::Stopped);
}

// A missing file never reaches the player: the caller gets one error and the player none.
TEST(VideoPlayer, MissingFileIsReportedOnceAndNotHandedOver) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Case {
    const char* name;
    std::function<VideoPlayer*()> make;
  };
  const Case players[] = {
      {"Qt Multimedia", [] { return new platform::QtVideoPlayer; }},
      {"recording double", [] { return new platform::RecordingVideoPlayer; }},
  };
  struct Missing {
    QString path;
    int number;
  };
  // Each path comes with the error number the caller must receive: a missing file in an existing
  // folder, a file in a missing folder, a folder path, and an empty path.
  const Missing missing[] = {{dir.path() + "/temp7.avi", 53},
                             {dir.path() + "/gibtsnicht/temp7.avi", 76},
                             {dir.path() + "/", 53},
                             {QString(), 53}};

  for (const Case& c : players) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<VideoPlayer> player(c.make());
    int handlerCalls = 0;
    player->setErrorHandler([&](const RuntimeError&) { ++handlerCalls; });
    // A valid file is loaded first, so each refused path also has to stop that earlier video
    // rather than let it play on.
    player->setFileName(shippedVideo(0));
    for (const Missing& m : missing) {
      SCOPED_TRACE(m.path.toStdString());
      int thrown = 0;
      try {
        player->setFileName(m.path);
      } catch (const RuntimeError& e) {
        ++thrown;
        EXPECT_EQ(e.number(), m.number);
      }
      EXPECT_EQ(thrown, 1);
      EXPECT_EQ(player->state(), VideoState::Stopped) << "the video shown before goes on";
    }
    // The backend gets time to report anything it was handed; the handler must stay silent,
    // because each of these errors already went to the caller.
    pumpEvents(1500);
    EXPECT_EQ(handlerCalls, 0) << "the backend also reported a file it was never given";
  }
}

// The backend sends several errors for one broken file; the handler hears of it once per
// hand-over, and again when the same file is handed over again.
TEST(QtVideoPlayer, BrokenFileIsReportedOncePerHandOver) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString broken = dir.path() + "/temp3.avi";
  QFile f(broken);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // 4096 copies of one byte: the file reads fine but is no video.
  f.write(QByteArray(4096, '\x5a'));
  f.close();

  platform::QtVideoPlayer player;
  QList<RuntimeError> reports;
  player.setErrorHandler([&](const RuntimeError& e) { reports << e; });

  player.setFileName(broken);
  ASSERT_TRUE(waitFor([&] { return !reports.isEmpty(); }, 10000)) << "no error for a broken file";
  // Waiting longer lets any further backend errors for this same file surface as extra reports.
  pumpEvents(1500);
  ASSERT_EQ(reports.size(), 1);
  // Not an access error: the file reads well, it is no video.
  EXPECT_EQ(reports[0].number(), 321);
  EXPECT_TRUE(reports[0].text().contains(broken)) << reports[0].text().toStdString();
  EXPECT_EQ(player.state(), VideoState::Stopped);

  // Handing over the same broken file again must produce a second report, so reports are limited
  // per hand-over, not per path.
  player.setFileName(broken);
  waitFor([&] { return reports.size() > 1; }, 10000);
  pumpEvents(1500);
  EXPECT_EQ(reports.size(), 2);
}

TEST(RecordingVideoPlayer, RecordsTheCallsInOrder) {
  QTemporaryDir dir;
  // With this factory installed, createVideoPlayer makes the recording double; the empty function
  // set right after restores the default for other tests.
  platform::setVideoPlayerFactory([](QWidget* parent) {
    return new platform::RecordingVideoPlayer(parent);
  });
  std::unique_ptr<VideoPlayer> made(platform::createVideoPlayer());
  platform::setVideoPlayerFactory({});
  // The cast succeeds only if the factory was really used.
  auto* player = dynamic_cast<platform::RecordingVideoPlayer*>(made.get());
  ASSERT_NE(player, nullptr);

  player->stop();
  player->setFileName(shippedVideo(7));
  EXPECT_EQ(player->state(), VideoState::Playing);
  // With file checks off, the double accepts a path that does not exist and records it like any
  // other.
  player->checkFiles = false;
  player->setFileName(dir.path() + "/temp14.avi");
  // A stop is recorded even when nothing is playing, and each accepted file is recorded as "file
  // <path>" in call order.
  EXPECT_EQ(player->calls, (QStringList{"stop", "file " + shippedVideo(7),
                                        "file " + dir.path() + "/temp14.avi"}));

  int reports = 0;
  player->setErrorHandler([&](const RuntimeError&) { ++reports; });
  // A simulated backend failure reaches the handler exactly once and leaves the player stopped.
  player->failWith(RuntimeError(75), 3);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(player->state(), VideoState::Stopped);
}

// Every shipped video is MPEG-4 Part 2 in AVI and decodes to its last frame.
TEST(ShippedVideos, EveryVideoDecodes) {
  // Covers videos 0 to 14; each probe decodes the first video stream to count its frames.
  for (int n = 0; n <= 14; ++n) {
    SCOPED_TRACE(n);
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                   "format=format_name:stream=codec_name,width,height,nb_read_frames", "-of",
                   "default=noprint_wrappers=1", shippedVideo(n)});
    // If the process never starts, ffprobe is not installed; the ASSERT ends the test.
    ASSERT_TRUE(ffprobe.waitForStarted(10000)) << "ffprobe (Debian package ffmpeg) is missing";
    ASSERT_TRUE(ffprobe.waitForFinished(30000));
    const QString out = QString::fromUtf8(ffprobe.readAllStandardOutput());
    const QString err = QString::fromUtf8(ffprobe.readAllStandardError());
    EXPECT_EQ(ffprobe.exitCode(), 0) << err.toStdString();
    // At "-v error" ffprobe writes only errors, so any stderr output means a decoding problem.
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    EXPECT_TRUE(out.contains("codec_name=mpeg4\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("format_name=avi\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("width=480\n") && out.contains("height=360\n")) << out.toStdString();
    // Because of -count_frames, nb_read_frames holds the number of frames actually decoded; 15 is
    // the length of "nb_read_frames=".
    const int at = out.indexOf("nb_read_frames=");
    ASSERT_GE(at, 0) << out.toStdString();
    // Takes the number up to the line end; 50 frames is the two-second minimum the message names.
    EXPECT_GE(out.mid(at + 15).section('\n', 0, 0).toInt(), 50) << "shorter than 2 seconds";
  }
}
