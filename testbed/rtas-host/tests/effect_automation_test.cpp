// Automation of the effect test plug-in through a copy's routines with the engine's message
// server: a value the host is asked to set goes out between a touch and a release and comes
// back through the host's echo; value requests for another instance; a long queue drained
// in 2 ms slices on the settable clock; tokens for a deleted instance.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ControlValues.h"
#include "HostMessageServer.h"
#include "RtasHostDriver.h"
#include "effect_plugin.h"
#include "Word32.h"
#include "test_support.h"
#include "win/testing/clock.h"

using rtashost::Engine;
using rtashost::PluginCopy;

namespace {

// The engine with its message server offered and one copy with two stereo instances.
class EffectAutomation : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock is switched before the engine and the copy are loaded, so they run on settable
    // time from the start.
    win::headless::UseVirtualClock(true);
    win::headless::SetVirtualTime(3000);
    ASSERT_TRUE(engine.Load(rtashost::EngineFolder()));
    engine.Reset();
    // The answers that offer the message server follow the reset and precede the copy's loading
    // and opening.
    engine.SetGestalt(FourCC("hsds"), 0, 0);
    engine.SetAnswer("FicIsAlive", 1);
    ASSERT_TRUE(copy.Load(testsupport::BinDir() + "/librtas_effect_plugin.so")) << win::LastModuleErrorText();
    ASSERT_EQ(engine.OpenCopy(0), 0);
    ASSERT_EQ(copy.SelectType(3), 0);
    ASSERT_EQ(copy.NewProcess(kStereoType, &a), 0);
    ASSERT_EQ(copy.NewProcess(kStereoType, &b), 0);
  }
  void TearDown() override {
    // The results are not checked, because a test may already have deleted an instance. The
    // instances go before the copy closes; after that the engine must have every token back and no
    // live objects left.
    copy.DeleteProcess(kStereoType, a);
    copy.DeleteProcess(kStereoType, b);
    engine.CloseCopy(0);
    EXPECT_EQ(engine.TokensOutstanding(), 0);
    EXPECT_EQ(engine.LiveObjects(), 0);
  }

  std::int32_t Value(std::int32_t index, std::int32_t control) const {
    std::int32_t value = 0;
    EXPECT_EQ(copy.GetControlValue(kStereoType, index, control, &value), 0);
    return value;
  }
  std::int32_t ChangeCount(std::int32_t index) const {
    // Starts at -1 so that a count the routine never wrote cannot pass for zero.
    std::int32_t count = -1;
    EXPECT_EQ(copy.Call(110, {static_cast<std::intptr_t>(kStereoType), index, reinterpret_cast<std::intptr_t>(&count)}),
              0);
    return count;
  }
  std::intptr_t NameID(std::int32_t index, std::int32_t control) const {
    std::intptr_t id = 0;
    copy.Call(86, {static_cast<std::intptr_t>(kStereoType), index, control, reinterpret_cast<std::intptr_t>(&id)});
    return id;
  }
  // The tests use an instance's idle routine to drain the engine's queue. The queue is not per
  // instance: idling one also serves messages for the other.
  std::int32_t Idle(std::int32_t index) const {
    return static_cast<std::int32_t>(copy.Call(3, {static_cast<std::intptr_t>(kStereoType), index, 0}));
  }
  // A host message to a control's listeners.
  void Post(std::intptr_t nameID, const char (&type)[5], const char (&messageClass)[5], std::int32_t value) {
    std::uint8_t record[kTouchMessageLength];
    BuildControlMessage(record, static_cast<std::uint32_t>(nameID), FourCC(type), FourCC(messageClass), value);
    std::uint8_t sized[64] = {0};
    std::memcpy(sized, record, sizeof record);
    const std::uint16_t length = kValueMessageLength;
    // The engine reads the length word at offset 36; the value follows at 38. The padded buffer is
    // longer than the message, so this word alone tells where the message ends.
    std::memcpy(sized + 36, &length, 2);
    // A fatal assertion in a helper returns from the helper only, so the calling test goes on.
    ASSERT_EQ(engine.PostRecord(sized, sizeof sized), 0);
  }
  std::vector<std::vector<std::uint8_t>> DispatchedSince(std::size_t first) const {
    std::vector<std::vector<std::uint8_t>> records = engine.Dispatched();
    // The index must not exceed the number of records. Callers take the size before the step they
    // examine, which leaves just the records that step added.
    records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(first));
    return records;
  }

  Engine engine;
  PluginCopy copy;
  std::int32_t a = 0;
  std::int32_t b = 0;
};

}  // namespace

