// What the editor says of the unit's replies: no connection claimed and no green light
// until the unit's audio plays, nor once it has stopped; and a unit that refuses the
// host's buffer size or sample rate named with the value to set on it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EditorHarness.h"
#include "QuorvinClient.h"
#include "TestHost.h"
#include "sim/SimUnit.h"
#include "testing/AllocateUnitAddress.h"
#include "vstgui/CFrame.h"
#include "win/testing/headless.h"

namespace {

using quorvintest::EditorHarness;
using quorvintest::kWait;
using E = QuorvinEditor;

// The unit menu's caption: "Connected to", or the picture that says the editor waits.
constexpr int kConnectedCaption = 0;
constexpr int kWaitingCaption = 1;

// A lit green: the audio-in light, a strip's lamp. The unlit lamps' dark green-grey is not.
bool Green(std::uint32_t rgb) {
  const int r = static_cast<int>(rgb >> 16 & 0xFF);
  const int g = static_cast<int>(rgb >> 8 & 0xFF);
  const int b = static_cast<int>(rgb & 0xFF);
  return g > r + 48 && g > b + 40;
}

class EditorRepliesTest : public testing::Test {
 protected:
  void SetUp() override {
    QuorvinClient::SetAudioDropouts(false);
    ASSERT_TRUE(h_.Open());
  }

  // A unit at an address of its own; `start` false leaves nobody listening there.
  void MakeUnit(bool start, simunit::UnitConfig config = {}) {
    config.address = simunit::AllocateUnitAddress();
    unit_ = std::make_unique<simunit::SimUnit>(config);
    if (start) {
      std::string why;
      ASSERT_TRUE(unit_->Start(&why)) << why;
    }
    running_ = start;
  }

  void Choose(VstInt32 blockSize = 256) {
    Quorvin& plugin = h_.plugin();
    plugin.setManualAddress(unit_->AddressValue());
    plugin.selectUnit(kUnitIndexManual);
    plugin.setBlockSize(blockSize);
    plugin.resume();
    blockSize_ = blockSize;
  }

  // One host block; with a unit listening, waits until its request has reached the unit
  // and, when `answered`, until the unit has answered it.
  void Run(bool answered) {
    quorvintest::Block block(blockSize_, 0.25f);
    block.Process(h_.plugin(), blockSize_);
    if (!running_) return;
    const std::uint32_t count = h_.plugin().getBufferCount();
    ASSERT_TRUE(answered ? unit_->WaitAnswered(count, kWait) : unit_->WaitForRequest(count, kWait)) << count;
  }

  int Latency() const { return static_cast<int>(h_.plugin().getLatency()); }

  // The picture the unit menu's caption shows on screen, after the editor's idle.
  int Caption() { return h_.DrawnImage(E::kConnectedToLabel); }

  // Lit green pixels on screen, after the editor's idle, but for the audio switch: its
  // green says only that the person turned audio on.
  int GreenPixels() {
    h_.Idle();
    h_.editor().getFrame()->idle();
    win::headless::RunUntilIdle();
    const win::headless::Picture screen = win::headless::Snapshot(h_.host());
    const VSTGUI::CRect audioSwitch = h_.editor().view(E::kEnableAudio)->size;
    int green = 0;
    for (int y = 0; y < screen.height; ++y)
      for (int x = 0; x < screen.width; ++x) {
        const bool onSwitch =
            x >= audioSwitch.left && x < audioSwitch.right && y >= audioSwitch.top && y < audioSwitch.bottom;
        if (!onSwitch && Green(screen.At(x, y))) ++green;
      }
    return green;
  }

  EditorHarness h_;
  std::unique_ptr<simunit::SimUnit> unit_;
  bool running_ = false;
  VstInt32 blockSize_ = 256;
};

struct ReplyCase {
  const char* name;
  bool unitListens;
  // Blocks the unit answers before it falls silent for good; -1: it never does.
  int answered;
  // Blocks that play nothing after the answered ones have played.
  int silent;
  bool claimsConnection;
};

void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name; }

class EditorReplyCaseTest : public EditorRepliesTest, public testing::WithParamInterface<ReplyCase> {};

TEST_P(EditorReplyCaseTest, ClaimsAConnectionOnlyWhileTheUnitsAudioPlays) {
  const ReplyCase& c = GetParam();
  MakeUnit(c.unitListens);
  Choose();
  const int answered = c.answered < 0 ? 40 : c.answered;
  for (int n = 0; n < answered; ++n) Run(true);
  if (c.answered >= 0 && c.unitListens) unit_->Streaming().Stall();
  // The replies asked for so far play first, a latency later.
  const int rest = c.answered < 0 ? Latency() : Latency() + c.silent;
  for (int n = 0; n < rest; ++n) Run(c.answered < 0);

  if (c.claimsConnection) {
    EXPECT_EQ(Caption(), kConnectedCaption);
    EXPECT_GT(GreenPixels(), 0) << "the audio-in light and the strip's lamp";
  } else {
    EXPECT_EQ(Caption(), kWaitingCaption) << "no \"Connected to\" while nothing plays";
    EXPECT_EQ(GreenPixels(), 0);
  }
  if (running_) unit_->Streaming().Release();
}

