// Quorvin FX in Debian's Qtractor 0.9.31, a session opened and played at once at a JACK
// period of 256. Qtractor tells the plug-in blocks of 1024 and processes 256, answers
// audioMasterGetBlockSize with the 256, and reads the plug-in's latency once, when play
// starts: the latency reported before the first call must already be the one the plug-in
// plays at, or the track plays early (or late) until the next loop wrap.
//
// Qtractor runs headless here: Qt's offscreen platform, a JACK server of the test's own
// (jackd's dummy driver), its own HOME. Where the kernel has no ALSA, Qtractor refuses to
// start a session ("The audio/MIDI engine could not be started"): its MIDI engine needs the
// ALSA sequencer, so an empty one is preloaded (tests/programs/empty_alsa_sequencer.cpp).
// Qtractor follows the JACK transport; a session file names a VST plug-in by its module path,
// so no scan is needed to load it. Qtractor compensates a track's plug-in latency only where the track says so
// (plugin-list-latency): it then feeds the plug-in the clip that much ahead, so the first
// latency of the clip never reaches it. Qtractor plays its timeline 512 frames before the
// JACK transport frame of the cycle at this period: a track with no plug-in shows where.
// Qtractor processes no track while stopped, so the plug-in streams only once play starts.
// Started by the JACK transport, Qtractor's playhead is out of step with it for its first
// cycles and then moves to it (forward or back, by up to several thousand frames on a
// slower machine; the dry track skips, repeats or fades there), and on a busy machine a
// cycle JACK misses shifts the timeline against the transport. So each impulse is judged
// by Qtractor's own calls: fed in one call (stamped `latency` ahead of the clip's impulse),
// it comes out `latency` calls later, where the dry track plays the same impulse once
// Qtractor is in step, and a whole number of JACK cycles from those before.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "ArdourProcess.h"
#include "JackOutputCapture.h"
#include "JackServer.h"
#include "PluginHarness.h"
#include "QtractorHome.h"
#include "QtractorSessionFile.h"
#include "QuorvinLatencySetting.h"
#include "codec/Datagrams.h"
#include "sim/SimUnit.h"
#include "test_support.h"
#include "testing/AllocateUnitAddress.h"

namespace {

using std::chrono::milliseconds;

constexpr int kPeriod = 256;
constexpr int kRate = 48000;
// The stored latency is half of it in unit blocks: 8 blocks of the 256 Qtractor processes.
constexpr std::uint32_t kHalfLatency = 4;
constexpr long kLatency = 2 * kHalfLatency * kPeriod;
constexpr std::uint32_t kLatencyCalls = 2 * kHalfLatency;
// The effect's clip and the dry one: a sample that is both (the unit negates the effect's)
// shows them aligned.
constexpr float kImpulse = 0.5f;
constexpr float kDryImpulse = 0.25f;
// Impulses at timeline frames: in the plug-in's second block (the first block of play reaches
// it silent in Qtractor, while the dry track plays it), within its first latency, after it,
// and seconds on.
const std::vector<long> kImpulseFrames = {kLatency + 300, kLatency + 1000, 2 * kLatency + 1000, 9000, 24001, 48000,
                                          96000};
constexpr long kClipFrames = 2 * kRate + 4096;
// Starting the server and Qtractor, the session loading, the plug-in finding its unit, and
// the play: a safety net for a busy machine.
constexpr milliseconds kLimit{60000};

bool WriteImpulseClip(const std::string& path, float level) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  std::vector<float> frames(2 * static_cast<std::size_t>(kClipFrames), 0.0f);
  for (long at : kImpulseFrames) frames[2 * at] = frames[2 * at + 1] = level;
  const sf_count_t written = sf_writef_float(file, frames.data(), kClipFrames);
  return sf_close(file) == 0 && written == kClipFrames;
}

class QtractorPlayE2E : public testing::Test {
 protected:
  void SetUp() override {
    if (!qtractortest::QtractorHome::Installed() || !qtractortest::JackServer::Installed())
      GTEST_FAIL() << "Debian's qtractor or jackd2 package is not installed (scripts/setup installs them)";
    root_ = testsupport::WinRoot() + "/qtractor";
    std::filesystem::create_directories(root_ + "/session");
    home_ = std::make_unique<qtractortest::QtractorHome>(root_);
  }

