// Quorvin FX in Debian's MusE 4.1, bounced with MusE's own Bounce to File (Audio > Render
// Downmix to a File...): MusE freewheels the JACK server and renders many times faster than
// real time, yet answers process level 2 (real time) in every call and gives no time in
// nanoseconds, so the plug-in has only its own clock to tell that it must wait for its unit.
// The unit takes its time, as a real one does: it answers each request one to four periods
// after it came, within the default latency (8 periods). Every sample of the file, from the
// first to the last, must be the clip's negated (the unit negates).
//
// Where: MusE leaves the latency the plug-in reports uncompensated in a bounce. It feeds the
// plug-in the clip at the frame of the timeline the call is for (what the unit was sent shows
// it) and writes what comes back at that same frame, so the clip lands the latency late in
// the file: its frame f is the clip's frame f - latency negated, the latency's first frames
// the silence the plug-in plays before its first reply. The file spans the song's range,
// from the left locator (the clip's start) to the right one (past the clip's end and the
// latency).
//
// The plug-in owes that only while its premises hold: the unit answers within the latency,
// and MusE stays ahead of real time, so that every reply is there before real-time play
// would play it (e2e::RenderDisturbance). A busy machine breaks them now and then; such a
// bounce, unless exact all the same, proves nothing and is made again, the unit's times
// saying why.
//
// MusE runs headless (Qt's offscreen platform) on a JACK server of the test's own, with a
// home of its own. It has no command line for a bounce: a module preloaded into it
// (tests/programs/muse_bounce_driver.cpp) triggers the action, fills in its dialog and
// reports the bounce's end, which MusE shows by releasing its record button.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "ArdourProcess.h"
#include "JackServer.h"
#include "MuseHome.h"
#include "MuseProjectFile.h"
#include "PluginHarness.h"
#include "PreloadedHostDriver.h"
#include "QuorvinLatencySetting.h"
#include "UnitAnswerTimes.h"
#include "codec/Datagrams.h"
#include "sim/ReceivedDatagram.h"
#include "sim/Recorder.h"
#include "sim/SimUnit.h"
#include "test_support.h"
#include "testing/AllocateUnitAddress.h"

namespace musebounce {
namespace {

using std::chrono::milliseconds;

constexpr int kPeriod = 256;
constexpr int kRate = 48000;
// The default latency: 8 unit blocks of the 256 MusE processes, stored as half of it.
constexpr std::uint32_t kHalfLatency = 4;
constexpr long kLatencyFrames = 2 * kHalfLatency * kPeriod;
// The clip: seconds of sound starting within a period of its start, then a little silence.
constexpr long kSoundStart = 37;
constexpr long kSoundEnd = kSoundStart + 4 * kRate;
constexpr long kClipFrames = kSoundEnd + 100;
// The song's range, in MusE's ticks (62.5 frames each): past the clip's end and the
// latency, by more than a period.
constexpr long kRangeTicks = 3200;
constexpr long kRangeFrames = musetest::MuseTicksToFrames(kRangeTicks, kRate);
// MusE bounces whole cycles: the file ends with the period that passes the right locator.
constexpr long kBounceFrames = (kRangeFrames + kPeriod - 1) / kPeriod * kPeriod;
static_assert(kRangeFrames >= kClipFrames + kLatencyFrames + kPeriod, "the range holds the clip the latency late");
// Starting the server and MusE, the project loading: a safety net for a busy machine.
constexpr milliseconds kStartLimit{60000};
// A bounce as slow as real time, on a busy machine: a safety net.
constexpr milliseconds kBounceLimit{60000};
// The file closed after the bounce's end, and the unit's last answer: safety nets.
constexpr milliseconds kFileLimit{20000};
constexpr milliseconds kAnswerLimit{10000};
// Bounces made before the test gives up on a machine that holds up every one.
constexpr int kAttempts = 6;

// The clip's sample at `frame`: where it sounds never silent, and no other frame within
// seconds has it, so that a sample where another belongs, or silence, shows. Exact in
// float, negated too.
float MuseClipSample(long frame, int channel) {
  if (frame < kSoundStart || frame >= kSoundEnd) return 0.0f;
  const long step = (frame + channel * 7919) % 16381 + 1;
  const float magnitude = static_cast<float>(step) / 32768.0f;
  return frame % 2 ? -magnitude : magnitude;
}

bool WriteMuseClip(const std::string& path) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  std::vector<float> frames(2 * static_cast<std::size_t>(kClipFrames));
  for (long frame = 0; frame < kClipFrames; ++frame)
    for (int channel = 0; channel < 2; ++channel)
      frames[2 * static_cast<std::size_t>(frame) + channel] = MuseClipSample(frame, channel);
  const sf_count_t written = sf_writef_float(file, frames.data(), kClipFrames);
  return sf_close(file) == 0 && written == kClipFrames;
}

struct BouncedFile {
  bool read = false;
  SF_INFO info{};
  std::vector<float> samples;  // interleaved

