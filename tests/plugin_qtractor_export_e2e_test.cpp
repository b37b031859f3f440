// Quorvin FX in Debian's Qtractor 0.9.31, exported with Qtractor's own audio export (Track >
// Export Tracks > Audio): Qtractor renders faster than real time, answers process level 0
// and gives no time in nanoseconds, so the plug-in has only its own clock to tell that it
// must wait for its unit. The unit takes its time, as a real one does: it answers each
// request a period after it came, or most of the latency. Every sample of the file, from
// the first to the last, must be the clip's negated (the unit negates) at the frame of the
// timeline it belongs to: Qtractor compensates the latency the plug-in reports by feeding
// it the clip that far ahead, in an export as in play (what the unit was sent shows it).
//
// The plug-in owes that only while its premises hold: the unit answers within the latency,
// and Qtractor stays ahead of real time, so that every reply is there before real-time play
// would play it. A busy machine breaks them now and then (the unit's thread or Qtractor
// held up for milliseconds, or Qtractor held up for a period until it is back near real
// time, which the plug-in cannot tell from a host back on its real-time schedule); such
// an export, unless exact all the same, proves nothing and is made again, the unit's times
// saying why.
//
// What Qtractor does to an export of its own, found by running it: the file starts at the
// session's first frame (the clip's start) and ends with its last clip; the export's first
// period fades in and its last (a part of one here) fades out, on every track; a track
// whose plug-in has latency gets silence in its first period and the clip, entered the
// latency into it, faded in over 32 frames. So the clip is silent where those fall, and
// every sample Qtractor leaves alone is judged.
//
// Qtractor runs headless as in tests/plugin_qtractor_e2e_test.cpp, on a JACK server of the
// test's own. It has no command line for an export: a module preloaded into it
// (tests/programs/qtractor_export_driver.cpp) opens the export dialog through Qtractor's
// action, fills it in and accepts it when the test asks, and reports the export's end.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "ArdourProcess.h"
#include "ExportedWave.h"
#include "FrameMismatch.h"
#include "JackServer.h"
#include "PluginHarness.h"
#include "PreloadedHostDriver.h"
#include "QtractorHome.h"
#include "QtractorSessionFile.h"
#include "QuorvinLatencySetting.h"
#include "SignatureClip.h"
#include "UnitAnswerTimes.h"
#include "codec/Datagrams.h"
#include "sim/ReceivedDatagram.h"
#include "sim/Recorder.h"
#include "sim/SimUnit.h"
#include "test_support.h"
#include "testing/AllocateUnitAddress.h"

namespace qtractorexport {
namespace {

using std::chrono::milliseconds;
using testsupport::ExportedWave;
using testsupport::FrameMismatch;

constexpr int kPeriod = 256;
constexpr int kRate = 48000;
// The stored latency is half of it in unit blocks: 8 blocks of the 256 Qtractor processes.
constexpr std::uint32_t kHalfLatency = 4;
constexpr long kLatencyFrames = 2 * kHalfLatency * kPeriod;
// The clip: silence past what Qtractor fades at the start (the latency, a period of
// silence and 32 frames faded in), seconds of sound starting within a period, and silence
// past the last period, which the export fades out.
constexpr long kSoundStart = kLatencyFrames + 2 * kPeriod + 37;
constexpr long kSoundEnd = kSoundStart + 4 * kRate;
constexpr long kClipFrames = kSoundEnd + 2 * kPeriod + 100;
// Starting the server and Qtractor, the session loading: a safety net for a busy machine.
constexpr milliseconds kStartLimit{60000};
// An export as slow as real time, on a busy machine: a safety net.
constexpr milliseconds kExportLimit{60000};
// The unit's last answer after the export: a safety net.
constexpr milliseconds kAnswerLimit{10000};
// Exports made before the test gives up on a machine that holds up every one (see
// Disturbance); each takes seconds.
constexpr int kAttempts = 6;

// The clip, its sound where Qtractor leaves it alone.
constexpr testsupport::SignatureClip kClip{kSoundStart, kSoundEnd, kClipFrames};

// Where a stereo export of the clip's length is not the clip negated.
FrameMismatch PlayedMismatch(const ExportedWave& file) {
  FrameMismatch played;
  for (long frame = 0; frame < file.info.frames; ++frame) {
    for (int channel = 0; channel < 2; ++channel) {
      if (file.Sample(frame, channel) != -kClip.Sample(frame, channel)) {
        played.Note(frame, file.Sample(frame, channel), -kClip.Sample(frame, channel));
        break;
      }
    }
  }
  return played;
}

// Which frame of the clip the export's first sound is, negated: where Qtractor put the
// plug-in's output when that is not where it belongs.
std::string FirstSoundOrigin(const ExportedWave& file) {
  for (long frame = 0; frame < file.info.frames; ++frame) {
    if (file.Sample(frame, 0) == 0.0f) continue;
    const long from = kClip.NegatedFrameOf(file.Sample(frame, 0), file.Sample(frame, 1), frame);
    if (from >= 0)
      return "the first sound, at frame " + std::to_string(frame) + ", is the clip's frame " + std::to_string(from) +
             " negated";
    return "the first sound, at frame " + std::to_string(frame) + ", is no frame of the clip negated";
  }
  return "the export is silent";
}

struct UnitPace {
  std::string name;
  double answerAfterPeriods;  // how long after a request the unit answers it
};

void PrintTo(const UnitPace& pace, std::ostream* out) {
  *out << pace.name << ": the unit answering " << pace.answerAfterPeriods << " periods of " << kPeriod
       << " after a request, the latency " << kLatencyFrames / kPeriod << " periods";
}

// One export in a Qtractor of its own, and what the unit saw of it.
struct ExportRun {
  realhosts::PreloadedHostDriver::Result result;
  std::string disturbance;
  long requests = 0;
  // The clip's frames as the plug-in was fed them, on the timeline the latency behind.
  FrameMismatch fed;
  long fedFrames = 0;
  ExportedWave file;
};

class QtractorExportE2E : public testing::TestWithParam<UnitPace> {
 protected:
  void SetUp() override {
    if (!qtractortest::QtractorHome::Installed() || !qtractortest::JackServer::Installed())
      GTEST_FAIL() << "Debian's qtractor or jackd2 package is not installed (scripts/setup installs them)";
    ASSERT_TRUE(realhosts::StoreQuorvinHalfLatency(kHalfLatency));
  }