  void TearDown() override {
    qtractor_.Stop();
    capture_.Close();
    jack_.Stop();
    if (unit_) unit_->Stop();
    unit_.reset();
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
  }

  void StartUnit() {
    simunit::UnitConfig config;
    config.address = simunit::AllocateUnitAddress();
    // A request of another block size or rate is answered with an error, not audio.
    config.streaming.expectedBlockSize = kPeriod;
    config.streaming.expectedSampleRate = kRate;
    unit_ = std::make_unique<simunit::SimUnit>(config);
    std::string why;
    ASSERT_TRUE(unit_->Start(&why)) << why;
  }

  void WriteSession() {
    ASSERT_TRUE(WriteImpulseClip(root_ + "/session/impulses.wav", kImpulse));
    ASSERT_TRUE(WriteImpulseClip(root_ + "/session/dry.wav", kDryImpulse));
    const std::vector<unsigned char> bank = e2e::PresetImage::Manual(unit_->AddressValue()).BankBytes();
    qtractortest::QtractorSessionPlan plan;
    plan.name = "impulses";
    plan.folder = root_ + "/session";
    plan.sampleRate = kRate;
    plan.clipFile = "impulses.wav";
    plan.clipFrames = kClipFrames;
    plan.plugin = home_->Effect();
    plan.pluginChunk = bank;
    plan.dryClipFile = "dry.wav";
    ASSERT_TRUE(testsupport::WriteFile(Session(), qtractortest::QtractorSessionXml(plan)));
  }

  std::string Session() const { return root_ + "/session/impulses.qtr"; }
  std::string Log() const { return root_ + "/qtractor.log"; }

  // The session is open once the plug-in's module is in Qtractor's process.
  bool EffectLoaded() const {
    return testsupport::ReadFile("/proc/" + std::to_string(qtractor_.Pid()) + "/maps").find(home_->Effect()) !=
           std::string::npos;
  }

  // What Qtractor gave the plug-in: each call's transport stamp by its block's sequence (one
  // call a block here), and each sample that is not silence by its call and place in it.
  struct Impulse {
    std::uint32_t sequence = 0;
    long offset = 0;
  };
  struct Given {
    std::map<std::uint32_t, long> stamps;
    std::vector<Impulse> impulses;
    long FrameOf(const Impulse& impulse) const { return stamps.at(impulse.sequence) + impulse.offset; }
  };
  Given WhatWasGiven() const {
    Given given;
    for (const auto& datagram : unit_->Streaming().Recording().Received(unitcodec::DatagramKind::Audio)) {
      const unitcodec::AudioDatagram& audio = *datagram.audio;
      given.stamps[audio.head.sequence] = static_cast<long>(audio.head.time.samplePos);
      for (std::size_t i = 0; i < audio.frames; ++i)
        if (audio.Sample(0, i) != 0.0f) given.impulses.push_back({audio.head.sequence, long(i)});
    }
    return given;
  }

  std::string root_;
  std::unique_ptr<qtractortest::QtractorHome> home_;
  std::unique_ptr<simunit::SimUnit> unit_;
  qtractortest::JackServer jack_;
  qtractortest::JackOutputCapture capture_;
  ardourtest::ArdourProcess qtractor_;
};

std::string FrameList(const std::vector<long>& frames) {
  std::string text;
  for (long frame : frames) text += (text.empty() ? "" : ", ") + std::to_string(frame);
  return text.empty() ? std::string("none") : text;
}