  float Sample(long frame, int channel) const { return samples[2 * static_cast<std::size_t>(frame) + channel]; }
};

BouncedFile ReadBounce(const std::string& path) {
  BouncedFile file;
  SNDFILE* sound = sf_open(path.c_str(), SFM_READ, &file.info);
  if (!sound) return file;
  file.samples.resize(static_cast<std::size_t>(file.info.frames * file.info.channels));
  file.read = sf_readf_float(sound, file.samples.data(), file.info.frames) == file.info.frames;
  sf_close(sound);
  return file;
}

// The sample due at the file's `frame`: the clip the latency late, negated.
float DueSample(long frame, int channel) { return -MuseClipSample(frame - kLatencyFrames, channel); }

// MusE adds a bias far below any sample of the clip to its tracks' audio, against
// denormal numbers: silence there is that bias, and a sample of the clip is unchanged by it.
bool BiasedSilence(float sample) { return std::fabs(sample) < 1e-6f; }

bool AsDue(float got, float due) { return got == due || (due == 0.0f && BiasedSilence(got)); }

// The frames whose samples are not the ones due, and the stretches of them that are silent.
struct BounceMismatch {
  long wrong = 0, silent = 0, last = -1;
  std::string first, firstSounding;
  std::vector<std::pair<long, long>> silentStretches;  // first frame, frames

  void Note(long frame, float got, float want) {
    ++wrong;
    if (BiasedSilence(got)) {
      ++silent;
      if (!silentStretches.empty() && silentStretches.back().first + silentStretches.back().second == frame)
        ++silentStretches.back().second;
      else
        silentStretches.emplace_back(frame, 1);
    }
    if (first.empty())
      first = std::to_string(frame) + " (" + std::to_string(got) + " for " + std::to_string(want) + ")";
    if (!BiasedSilence(got) && firstSounding.empty()) firstSounding = std::to_string(frame);
    last = frame;
  }
  std::string Text(long frames) const {
    std::string text = std::to_string(wrong) + " of " + std::to_string(frames) + " frames (" + std::to_string(silent) +
                       " silent), the first " + first + ", the last " + std::to_string(last);
    if (!silentStretches.empty()) {
      text += "; silent stretches (first frame + frames, " + std::to_string(silentStretches.size()) + "):";
      for (std::size_t i = 0; i < silentStretches.size() && i < 24; ++i)
        text += " " + std::to_string(silentStretches[i].first) + "+" + std::to_string(silentStretches[i].second);
    }
    return text;
  }
};

BounceMismatch BouncedMismatch(const BouncedFile& file) {
  BounceMismatch played;
  for (long frame = 0; frame < file.info.frames; ++frame) {
    for (int channel = 0; channel < 2; ++channel) {
      if (!AsDue(file.Sample(frame, channel), DueSample(frame, channel))) {
        played.Note(frame, file.Sample(frame, channel), DueSample(frame, channel));
        break;
      }
    }
  }
  return played;
}

// Which frame of the clip the file's first sound is, negated: where MusE put the plug-in's
// output when that is not where it is due.
std::string FirstBouncedSound(const BouncedFile& file) {
  for (long frame = 0; frame < file.info.frames; ++frame) {
    if (BiasedSilence(file.Sample(frame, 0)) && BiasedSilence(file.Sample(frame, 1))) continue;
    for (long from = kSoundStart; from < kSoundEnd; ++from)
      if (-MuseClipSample(from, 0) == file.Sample(frame, 0) && -MuseClipSample(from, 1) == file.Sample(frame, 1))
        return "the first sound, at frame " + std::to_string(frame) + ", is the clip's frame " + std::to_string(from) +
               " negated";
    return "the first sound, at frame " + std::to_string(frame) + ", is no frame of the clip negated";
  }
  return "the bounce is silent";
}

struct UnitLateness {
  std::string name;
  double answerAfterPeriods;  // how long after a request the unit answers it
};

void PrintTo(const UnitLateness& lateness, std::ostream* out) {
  *out << lateness.name << ": the unit answering " << lateness.answerAfterPeriods << " periods of " << kPeriod
       << " after a request, the latency " << kLatencyFrames / kPeriod << " periods";
}

// One bounce in a MusE of its own, and what the unit saw of it.
struct BounceRun {
  realhosts::PreloadedHostDriver::Result result;
  std::string cutShort;  // why MusE's bounce holds less than the range, if it does
  std::string disturbance;
  long requests = 0;
  // The clip's frames as the plug-in was fed them, against the frame its time names.
  long fedWrong = 0, fedFrames = 0;
  std::string fedFirst;
  BouncedFile file;
};

class PluginMuseBounce : public testing::TestWithParam<UnitLateness> {
 protected:
  void SetUp() override {
    if (!musetest::MuseHome::Installed() || !qtractortest::JackServer::Installed())
      GTEST_FAIL() << "Debian's muse or jackd2 package is not installed (scripts/setup installs them)";
    ASSERT_TRUE(realhosts::StoreQuorvinHalfLatency(kHalfLatency));
  }