  void TearDown() override { EndRun(); }

  // Ends the programs of a run and removes its folder.
  void EndRun() {
    qtractor_.Stop();
    jack_.Stop();
    if (unit_) unit_->Stop();
    unit_.reset();
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
    root_.clear();
  }

  // Exports the session once, everything afresh in a folder of the attempt's own.
  void Export(const UnitPace& pace, int attempt, ExportRun* run) {
    root_ = testsupport::WinRoot() + "/qtractor-" + std::to_string(attempt);
    std::filesystem::create_directories(root_ + "/session");
    const qtractortest::QtractorHome home(root_);
    const realhosts::PreloadedHostDriver driver(root_, "libqtractor_export_driver.so", "PELORIN_QTRACTOR_EXPORT");
    std::string why;
    ASSERT_TRUE(home.Prepare(&why)) << why;
    ASSERT_TRUE(driver.Prepare(&why)) << why;
    const auto answers = std::make_shared<e2e::UnitAnswerTimes>();
    simunit::UnitConfig config;
    config.address = simunit::AllocateUnitAddress();
    // A request of another block size or rate is answered with an error, not audio.
    config.streaming.expectedBlockSize = kPeriod;
    config.streaming.expectedSampleRate = kRate;
    config.streaming.answerAfter =
        std::chrono::microseconds(static_cast<long>(pace.answerAfterPeriods * kPeriod * 1e6 / kRate));
    config.streaming.answered = [answers](const unitcodec::AudioRequestDatagram& request) {
      answers->Note(request.head.sequence);
    };
    unit_ = std::make_unique<simunit::SimUnit>(config);
    ASSERT_TRUE(unit_->Start(&why)) << why;
    ASSERT_NO_FATAL_FAILURE(WriteSession(home));

    const std::string server = "pelorin-qtractor-export-" + std::to_string(getpid());
    const std::vector<std::string> environment = home.Environment(server);
    ASSERT_TRUE(jack_.Start(server, kRate, kPeriod, environment, root_ + "/jackd.log", &why)) << why;
    const std::string log = root_ + "/qtractor.log";
    ASSERT_TRUE(qtractor_.Start({qtractortest::QtractorHome::kQtractor, Session()}, driver.Environment(environment),
                                log, root_));
    // The plug-in's module in Qtractor's process: the session loaded it.
    const auto effectLoaded = [&] {
      return testsupport::ReadFile("/proc/" + std::to_string(qtractor_.Pid()) + "/maps").find(home.Effect()) !=
             std::string::npos;
    };
    const bool up = testsupport::WaitUntil(
        [&] { return !qtractor_.Running() || (driver.Ready(Session()) && effectLoaded()); }, kStartLimit);
    ASSERT_TRUE(up && qtractor_.Running()) << "the session was not open with the plug-in and the export driver before "
                                           << "Qtractor " << (up ? "ended" : "gave up") << ":\n"
                                           << testsupport::ReadFile(log);

    const std::string exported = root_ + "/export.wav";
    ASSERT_TRUE(driver.Request(exported));
    run->result = driver.Await(kExportLimit);
    ASSERT_TRUE(run->result.done) << run->result.why << "\n" << testsupport::ReadFile(log);
    qtractor_.Stop();

    const simunit::Recorder& recording = unit_->Streaming().Recording();
    const std::vector<simunit::ReceivedDatagram> requests = recording.Received(unitcodec::DatagramKind::AudioRequest);
    run->requests = static_cast<long>(requests.size());
    // The unit answers in the order the requests came: after the last, every answer is in.
    if (!requests.empty()) answers->Await(requests.back().request->head.sequence, kAnswerLimit);
    run->disturbance = e2e::RenderDisturbance(requests, answers->Sent(), kLatencyFrames / kPeriod,
                                              std::chrono::duration<double, std::micro>(kPeriod * 1e6 / kRate),
                                              (kClipFrames + kPeriod - 1) / kPeriod, "Qtractor");
    for (const auto& datagram : recording.Received(unitcodec::DatagramKind::Audio)) {
      const unitcodec::AudioDatagram& audio = *datagram.audio;
      const auto at = static_cast<long>(audio.head.time.samplePos);
      for (std::size_t i = 0; i < audio.frames; ++i, ++run->fedFrames) {
        for (int channel = 0; channel < 2; ++channel) {
          const float got = audio.Sample(static_cast<std::size_t>(channel), i);
          const float want = kClip.Sample(at + static_cast<long>(i) + kLatencyFrames, channel);
          if (got != want) {
            run->fed.Note(at + static_cast<long>(i), got, want);
            break;
          }
        }
      }
    }
    run->file = ExportedWave::Read(exported);
    ASSERT_TRUE(run->file.read) << "cannot read " << exported << ": " << sf_strerror(nullptr);
    ASSERT_EQ(run->file.info.channels, 2);
    EXPECT_EQ(run->file.info.samplerate, kRate);
    EXPECT_EQ(run->file.info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    ASSERT_EQ(run->file.info.frames, kClipFrames);
  }

  void WriteSession(const qtractortest::QtractorHome& home) const {
    ASSERT_TRUE(kClip.Write(root_ + "/session/clip.wav", kRate));
    const std::vector<unsigned char> bank = e2e::PresetImage::Manual(unit_->AddressValue()).BankBytes();
    qtractortest::QtractorSessionPlan plan;
    plan.name = "export";
    plan.folder = root_ + "/session";
    plan.sampleRate = kRate;
    plan.clipFile = "clip.wav";
    plan.clipFrames = kClipFrames;
    plan.effect = home.Effect();
    plan.effectChunk = bank;
    ASSERT_TRUE(testsupport::WriteFile(Session(), qtractortest::QtractorSessionXml(plan)));
  }

  std::string Session() const { return root_ + "/session/export.qtr"; }

  std::string root_;
  std::unique_ptr<simunit::SimUnit> unit_;
  qtractortest::JackServer jack_;
  ardourtest::ArdourProcess qtractor_;
};

TEST_P(QtractorExportE2E, EverySampleOfTheExportIsTheEffectsFromTheFirstToTheLast) {
  const UnitPace& pace = GetParam();
  ExportRun run;
  int attempt = 1;
  for (;; ++attempt) {
    run = ExportRun{};
    ASSERT_NO_FATAL_FAILURE(Export(pace, attempt, &run));
    EndRun();
    const FrameMismatch played = PlayedMismatch(run.file);
    std::printf("[ qtractor ] export %d: %.3f s of audio in %.3f s, %ld blocks asked for, %ld frames not as due%s%s\n",
                attempt, static_cast<double>(kClipFrames) / kRate, static_cast<double>(run.result.micros) / 1e6,
                run.requests, played.wrong, run.disturbance.empty() ? "" : "; held up: ", run.disturbance.c_str());
    RecordProperty("export_attempts", attempt);
    // An exact export proves the plug-in right however the machine held it up; only an
    // inexact one needs its premises to have held.
    if (run.disturbance.empty() || played.wrong == 0) break;
    // Held up, the plug-in may miss replies, and play silence for them; never anything else.
    EXPECT_EQ(played.wrong, played.silent) << "a held-up export is not the clip negated, nor silent, at "
                                           << played.Text(run.file.info.frames) << "; " << FirstSoundOrigin(run.file);
    // Nothing judged: a machine this busy says nothing of the plug-in (the lines above say
    // what held each export up).
    if (attempt == kAttempts) GTEST_SKIP() << "the machine held up each of " << kAttempts << " exports";
  }
  RecordProperty("export_wall_ms", std::to_string(run.result.micros / 1000));
  RecordProperty("audio_ms", std::to_string(kClipFrames * 1000 / kRate));

  // The dialog exported the session's range, the clip's.
  EXPECT_EQ(run.result.rangeStart, 0);
  EXPECT_EQ(run.result.rangeEnd, kClipFrames);
  // Qtractor fed the plug-in the clip the latency ahead of the frame its time names.
  EXPECT_GE(run.fedFrames, kClipFrames - kLatencyFrames);
  EXPECT_EQ(run.fed.wrong, 0) << "the plug-in was not fed the clip the latency ahead at "
                              << run.fed.Text(run.fedFrames);

  const FrameMismatch played = PlayedMismatch(run.file);
  EXPECT_EQ(played.wrong, 0) << "the export is not the clip negated at " << played.Text(run.file.info.frames) << "; "
                             << FirstSoundOrigin(run.file);
}

INSTANTIATE_TEST_SUITE_P(UnitPace, QtractorExportE2E,
                         testing::Values(UnitPace{"APeriod", 1.0},
                                         UnitPace{"MostOfTheLatency", 0.9 * kLatencyFrames / kPeriod}),
                         [](const testing::TestParamInfo<UnitPace>& info) { return info.param.name; });

}  // namespace
}  // namespace qtractorexport