TEST_F(EffectAutomation, ASetValueIsTouchedSentReleasedAndAppliedByTheEcho) {
  // In this mode a requested value waits in the engine until the echoes are run, which lets the
  // test look at the state in between.
  engine.SetEchoMode(kDaeEchoApply);
  // Maps the instance's four control names, so that the echo can lead a name ID back to its
  // control.
  ASSERT_EQ(copy.MapControlNames(kStereoType, a, 4), 0);
  const std::int32_t before = Value(a, kGainControl);
  const std::int32_t changes = ChangeCount(a);
  const std::int32_t requested = ControlValueFromDouble(0.25, 0.0, 1.0);
  const std::size_t first = engine.Dispatched().size();

  EXPECT_EQ(copy.SetControlValue(kStereoType, a, kGainControl, requested), 0);
  // Setting a value only sends the request; the control keeps its old value until the echo applies
  // it.
  EXPECT_EQ(Value(a, kGainControl), before);
  const auto sent = DispatchedSince(first);
  ASSERT_EQ(sent.size(), 3u);
  const auto name = static_cast<std::uint32_t>(NameID(a, kGainControl));
  const struct {
    std::uint32_t messageClass;
    // Touch and release share one class and length and differ in the byte at offset 38, where the
    // value message carries its 32-bit value.
    std::size_t size;
  } expected[] = {{FourCC("CTCH"), 44}, {FourCC("CAVL"), 42}, {FourCC("CTCH"), 44}};
  for (std::size_t i = 0; i < sent.size(); ++i) {
    ASSERT_EQ(sent[i].size(), expected[i].size) << i;
    EXPECT_EQ(Word32(sent[i], 0), name) << i;
    EXPECT_EQ(Word32(sent[i], 4), FourCC("SETV")) << i;
    EXPECT_EQ(Word32(sent[i], 8), expected[i].messageClass) << i;
  }
  EXPECT_EQ(sent[0][38], 1);  // touch
  EXPECT_EQ(static_cast<std::int32_t>(Word32(sent[1], 38)), requested);
  EXPECT_EQ(sent[2][38], 0);  // release

  // The host's next turn applies the value through routine 99, which reports it back.
  EXPECT_EQ(rtashost::RunEchoes(engine, {&copy}), 1);
  EXPECT_EQ(Value(a, kGainControl), requested);
  // The request itself counted as no change; only its application did.
  EXPECT_EQ(ChangeCount(a), changes + 1);
  // Skips the three request records, leaving what the echo caused: a single current-value report.
  const auto reported = DispatchedSince(first + 3);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(Word32(reported[0], 0), name);
  EXPECT_EQ(Word32(reported[0], 4), FourCC("CURV"));
  EXPECT_EQ(static_cast<std::int32_t>(Word32(reported[0], 38)), requested);
}

TEST_F(EffectAutomation, AValueRequestForAnotherInstanceIsAnsweredWithItsValue) {
  const std::int32_t value = ControlValueFromInt(-5, -12, 12);
  // Routine 99 applies the value directly, with no request or echo. The record count is taken
  // afterwards, so a report from this call is not mistaken for the answer.
  EXPECT_EQ(copy.Call(99, {static_cast<std::intptr_t>(kStereoType), b, kModeControl, value}), 0);
  const std::size_t first = engine.Dispatched().size();
  Post(NameID(b, kModeControl), "GETV", "CAVL", 0);
  // The request names the second instance, yet idling the first is enough to have it answered.
  EXPECT_EQ(Idle(a), 0);
  const auto answers = DispatchedSince(first);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(Word32(answers[0], 0), static_cast<std::uint32_t>(NameID(b, kModeControl)));
  EXPECT_EQ(Word32(answers[0], 4), FourCC("CURV"));
  EXPECT_EQ(static_cast<std::int32_t>(Word32(answers[0], 38)), value);
  EXPECT_EQ(engine.TokensQueued(), 0);
}

TEST_F(EffectAutomation, ALongQueueDrainsInTwoMillisecondSlices) {
  constexpr std::int32_t kTokens = 10000;
  const std::intptr_t name = NameID(a, kGainControl);
  for (std::int32_t i = 0; i < kTokens; ++i) Post(name, "GETV", "CAVL", 0);
  const std::size_t first = engine.Dispatched().size();
  // Each token handed out costs a millisecond: an idle takes two and leaves the rest.
  engine.SetClockStepPerToken(1);
  std::int32_t idles = 0;
  // The second condition ends the loop even if the queue never empties.
  while (engine.TokensQueued() > 0 && idles <= kTokens) {
    const std::int32_t queued = engine.TokensQueued();
    EXPECT_EQ(Idle(a), 0);
    ++idles;
    // At one millisecond a token, the 2 ms slice is used up after two: 10000 tokens become 9998,
    // then 9996, and reach 0 after 5000 idles. The token count must be even, or the last idle
    // would find one token where two are expected.
    ASSERT_EQ(engine.TokensQueued(), queued - 2) << idles;
  }
  EXPECT_EQ(idles, kTokens / 2);
  // Slicing loses and repeats nothing: every request has exactly one answer.
  EXPECT_EQ(DispatchedSince(first).size(), static_cast<std::size_t>(kTokens));
}

TEST_F(EffectAutomation, TokensForADeletedInstanceAreDroppedAndGivenBack) {
  // The name IDs are read while the instance still exists, and both messages are queued before it
  // is deleted.
  Post(NameID(b, kGainControl), "GETV", "CAVL", 0);
  Post(NameID(b, kModeControl), "CURV", "CAVL", 7);
  ASSERT_EQ(copy.DeleteProcess(kStereoType, b), 0);
  // Taken after the deletion, so anything sent while deleting is not counted against the idle.
  const std::size_t first = engine.Dispatched().size();
  EXPECT_EQ(Idle(a), 0);
  EXPECT_TRUE(DispatchedSince(first).empty());
  EXPECT_EQ(engine.TokensQueued(), 0);
  // An empty queue is not enough: a token taken for a deleted instance must also be handed back to
  // the engine.
  EXPECT_EQ(engine.TokensOutstanding(), 0);
  // Teardown deletes by this index again, so it must no longer hold the deleted one.
  b = 0;
}