  void TearDown() override { EndRun(); }

  // Ends the programs of a run and removes its folder.
  void EndRun() {
    muse_.Stop();
    jack_.Stop();
    if (unit_) unit_->Stop();
    unit_.reset();
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
    root_.clear();
  }

  // Bounces the project once, everything afresh in a folder of the attempt's own.
  void Bounce(const UnitLateness& lateness, int attempt, BounceRun* run) {
    root_ = testsupport::WinRoot() + "/muse-" + std::to_string(attempt);
    std::filesystem::create_directories(root_ + "/project");
    const musetest::MuseHome home(root_);
    const realhosts::PreloadedHostDriver driver(root_, "libmuse_bounce_driver.so", "PELORIN_MUSE_BOUNCE");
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
        std::chrono::microseconds(static_cast<long>(lateness.answerAfterPeriods * kPeriod * 1e6 / kRate));
    config.streaming.answered = [answers](const unitcodec::AudioRequestDatagram& request) {
      answers->Note(request.head.sequence);
    };
    unit_ = std::make_unique<simunit::SimUnit>(config);
    ASSERT_TRUE(unit_->Start(&why)) << why;
    ASSERT_NO_FATAL_FAILURE(WriteProject());

    const std::string server = "pelorin-muse-bounce-" + std::to_string(getpid());
    const std::vector<std::string> environment = home.Environment(server);
    ASSERT_TRUE(jack_.Start(server, kRate, kPeriod, environment, root_ + "/jackd.log", &why)) << why;
    const std::string log = root_ + "/muse.log";
    ASSERT_TRUE(muse_.Start(home.Command(Project()), driver.Environment(environment), log, root_));
    // The plug-in's module in MusE's process: the project loaded it.
    const auto effectLoaded = [&] {
      return testsupport::ReadFile("/proc/" + std::to_string(muse_.Pid()) + "/maps").find(home.Effect()) !=
             std::string::npos;
    };
    // MusE names its main window after the project once it is open.
    const bool up = testsupport::WaitUntil(
        [&] { return !muse_.Running() || (driver.Ready("MusE Project: bounce") && effectLoaded()); }, kStartLimit);
    ASSERT_TRUE(up && muse_.Running()) << "the project was not open with the plug-in and the bounce driver before "
                                       << "MusE " << (up ? "ended" : "gave up") << ":\n"
                                       << testsupport::ReadFile(log);

    const std::string bounced = root_ + "/bounce.wav";
    ASSERT_TRUE(driver.Request(bounced));
    run->result = driver.Await(kBounceLimit);
    ASSERT_TRUE(run->result.done) << run->result.why << "\n" << testsupport::ReadFile(log);
    // MusE closes the file in its own threads once the bounce has ended: whole once its
    // header counts the range's periods.
    const bool closed = testsupport::WaitUntil(
        [&] {
          run->file = ReadBounce(bounced);
          return run->file.read && run->file.info.frames == kBounceFrames;
        },
        kFileLimit);
    muse_.Stop();
    // Now and then MusE releases its record button a period after it pressed it, and the
    // file holds that period: MusE's own stop, before the plug-in was asked for much.
    if (!closed) {
      run->cutShort = "MusE ended the bounce after " + std::to_string(run->result.micros) + " us with " +
                      std::to_string(run->file.info.frames) + " of " + std::to_string(kBounceFrames) + " frames";
      return;
    }

    const simunit::Recorder& recording = unit_->Streaming().Recording();
    const std::vector<simunit::ReceivedDatagram> requests = recording.Received(unitcodec::DatagramKind::AudioRequest);
    run->requests = static_cast<long>(requests.size());
    // The unit answers in the order the requests came: after the last, every answer is in.
    if (!requests.empty()) answers->Await(requests.back().request->head.sequence, kAnswerLimit);
    run->disturbance = e2e::RenderDisturbance(requests, answers->Sent(), kLatencyFrames / kPeriod,
                                              std::chrono::duration<double, std::micro>(kPeriod * 1e6 / kRate),
                                              static_cast<std::uint32_t>(kBounceFrames / kPeriod), "MusE");
    for (const auto& datagram : recording.Received(unitcodec::DatagramKind::Audio)) {
      const unitcodec::AudioDatagram& audio = *datagram.audio;
      const auto at = static_cast<long>(audio.head.time.samplePos);
      for (std::size_t i = 0; i < audio.frames; ++i, ++run->fedFrames) {
        for (int channel = 0; channel < 2; ++channel) {
          const long frame = at + static_cast<long>(i);
          const float got = audio.Sample(static_cast<std::size_t>(channel), i);
          // MusE's bias reaches the plug-in's input too.
          if (!AsDue(got, MuseClipSample(frame, channel))) {
            if (run->fedWrong++ == 0)
              run->fedFirst = std::to_string(frame) + " (" + std::to_string(got) + " for " +
                              std::to_string(MuseClipSample(frame, channel)) + ")";
            break;
          }
        }
      }
    }
    EXPECT_EQ(run->file.info.channels, 2);
    EXPECT_EQ(run->file.info.samplerate, kRate);
    EXPECT_EQ(run->file.info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  }

  void WriteProject() const {
    ASSERT_TRUE(WriteMuseClip(root_ + "/project/clip.wav"));
    musetest::MuseProjectPlan plan;
    plan.sampleRate = kRate;
    plan.clipFile = root_ + "/project/clip.wav";
    plan.clipFrames = kClipFrames;
    plan.effectChunk = e2e::PresetImage::Manual(unit_->AddressValue()).BankBytes();
    plan.rangeTicks = kRangeTicks;
    ASSERT_TRUE(testsupport::WriteFile(Project(), musetest::MuseProjectXml(plan)));
  }

  std::string Project() const { return root_ + "/project/bounce.med"; }

  std::string root_;
  std::unique_ptr<simunit::SimUnit> unit_;
  qtractortest::JackServer jack_;
  ardourtest::ArdourProcess muse_;
};

TEST_P(PluginMuseBounce, EverySampleOfTheBounceIsTheEffectsTheLatencyLate) {
  const UnitLateness& lateness = GetParam();
  BounceRun run;
  int attempt = 1;
  for (;; ++attempt) {
    run = BounceRun{};
    ASSERT_NO_FATAL_FAILURE(Bounce(lateness, attempt, &run));
    EndRun();
    if (!run.cutShort.empty()) {
      std::printf("[ muse ] bounce %d: %s\n", attempt, run.cutShort.c_str());
      ASSERT_LT(attempt, kAttempts) << "MusE cut each of " << kAttempts << " bounces short";
      continue;
    }
    const BounceMismatch played = BouncedMismatch(run.file);
    std::printf("[ muse ] bounce %d: %.3f s of audio in %.3f s, %ld blocks asked for, %ld frames not as due%s%s\n",
                attempt, static_cast<double>(kBounceFrames) / kRate, static_cast<double>(run.result.micros) / 1e6,
                run.requests, played.wrong, run.disturbance.empty() ? "" : "; held up: ", run.disturbance.c_str());
    RecordProperty("bounce_attempts", attempt);
    // An exact bounce proves the plug-in right however the machine held it up; only an
    // inexact one needs its premises to have held.
    if (run.disturbance.empty() || played.wrong == 0) break;
    // Held up, the plug-in may miss replies, and play silence for them; never anything else.
    EXPECT_EQ(played.wrong, played.silent) << "a held-up bounce is not the clip negated, nor silent, at "
                                           << played.Text(run.file.info.frames) << "; " << FirstBouncedSound(run.file);
    if (attempt == kAttempts) GTEST_SKIP() << "the machine held up each of " << kAttempts << " bounces";
  }
  RecordProperty("bounce_wall_ms", std::to_string(run.result.micros / 1000));
  RecordProperty("audio_ms", std::to_string(kBounceFrames * 1000 / kRate));

  // What MusE fed the plug-in, against the frame its time names: MusE also calls it with the
  // transport standing (silence at the range's start), so this is shown, not judged.
  std::printf("[ muse ] fed %ld frames, %ld not the clip at the frame their time names (the first %s)\n", run.fedFrames,
              run.fedWrong, run.fedFirst.c_str());

  const BounceMismatch played = BouncedMismatch(run.file);
  EXPECT_EQ(played.wrong, 0) << "the bounce is not the clip negated the latency late at "
                             << played.Text(run.file.info.frames) << "; " << FirstBouncedSound(run.file);
}

INSTANTIATE_TEST_SUITE_P(UnitLate, PluginMuseBounce,
                         testing::Values(UnitLateness{"OnePeriod", 1.0}, UnitLateness{"FourPeriods", 4.0}),
                         [](const testing::TestParamInfo<UnitLateness>& info) { return info.param.name; });

}  // namespace
}  // namespace musebounce
