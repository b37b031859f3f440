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
#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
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
    if (!testsupport::SanitizerRuntimes().empty())
      GTEST_SKIP() << "a sanitizer build: Qtractor is not built with the sanitizer runtime our sanitized modules need; "
                      "the release build runs this test";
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
    plan.effect = home_->Effect();
    plan.effectChunk = bank;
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

  // Where the plug-in was given each sample that is not silence, by the transport frame
  // Qtractor's time information names for its block.
  std::vector<long> FramesGiven() const {
    std::vector<long> frames;
    for (const auto& datagram : unit_->Streaming().Recording().Received(unitcodec::DatagramKind::Audio)) {
      const unitcodec::AudioDatagram& audio = *datagram.audio;
      for (std::size_t i = 0; i < audio.frames; ++i)
        if (audio.Sample(0, i) != 0.0f) frames.push_back(static_cast<long>(audio.head.time.samplePos) + long(i));
    }
    return frames;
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
  ASSERT_TRUE(capture_.Connect("Qtractor:Master/out_1", "Qtractor:Master/out_2"));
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
  const std::vector<long> given = FramesGiven();
  std::printf("the dry track played at %s\nthe effect at %s\nthe plug-in was given the impulses at %s\n",
              FrameList(dry).c_str(), FrameList(effect).c_str(), FrameList(given).c_str());
  EXPECT_EQ(capture_.Lost(), 0);
  // JACK's transport rolls from frame 0 (its first rolling cycle is stamped 0 twice).
  EXPECT_EQ(capture_.FirstFrame(), 0);
  EXPECT_TRUE(others.empty()) << "samples of neither clip at " << testing::PrintToString(others);
  ASSERT_EQ(dry.size(), kImpulseFrames.size()) << "the dry track played at " << FrameList(dry);
  // The latency Qtractor read when play started: how far ahead it fed the plug-in.
  std::vector<long> compensated, lateness;
  for (std::size_t i = 0; i < given.size() && i < kImpulseFrames.size(); ++i)
    compensated.push_back(kImpulseFrames[i] - given[i]);
  EXPECT_EQ(FrameList(compensated), FrameList(std::vector<long>(kImpulseFrames.size(), kLatency)))
      << "the plug-in was given the impulses at " << FrameList(given);
  // The latency the plug-in played at: where each impulse came out against where the dry
  // track played the same frame of the timeline, from the first block on.
  for (std::size_t i = 0; i < effect.size() && i < given.size(); ++i)
    lateness.push_back(effect[i] - dry[i] + kImpulseFrames[i] - given[i]);
  EXPECT_EQ(FrameList(effect), FrameList(dry)) << "the effect's impulses against the dry ones";
  EXPECT_EQ(FrameList(lateness), FrameList(std::vector<long>(kImpulseFrames.size(), kLatency)))
      << "the plug-in played its impulses this late";
}

}  // namespace
