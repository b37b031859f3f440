// Quorvin FX in Debian's MusE 4.1, bounced with MusE's own Bounce to File (Audio > Render
// Downmix to a File...): MusE freewheels the JACK server and renders many times faster than
// real time, yet answers process level 2 (real time) in every call and gives no time in
// nanoseconds, so the plug-in has only its own clock to tell that it must wait for its unit.
// The unit takes its time, as a real one does: it answers each request one to four periods
// after it came, within the default latency (8 periods).
//
// What the plug-in owes: every sample it plays is the negation (the unit negates) of the one
// it was fed the latency earlier in its calls, silence before its first. MusE leaves that
// latency uncompensated in a bounce, and does not always feed the clip at the frame a call's
// time names: at this pace its disk reads fall behind (silence, or frames it fed before), a
// position stands for a call now and then, and it calls the plug-in with the transport
// standing before and after. So the file is judged against what the plug-in was fed, as the
// unit received it call by call; what MusE fed against the clip is only shown.
//
// The plug-in owes that only while its premises hold: the unit answers within the latency,
// and MusE stays ahead of real time, so that every reply is there before real-time play
// would play it (e2e::RenderDisturbance). A busy machine breaks them now and then; the
// plug-in then plays silence for a reply it missed, never anything else, and such a bounce,
// unless exact all the same, proves nothing and is made again, the unit's times saying why.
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
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "ArdourProcess.h"
#include "ExportedWave.h"
#include "FedStream.h"
#include "FrameMismatch.h"
#include "JackServer.h"
#include "MuseHome.h"
#include "MuseProjectFile.h"
#include "PluginHarness.h"
#include "PreloadedHostDriver.h"
#include "QuorvinLatencySetting.h"
#include "SignatureClip.h"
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
using testsupport::ExportedWave;
using testsupport::FedStream;
using testsupport::FrameMismatch;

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

// The clip: no other frame within 32762 has a sounding frame's samples, far past the latency.
constexpr testsupport::SignatureClip kClip{kSoundStart, kSoundEnd, kClipFrames};

// MusE adds a bias far below any sample of the clip to its tracks' audio, against
// denormal numbers: silence there is that bias, and a sample of the clip is unchanged by it.
bool BiasedSilence(float sample) { return std::fabs(sample) < 1e-6f; }

bool AsDue(float got, float due) { return got == due || (BiasedSilence(due) && BiasedSilence(got)); }

// Where the bounced file lies in the plug-in's calls, and what each of its frames owes: the
// negation of the frame fed the latency earlier in the calls (silence before the first).
struct BounceInCalls {
  const ExportedWave& file;
  const FedStream& fed;
  long start = 0;  // the frame of the calls that is the file's first

  float Due(long frame, int channel) const {
    const long source = start + frame - kLatencyFrames;
    return source < 0 ? 0.0f : -fed.Sample(source, channel);
  }
  bool Exact(long frame) const {
    return AsDue(file.Sample(frame, 0), Due(frame, 0)) && AsDue(file.Sample(frame, 1), Due(frame, 1));
  }
  bool Silent(long frame) const { return BiasedSilence(file.Sample(frame, 0)) && BiasedSilence(file.Sample(frame, 1)); }

  // Which fed frame the file's `frame` is the negation of, the nearest to the one due.
  std::string Origin(long frame) const {
    const long due = start + frame - kLatencyFrames;
    long found = -1;
    for (long source = 0; source < fed.Frames(); ++source)
      if (-fed.Sample(source, 0) == file.Sample(frame, 0) && -fed.Sample(source, 1) == file.Sample(frame, 1) &&
          (found < 0 || std::labs(source - due) < std::labs(found - due)))
        found = source;
    const std::string clipFrame = [&] {
      const long of = kClip.NegatedFrameOf(file.Sample(frame, 0), file.Sample(frame, 1), frame - kLatencyFrames);
      return of < 0 ? std::string("no frame of the clip") : "the clip's frame " + std::to_string(of);
    }();
    const std::string what = "frame " + std::to_string(frame) + " (the calls' " + std::to_string(start + frame) +
                             ") is " + clipFrame + " negated, ";
    if (found < 0) return what + "no fed frame's negation";
    return what + "fed frame " + std::to_string(found) + "'s negation, " + std::to_string(start + frame - found) +
           " frames before it where " + std::to_string(kLatencyFrames) + " are due";
  }
};

// The file's frames against the plug-in's duty: exact, silent where the fed input was not
// (a reply missed), or wrong (anything else, a wrong delay above all).
struct BounceDuty {
  long exact = 0;
  FrameMismatch silent, wrong;