INSTANTIATE_TEST_SUITE_P(Table, EditorReplyCaseTest,
                         testing::Values(ReplyCase{"nobody at the address", false, 0, 30, false},
                                         ReplyCase{"a unit that never answers", true, 0, 30, false},
                                         ReplyCase{"a unit that answers", true, -1, 0, true},
                                         ReplyCase{"three blocks played, then silence", true, 3, 20, false},
                                         ReplyCase{"connected, then silence", true, 40, 20, false},
                                         ReplyCase{"connected, then a few blocks silent", true, 40, 5, true}));

TEST_F(EditorRepliesTest, AUnitThatAnswersAgainShowsAsConnectedAgain) {
  MakeUnit(true);
  Choose();
  for (int n = 0; n < Latency() + 20; ++n) Run(true);
  ASSERT_EQ(Caption(), kConnectedCaption);
  unit_->Streaming().Stall();
  for (int n = 0; n < Latency() + 20; ++n) Run(false);
  ASSERT_EQ(Caption(), kWaitingCaption);

  unit_->Streaming().Release();
  for (int n = 0; n < Latency() + 2; ++n) Run(true);
  EXPECT_EQ(Caption(), kConnectedCaption);
  EXPECT_GT(GreenPixels(), 0);

  // Choosing the unit again starts afresh: no claim until its audio plays again.
  h_.plugin().selectUnit(kUnitIndexManual);
  EXPECT_EQ(Caption(), kWaitingCaption);
  EXPECT_EQ(GreenPixels(), 0);
}

struct RefusalCase {
  const char* name;
  std::uint16_t unitBlockSize;  // 0: any
  double unitSampleRate;        // 0: any
  VstInt32 hostBlockSize;
  std::vector<std::string> advice;
  bool bufferLight, rateLight;
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class EditorRefusalTest : public EditorRepliesTest, public testing::WithParamInterface<RefusalCase> {};

// Qtractor at JACK 1024 with the unit at 256: every request refused. The editor names
// what to set on the unit; once it is set, sound comes and the advice goes.
TEST_P(EditorRefusalTest, NamesTheValueToSetOnTheUnit) {
  const RefusalCase& c = GetParam();
  simunit::UnitConfig config;
  config.streaming.expectedBlockSize = c.unitBlockSize;
  config.streaming.expectedSampleRate = c.unitSampleRate;
  MakeUnit(true, config);
  Choose(c.hostBlockSize);
  for (int n = 0; n < 3; ++n) Run(true);
  ASSERT_TRUE(quorvintest::WaitUntil([&] {
    Run(true);
    h_.Idle();
    return h_.plugin().getBufferSizeMismatch() == c.bufferLight && h_.plugin().getSampleRateMismatch() == c.rateLight;
  }));
  EXPECT_EQ(h_.Image(E::kLed1), c.bufferLight ? 1 : 0);
  EXPECT_EQ(h_.Image(E::kLed2), c.rateLight ? 1 : 0);
  std::string expected;
  for (const std::string& line : c.advice) expected += (expected.empty() ? "" : "\n") + line;
  EXPECT_EQ(h_.editor().noticeShown(), expected);
  EXPECT_EQ(Caption(), kWaitingCaption) << "a refusal plays nothing";
  EXPECT_EQ(GreenPixels(), 0);

  unit_->Streaming().SetExpectedFormat(0, 0);
  for (int n = 0; n < Latency() + 2; ++n) Run(true);
  h_.Idle();
  EXPECT_STREQ(h_.editor().noticeShown(), "");
  EXPECT_EQ(h_.Image(E::kLed1), 0);
  EXPECT_EQ(h_.Image(E::kLed2), 0);
  EXPECT_EQ(Caption(), kConnectedCaption);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EditorRefusalTest,
    testing::Values(RefusalCase{"buffer size",
                                256,
                                0,
                                1024,
                                {"No sound: buffer size mismatch. Set the unit's buffer size to 1024 samples."},
                                true,
                                false},
                    RefusalCase{"sample rate",
                                0,
                                44100,
                                256,
                                {"No sound: sample rate mismatch. Set the unit's sample rate to 48000 Hz."},
                                false,
                                true},
                    RefusalCase{"both",
                                1024,
                                96000,
                                256,
                                {"No sound: buffer size mismatch. Set the unit's buffer size to 256 samples.",
                                 "No sound: sample rate mismatch. Set the unit's sample rate to 48000 Hz."},
                                true,
                                true}));

// A host that announces 1024 and processes 256: the unit must be set to the 256 frames
// the plug-in streams, not to what the host announced.
TEST_F(EditorRepliesTest, NamesTheFramesStreamedNotTheSizeAnnounced) {
  simunit::UnitConfig config;
  config.streaming.expectedBlockSize = 1024;
  MakeUnit(true, config);
  Choose(1024);
  // Four calls a block until the plug-in has learned the host's cycle: nothing to wait
  // for on each call, only for the unit's refusal.
  ASSERT_TRUE(quorvintest::WaitUntil([&] {
    quorvintest::Block block(256, 0.25f);
    block.Process(h_.plugin(), 256);
    h_.Idle();
    return h_.plugin().getBufferFrames() == 256 && h_.plugin().getBufferSizeMismatch();
  }));
  EXPECT_EQ(std::string(h_.editor().noticeShown()),
            "No sound: buffer size mismatch. Set the unit's buffer size to 256 samples.");
}

}  // namespace