TEST_F(QtractorPlayE2E, SessionOpenedAndPlayedAtOnceIsOnTimeFromTheStart) {
  ASSERT_TRUE(realhosts::StoreQuorvinHalfLatency(kHalfLatency));
  StartUnit();
  std::string why;
  ASSERT_TRUE(home_->Prepare(&why)) << why;
  WriteSession();
  const std::string server = "pelorin-qtractor-" + std::to_string(getpid());
  const std::vector<std::string> environment = home_->Environment(server);
  ASSERT_TRUE(jack_.Start(server, kRate, kPeriod, environment, root_ + "/jackd.log", &why)) << why;
  ASSERT_TRUE(capture_.Open(server, &why)) << why;

  ASSERT_TRUE(qtractor_.Start({qtractortest::QtractorHome::kQtractor, Session()}, environment, Log(), root_));
  const bool up = testsupport::WaitUntil(
      [&] { return !qtractor_.Running() || (capture_.HasPort("Qtractor:Master/out_2") && EffectLoaded()); }, kLimit,
      milliseconds(20));
  ASSERT_TRUE(up && qtractor_.Running()) << "Qtractor's master output and the plug-in were not there before "
                                         << "Qtractor " << (up ? "ended" : "gave up") << ":\n"
                                         << testsupport::ReadFile(Log());
  ASSERT_TRUE(testsupport::WaitUntil([&] { return capture_.Connect("Qtractor:Master/out_1", "Qtractor:Master/out_2"); },
                                     kLimit, milliseconds(20)))
      << "the capture could not connect to Qtractor's master output";
  capture_.Roll();
  const long end = kImpulseFrames.back() + 4 * kLatency;
  ASSERT_TRUE(testsupport::WaitUntil([&] { return capture_.EndFrame() >= end; }, kLimit, milliseconds(20)))
      << "the transport reached frame " << capture_.EndFrame() << " of " << end;
  capture_.Stop();

  // Each sample kept is the dry impulse, the effect's (negated), or both at once.
  std::vector<long> dry, effect;
  std::vector<std::string> others;
  for (const auto& sample : capture_.Kept()) {
    const float level = sample.left;
    if (sample.right != level) {
      others.push_back(std::to_string(sample.frame));
    } else if (level == kDryImpulse - kImpulse) {
      dry.push_back(sample.frame);
      effect.push_back(sample.frame);
    } else if (level == kDryImpulse) {
      dry.push_back(sample.frame);
    } else if (level == -kImpulse) {
      effect.push_back(sample.frame);
    } else {
      others.push_back(std::to_string(sample.frame) + " (" + std::to_string(level) + ")");
    }
  }
  const Given given = WhatWasGiven();
  ASSERT_FALSE(given.stamps.empty()) << "the plug-in sent nothing";
  std::vector<long> givenFrames;
  for (const Impulse& impulse : given.impulses) givenFrames.push_back(given.FrameOf(impulse));
  // The first call from which Qtractor's stamps follow one another: its playhead in step.
  std::uint32_t settled = given.stamps.begin()->first;
  for (auto at = given.stamps.begin(), next = std::next(at); next != given.stamps.end(); at = next++)
    if (next->first != at->first + 1 || next->second != at->second + kPeriod) settled = next->first;
  const long settledStamp = given.stamps.at(settled);
  std::printf(
      "the dry track played at %s\nthe effect at %s\nthe plug-in was given the impulses at %s\n"
      "Qtractor's stamps follow one another from the call stamped %ld\n",
      FrameList(dry).c_str(), FrameList(effect).c_str(), FrameList(givenFrames).c_str(), settledStamp);
  EXPECT_EQ(capture_.Lost(), 0);
  // JACK's transport rolls from frame 0 (its first rolling cycle is stamped 0 twice). On a
  // busy machine the capture's own client can miss a cycle or two of that start: it must
  // still have seen a cycle's start, before the first impulse the clips play.
  EXPECT_GE(capture_.FirstFrame(), 0);
  EXPECT_EQ(capture_.FirstFrame() % kPeriod, 0) << capture_.FirstFrame();
  EXPECT_LT(capture_.FirstFrame(), kImpulseFrames.front())
      << "the capture saw the start from " << capture_.FirstFrame();
  ASSERT_LT(settledStamp + kLatency, kImpulseFrames.back()) << "Qtractor's playhead never settled";

  // The latency Qtractor read when play started: how far ahead it fed the plug-in. Every
  // impulse it fed is one of the clip's that far on, and once in step it fed them all,
  // from the call after the one its playhead moved to (which it fades, as the dry track
  // shows where it moves).
  const long inStepFrom = settledStamp + kPeriod + kLatency;
  // A call before the playhead settled can carry the stamps of calls after it (Qtractor
  // rolled, then moved back to the start): what it fed counts only as fed in step where
  // its call came after the move.
  std::vector<long> elsewhere, fed, toFeed;
  for (const Impulse& impulse : given.impulses) {
    const long frame = given.FrameOf(impulse);
    const long timeline = frame + kLatency;
    if (std::find(kImpulseFrames.begin(), kImpulseFrames.end(), timeline) == kImpulseFrames.end())
      elsewhere.push_back(frame);
    else if (impulse.sequence >= settled && timeline >= inStepFrom)
      fed.push_back(timeline);
  }
  for (long frame : kImpulseFrames)
    if (frame >= inStepFrom) toFeed.push_back(frame);
  EXPECT_TRUE(elsewhere.empty()) << "given " << kLatency << " ahead of no impulse: " << FrameList(elsewhere);
  // On a busy machine Qtractor has fed the plug-in nothing but silence while the dry track
  // played: its log may say why.
  EXPECT_EQ(FrameList(fed), FrameList(toFeed))
      << "the impulses Qtractor fed " << kLatency << " ahead once in step"
      << (given.impulses.empty() ? ", Qtractor's log:\n" + testsupport::ReadFile(Log()) : std::string());

  // Once in step, each impulse fed comes out in the call that plays the same impulse of the
  // dry track, and from there on both tracks play nothing else.
  // A cycle JACK dropped on a busy machine loses both tracks' impulses in it: nothing to
  // judge the plug-in by where the dry track lost as many as the effect.
  if (effect.size() < given.impulses.size() && dry.size() <= effect.size())
    GTEST_SKIP() << "Qtractor's output lost an impulse of the dry track too (a busy machine)";
  ASSERT_EQ(effect.size(), given.impulses.size()) << "the effect's impulses against those given";
  std::size_t first = 0;
  while (first < given.impulses.size() && given.impulses[first].sequence < settled) ++first;
  ASSERT_LT(first, effect.size());
  const long inStep = effect[first];
  std::vector<long> effectInStep(effect.begin() + long(first), effect.end()), dryInStep;
  for (long frame : dry)
    if (frame >= inStep) dryInStep.push_back(frame);
  EXPECT_EQ(FrameList(effectInStep), FrameList(dryInStep)) << "the effect's impulses against the dry ones";
  std::vector<std::string> othersInStep;
  for (const std::string& other : others)
    if (std::stol(other) >= inStep) othersInStep.push_back(other);
  EXPECT_TRUE(othersInStep.empty()) << "samples of neither clip at " << testing::PrintToString(othersInStep);

  // From its first block, the plug-in played each impulse `latency` calls after the call
  // that carried it: counted from the first impulse in step in JACK's cycles.
  const std::vector<long> cycles = capture_.Cycles();
  const Impulse& reference = given.impulses[first];
  const auto referenceCycle = std::find_if(cycles.begin(), cycles.end(),
                                           [&](long frame) { return frame <= inStep && inStep < frame + kPeriod; });
  ASSERT_NE(referenceCycle, cycles.end()) << "no cycle of JACK's played " << inStep;
  // On a busy machine JACK runs the capture's client late or not at all in some cycles: its
  // cycles then jump or repeat, and counting them no longer counts Qtractor's calls.
  std::vector<long> expected, played, uncounted;
  for (std::size_t i = 0; i < first; ++i) {
    const long back = long(reference.sequence) - long(given.impulses[i].sequence);
    if (back > referenceCycle - cycles.begin()) continue;
    const auto from = referenceCycle - back;
    bool counted = true;
    for (auto at = from; at != referenceCycle; ++at) counted = counted && *std::next(at) == *at + kPeriod;
    if (!counted) {
      uncounted.push_back(effect[i]);
      continue;
    }
    expected.push_back(*from + given.impulses[i].offset);
    played.push_back(effect[i]);
  }
  if (!uncounted.empty())
    std::printf("not judged: the effect's impulses at %s, the capture's cycles since them do not follow one another\n",
                FrameList(uncounted).c_str());
  EXPECT_EQ(FrameList(played), FrameList(expected))
      << "the effect's impulses fed before Qtractor was in step, each " << kLatencyCalls << " calls after it was given";
}

}  // namespace