  explicit BounceDuty(const BounceInCalls& bounce) {
    for (long frame = 0; frame < bounce.file.info.frames; ++frame) {
      if (bounce.Exact(frame))
        ++exact;
      else
        (bounce.Silent(frame) ? silent : wrong).Note(frame, bounce.file.Sample(frame, 0), bounce.Due(frame, 0));
    }
  }
  // For whoever reads a wrong bounce: what the first frame of each of the first stretches is.
  std::string WrongOrigins(const BounceInCalls& bounce) const {
    std::string text;
    for (std::size_t i = 0; i < wrong.stretches.size() && i < 8; ++i)
      text += "\n  " + std::to_string(wrong.stretches[i].length) + " frames from " +
              bounce.Origin(wrong.stretches[i].start);
    return text;
  }
};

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
  long fedNotClip = 0;
  std::string fedFirst;
  FedStream fed;
  ExportedWave file;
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
          run->file = ExportedWave::Read(bounced);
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
    const std::vector<simunit::ReceivedDatagram> fed = recording.Received(unitcodec::DatagramKind::Audio);
    run->fed = FedStream::FromReceived(fed, kPeriod);
    for (const auto& datagram : fed) {
      const unitcodec::AudioDatagram& audio = *datagram.audio;
      const auto at = static_cast<long>(audio.head.time.samplePos);
      for (std::size_t i = 0; i < audio.frames; ++i) {
        for (int channel = 0; channel < 2; ++channel) {
          const long frame = at + static_cast<long>(i);
          const float got = audio.Sample(static_cast<std::size_t>(channel), i);
          // MusE's bias reaches the plug-in's input too.
          if (!AsDue(got, kClip.Sample(frame, channel))) {
            if (run->fedNotClip++ == 0)
              run->fedFirst = std::to_string(frame) + " (" + std::to_string(got) + " for " +
                              std::to_string(kClip.Sample(frame, channel)) + ")";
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
    ASSERT_TRUE(kClip.Write(root_ + "/project/clip.wav", kRate));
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

TEST_P(PluginMuseBounce, EverySampleOfTheBounceIsWhatThePluginWasFedNegatedTheLatencyLate) {
  const UnitLateness& lateness = GetParam();
  BounceRun run;
  int attempt = 1;
  for (;; ++attempt) {
    run = BounceRun{};
    ASSERT_NO_FATAL_FAILURE(Bounce(lateness, attempt, &run));
    EndRun();
    const long lastPlayed = run.fed.LastPlayingCall();
    // What the plug-in was fed must be known whole to judge what it played.
    const std::string unjudged = !run.cutShort.empty()  ? run.cutShort
                                 : !run.fed.gap.empty() ? "what the plug-in was fed is not whole: " + run.fed.gap
                                 : lastPlayed < 0       ? std::string("MusE's transport never played")
                                                        : std::string();
    if (!unjudged.empty()) {
      std::printf("[ muse ] bounce %d: %s\n", attempt, unjudged.c_str());
      ASSERT_LT(attempt, kAttempts) << "no bounce of " << kAttempts << " could be judged";
      continue;
    }
    // MusE writes the file from the plug-in's calls up to the one whose period passes the
    // right locator, the last in which its transport played; its first calls of a bounce are
    // not always playing (its position stands for one now and then), so the file is found
    // from its end. Found by the transport, not by what the plug-in played, a delay the
    // plug-in got wrong from its first call still shows.
    const BounceInCalls bounce{run.file, run.fed, (lastPlayed + 1) * kPeriod - kBounceFrames};
    ASSERT_GE(bounce.start, 0) << "the plug-in was called for " << run.fed.Frames() << " frames, fewer than the bounce";
    const BounceDuty duty(bounce);
    std::printf(
        "[ muse ] bounce %d: %.3f s of audio in %.3f s, %ld blocks asked for, from frame %ld of the calls: "
        "%ld frames exact, %ld silent, %ld wrong%s%s\n",
        attempt, static_cast<double>(kBounceFrames) / kRate, static_cast<double>(run.result.micros) / 1e6, run.requests,
        bounce.start, duty.exact, duty.silent.wrong, duty.wrong.wrong,
        run.disturbance.empty() ? "" : "; held up: ", run.disturbance.c_str());
    // What MusE fed the plug-in, against the frame its time names: MusE also calls it with the
    // transport standing, and its disk reads fall behind a bounce many times faster than real
    // time, so this tells of MusE and is shown, not judged.
    std::printf("[ muse ] fed %ld frames, %ld not the clip at the frame their time names (the first %s)\n",
                run.fed.Frames(), run.fedNotClip, run.fedFirst.c_str());
    RecordProperty("bounce_attempts", attempt);
    // However the machine held it up, the plug-in plays what it was fed at its delay, or
    // silence where a reply missed it; never anything else.
    ASSERT_EQ(duty.wrong.wrong, 0) << "the bounce is neither what the plug-in was fed, negated the latency late, nor "
                                   << "silent, at " << duty.wrong.Text(run.file.info.frames)
                                   << duty.WrongOrigins(bounce);
    // A silent reply proves the plug-in wrong only where its premises held.
    if (run.disturbance.empty() || duty.silent.wrong == 0) {
      EXPECT_EQ(duty.silent.wrong, 0) << "the bounce is silent where the plug-in was fed sound the latency before, at "
                                      << duty.silent.Text(run.file.info.frames);
      break;
    }
    if (attempt == kAttempts) GTEST_SKIP() << "the machine held up each of " << kAttempts << " bounces";
  }
  RecordProperty("bounce_wall_ms", std::to_string(run.result.micros / 1000));
  RecordProperty("audio_ms", std::to_string(kBounceFrames * 1000 / kRate));
}

INSTANTIATE_TEST_SUITE_P(UnitLate, PluginMuseBounce,
                         testing::Values(UnitLateness{"OnePeriod", 1.0}, UnitLateness{"FourPeriods", 4.0}),
                         [](const testing::TestParamInfo<UnitLateness>& info) { return info.param.name; });

}  // namespace
}  // namespace musebounce
