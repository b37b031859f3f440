// A process registered on the engine stand-in's message server: names, listeners, the
// messages of its control changes, and the drain of inbound tokens.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "CDAEError.h"
#include "CPluginControl_Discrete.h"
#include "CPluginControl_Linear.h"
#include "ControlValues.h"
#include "HostEngine.h"
#include "HostMessageServer.h"
#include "RtasHostDriver.h"
#include "support/ErrorCode.h"
#include "support/TestProcess.h"
#include "win/clock.h"
#include "win/testing/clock.h"

namespace {

using rtashost::Engine;

// Runs test processes with two controls against a loaded engine and checks both directions of
// their message traffic. Tests post raw records to the names a process registered; Idle or
// ProcessHostMessages drains the resulting tokens, and the process notes what reached it in
// `changed`, `highlights` and `others`. What a process sends is read back from the engine's list
// of dispatched records. The token queue is shared, so one process's drain also serves the others.
// A process must be initialized before its names can be posted to, and is uninitialized before the
// fixture unbinds the engine.
struct MessageProcess : TestProcess {
  std::vector<std::pair<std::int32_t, std::int32_t>> highlights;
  std::int32_t others = 0;
  // Milliseconds added to the virtual clock per value change, so that handling a message can use
  // up drain time; zero leaves the clock alone.
  win::DWORD advancePerChange = 0;

  // Controls are numbered from 1 in the order they are added, so Mode is control 1 and Gain is
  // control 2 throughout the tests.
  MessageProcess() {
    AddControl(new CPluginControl_Discrete(FourCC("mode"), "Mode", 0, 3, 1, 0));
    AddControl(new CPluginControl_Linear(FourCC("gain"), "Gain", 0.0, 1.0, 0.1, 0.5, 0, nullptr, nullptr));
  }
  void ControlValueChanged(std::int32_t control, std::int32_t value) override {
    TestProcess::ControlValueChanged(control, value);
    if (advancePerChange) win::headless::AdvanceClock(advancePerChange);
  }
  void ReceiveHighlightMessage(std::int32_t control, std::int16_t a, std::int16_t b, std::int16_t c,
                               const std::uint8_t*, std::size_t) override {
    // Packs the three parts into one number: 0, 2, 1 becomes 201. The parts stay distinguishable
    // while b and c lie between 0 and 99.
    highlights.emplace_back(control, a * 10000 + b * 100 + c);
  }
  // Counts the messages that were taken neither as a value, a query nor a highlight, including
  // those too short for their type.
  std::int32_t HandleOtherMessage(const std::uint8_t*) override {
    ++others;
    return 0;
  }
};

// The engine loaded with a message server and its message object, as the group makes them.
class MessageServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The drain's 2 ms budget runs on the virtual clock: a busy machine must not cut it short.
    win::headless::UseVirtualClock(true);
    // A failed ASSERT here ends the set-up, and the test body is then not run, though TearDown
    // still is.
    ASSERT_TRUE(engine.Load(rtashost::EngineFolder()));
    engine.Reset();
    // As the group binds the engine and starts its count of processes when it is made.
    ASSERT_TRUE(BindHostEngine());
    // The count supplies the number in a process's instance name, so the first process of a test
    // is Inst0 whatever ran before.
    ResetCreatedProcessCount();
    std::intptr_t server = FicNewServer();
    // The message object is created on the server, so the server has to come first. These two
    // objects are the baseline of 2 that the LiveObjects checks expect.
    SetMessageServer(server, FicNewObject(server, FicFindStandardType(server, 57)));
    ASSERT_NE(GetMessageObject(), 0);
  }
  void TearDown() override {
    // The server, its message object and the engine binding are global, not members of the
    // fixture; left set, they would carry over into the next test.
    SetMessageServer(0, 0);
    UnbindHostEngine();
  }

  std::intptr_t NameID(CProcess& process, std::int32_t control) {
    // Starts at 0, so a lookup that sets nothing yields 0 and not an indeterminate value.
    std::intptr_t id = 0;
    process.GetControlNameID(control, &id);
    return id;
  }

  // Posts a record to a control's listeners.
  void Post(std::intptr_t nameID, const char (&type)[5], const char (&messageClass)[5], std::int32_t value,
            std::uint16_t length = 42) {
    std::uint8_t record[kTouchMessageLength];
    BuildControlMessage(record, static_cast<std::uint32_t>(nameID), FourCC(type), FourCC(messageClass), value);
    // The record is copied into a larger zeroed buffer so that a claimed length beyond the built
    // record, such as 56, covers zero bytes and not stray memory.
    std::uint8_t sized[64] = {0};
    std::memcpy(sized, record, sizeof record);
    // Overwrites the 16-bit length field at offset 36. The claimed length can thus disagree with
    // the message class, which is how the tests make records that are too short.
    std::memcpy(sized + 36, &length, 2);
    ASSERT_EQ(engine.PostRecord(sized, 64), 0);
  }

  Engine engine;
};

std::uint32_t Word(const std::vector<std::uint8_t>& record, std::size_t offset) {
  std::uint32_t word = 0;
  // Copied bytewise because fields such as the value at offset 38 are not aligned for a 32-bit
  // read. The record must hold at least offset + 4 bytes.
  std::memcpy(&word, record.data() + offset, 4);
  return word;
}

}  // namespace

TEST_F(MessageServerTest, RegistersNamesAndListenersAndRemovesThem) {
  MessageProcess first;
  first.Initialize();
  // Creating a process does not advance the count by itself here; without this step both processes
  // would take the name Inst0.
  IncrementCreatedProcessCount();
  MessageProcess second;
  second.Initialize();
  std::intptr_t instance = 0;
  first.GetInstanceNameID(&instance);
  EXPECT_EQ(engine.NamePath(instance), "Plug-Ins/Undefined BaseName/Inst0");
  second.GetInstanceNameID(&instance);
  EXPECT_EQ(engine.NamePath(instance), "Plug-Ins/Undefined BaseName/Inst1");
  EXPECT_EQ(engine.NamePath(NameID(first, 2)), "Plug-Ins/Undefined BaseName/Inst0/Gain");
  // Three names per process, one for the instance and one for each of its two controls: 2 * 3 = 6.
  EXPECT_EQ(engine.NameCount(), 6);

  std::vector<std::intptr_t> listeners = engine.Listeners();
  // Two processes with two controls each and three listeners per control: 2 * 2 * 3 = 12.
  ASSERT_EQ(listeners.size(), 12u);
  // Three listeners per control, in value, query, set order.
  const std::uint32_t types[3][2] = {
      {FourCC("CURV"), FourCC("CAVL")}, {FourCC("GETV"), FourCC("CAVL")}, {FourCC("SETV"), FourCC("CHIL")}};
  // The first six listeners belong to the first process. Index 4 gives control 4 / 3 + 1 = 2 and
  // type row 4 % 3 = 1, the query listener of Gain.
  for (std::size_t i = 0; i < 6; ++i) {
    std::intptr_t listener = listeners[i];
    std::int32_t control = static_cast<std::int32_t>(i / 3) + 1;
    const std::pair<DaeListenerSetting, std::intptr_t> expected[] = {{kDaeListenerName, NameID(first, control)},
                                                                     {kDaeListenerNameSecond, 0},
                                                                     {kDaeListenerType, types[i % 3][0]},
                                                                     {kDaeListenerSubType, types[i % 3][1]},
                                                                     {kDaeListenerProtocol, FourCC("Ctrl")},
                                                                     {kDaeListenerManufacturer, FourCC("DGDN")},
                                                                     {kDaeListenerGoal, 0},
                                                                     {kDaeListenerCriticalFlag, 0},
                                                                     {kDaeListenerLatestFlag, 1},
                                                                     {kDaeListenerTask, GetMessageObject()}};
    for (const auto& setting : expected) {
      EXPECT_EQ(engine.ListenerSetting(listener, setting.first), setting.second) << i << " " << setting.first;
    }
    // The task value is the address of a record naming the process and control, which ties a
    // listener to its target. The record must therefore outlive the listener.
    auto* task = reinterpret_cast<const CProcess::TaskValue*>(engine.ListenerSetting(listener, kDaeListenerTaskVal));
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->process, &first);
    EXPECT_EQ(task->control, control);
  }

  first.Uninitialize();
  second.Uninitialize();
  EXPECT_EQ(engine.NameCount(), 0);
  EXPECT_EQ(engine.NameMisuse(), 0);
  EXPECT_TRUE(engine.Listeners().empty());
  EXPECT_EQ(engine.LiveObjects(), 2);  // the server and its message object
}

TEST_F(MessageServerTest, FailedSetUpIsRaisedAndUndoneByUninitialize) {
  struct Case {
    const char* entry;
    std::int32_t successes;
    std::int32_t code;
  };
  // The number is how many calls succeed before one fails: with 2 the third name reservation
  // fails, with 0 the very first does, so both partial and empty set-ups are undone.
  const Case cases[] = {{"FicNewObject", 4, -7053}, {"FicSDSReserveName", 2, -1}, {"FicSDSReserveName", 0, -1}};
  for (const Case& c : cases) {
    engine.FailAfter(c.entry, c.successes);
    MessageProcess process;
    EXPECT_EQ(CodeOf([&] { process.Initialize(); }), c.code) << c.entry << " " << c.successes;
    // Uninitialize has to release just what was made before the failure. Leftovers show in the
    // name and object counts, and releasing a name that was not held shows as misuse.
    process.Uninitialize();
    EXPECT_EQ(engine.NameCount(), 0) << c.entry;
    EXPECT_EQ(engine.NameMisuse(), 0) << c.entry;
    EXPECT_EQ(engine.LiveObjects(), 2) << c.entry;
    // Lifts the injected failure so that it does not carry over into the next case.
    engine.FailAfter(c.entry, -1);
  }
}

TEST_F(MessageServerTest, SetControlValueSendsTouchValueRelease) {
  MessageProcess process;
  process.Initialize();
  const std::int32_t before = process.GetControl(2)->GetValue();
  const std::int32_t requested = 123456789;
  // An unusual answer from the dispatch shows that SetControlValue hands the engine's result back
  // to its caller.
  engine.SetAnswer("FicSDSDispatchToken", -3);
  EXPECT_EQ(process.SetControlValue(2, requested), -3);
  // Asking the host for a value leaves the control as it was; the change waits for the host's
  // current-value message.
  EXPECT_EQ(process.GetControl(2)->GetValue(), before);
  EXPECT_TRUE(process.changed.empty());

  auto records = engine.Dispatched();
  ASSERT_EQ(records.size(), 3u);
  const std::uint32_t name = static_cast<std::uint32_t>(NameID(process, 2));
  // Exact bytes of the value message; unset bytes are zero.
  std::vector<std::uint8_t> value(42, 0);
  const std::uint32_t words[] = {name, FourCC("SETV"), FourCC("CAVL"), 0x4447444E, 0x4374726C, name};
  std::memcpy(value.data(), words, sizeof words);
  // The length field says 42: the value starts at offset 38 and takes 4 bytes, ending at 42. The
  // value's low byte order follows the machine, as memcpy is used on both sides.
  value[36] = 42;
  std::memcpy(value.data() + 38, &requested, 4);
  EXPECT_EQ(records[1], value);
  // The first and last records frame the value message. They are two bytes longer than it, and
  // byte 38 tells them apart: 1 for the touch, 0 for the release.
  for (std::size_t i : {0u, 2u}) {
    ASSERT_EQ(records[i].size(), 44u);
    EXPECT_EQ(Word(records[i], 4), FourCC("SETV"));
    EXPECT_EQ(Word(records[i], 8), FourCC("CTCH"));
    EXPECT_EQ(records[i][38], i == 0 ? 1 : 0);
    EXPECT_EQ(Word(records[i], 40), 1u);
  }
  process.Uninitialize();
}

TEST_F(MessageServerTest, TouchesAreAnnouncedOnceAndUnbalancedReleasesIgnored) {
  MessageProcess process;
  process.Initialize();
  // Collects byte 38 of the records so far, the touch flag, since this test dispatches nothing but
  // touches and releases.
  auto flags = [&] {
    std::vector<int> seen;
    for (const auto& record : engine.Dispatched()) seen.push_back(record[38]);
    return seen;
  };
  // Touches are counted: of two touches and two releases, the first touch and the last release are
  // sent, and the inner pair stays silent.
  process.TouchControl(1);
  process.TouchControl(1);
  process.ReleaseControl(1);
  EXPECT_EQ(flags(), std::vector<int>{1});
  process.ReleaseControl(1);
  EXPECT_EQ(flags(), (std::vector<int>{1, 0}));
  // A release without a touch leaves the next touch announced.
  process.ReleaseControl(1);
  process.TouchControl(1);
  process.ReleaseControl(1);
  EXPECT_EQ(flags(), (std::vector<int>{1, 0, 1, 0}));
  process.Uninitialize();
}

TEST_F(MessageServerTest, ApplyStoresAndReportsTheCurrentValue) {
  MessageProcess process;
  process.Initialize();
  // Unlike SetControlValue, this stores the value at once, without a drain, and sends a single
  // current-value message with no touch or release around it.
  EXPECT_EQ(process.ApplyControlValue(1, kControlValueMax), 0);
  EXPECT_EQ(process.GetControl(1)->GetValue(), kControlValueMax);
  std::int32_t count = 0;
  process.GetControlChangeCount(&count);
  EXPECT_EQ(count, 1);
  auto records = engine.Dispatched();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(Word(records[0], 4), FourCC("CURV"));
  EXPECT_EQ(Word(records[0], 38), static_cast<std::uint32_t>(kControlValueMax));
  process.Uninitialize();
}

TEST_F(MessageServerTest, DrainAnswersEveryProcessAndGivesEveryTokenBack) {
  MessageProcess a;
  a.Initialize();
  IncrementCreatedProcessCount();
  MessageProcess b;
  b.Initialize();
  // A recognisable value, set directly on the control, so that the answer to the query below can
  // be told from a default.
  b.GetControl(1)->SetValue(777);
  Post(NameID(a, 2), "CURV", "CAVL", 55);
  Post(NameID(b, 1), "GETV", "CAVL", 0);
  // Claims 56 bytes, enough to be handled as a highlight; the same type and class at 44 bytes goes
  // to HandleOtherMessage.
  Post(NameID(b, 2), "SETV", "CHIL", 0x00020001, 56);
  Post(NameID(a, 1), "SETV", "CHIL", 0, 44);  // too short to be a highlight
  // Process a idles, yet the query and highlight addressed to b are handled as well, because the
  // drain finds the target from the token.
  EXPECT_EQ(a.Idle(nullptr), 0);

  EXPECT_EQ(a.changed, (std::vector<std::pair<std::int32_t, std::int32_t>>{{2, 55}}));
  auto records = engine.Dispatched();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(Word(records[0], 0), static_cast<std::uint32_t>(NameID(b, 1)));
  EXPECT_EQ(Word(records[0], 4), FourCC("CURV"));
  EXPECT_EQ(Word(records[0], 38), 777u);
  ASSERT_EQ(b.highlights.size(), 1u);
  EXPECT_EQ(b.highlights[0].first, 2);
  EXPECT_EQ(a.others, 1);
  EXPECT_EQ(b.others, 0);
  EXPECT_EQ(engine.TokensQueued(), 0);
  EXPECT_EQ(engine.TokensOutstanding(), 0);
  EXPECT_EQ(engine.CallCount("FicPersonalityDoIdle"), 1);
  a.Uninitialize();
  b.Uninitialize();
}

// A query carries no value, so it is answered whatever its length; a current value too short
// to hold its value is not a value message.
TEST_F(MessageServerTest, QueriesOfAnyLengthAreAnsweredAndShortValuesAreNot) {
  MessageProcess process;
  process.Initialize();
  process.GetControl(1)->SetValue(777);
  // Lengths below, at and just short of the 42 bytes of a full value message, including zero.
  const std::uint16_t queryLengths[] = {0, 38, 41, 42};
  for (std::uint16_t length : queryLengths) Post(NameID(process, 1), "GETV", "CAVL", 0, length);
  // A value occupies bytes 38 to 41, so a length of 41 cuts off its last byte and the message
  // counts under `others`.
  Post(NameID(process, 2), "CURV", "CAVL", 55, 41);
  process.ProcessHostMessages();

  auto records = engine.Dispatched();
  ASSERT_EQ(records.size(), std::size(queryLengths));
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(Word(records[i], 4), FourCC("CURV")) << queryLengths[i];
    EXPECT_EQ(Word(records[i], 38), 777u) << queryLengths[i];
  }
  EXPECT_TRUE(process.changed.empty());
  EXPECT_EQ(process.others, 1);
  EXPECT_EQ(engine.TokensOutstanding(), 0);
  process.Uninitialize();
}

TEST_F(MessageServerTest, TokenForADeletedProcessIsDroppedAndGivenBack) {
  MessageProcess a;
  a.Initialize();
  // Made on the heap so that it can be destroyed while its tokens are still queued. The drain must
  // not reach it through them.
  auto* b = new MessageProcess;
  b->Initialize();
  Post(NameID(*b, 1), "CURV", "CAVL", 5);
  Post(NameID(*b, 2), "GETV", "CAVL", 0);
  // The records are posted first because the name ids are needed for that; this call then removes
  // the names and listeners the queued tokens refer to.
  b->Uninitialize();
  delete b;
  a.ProcessHostMessages();
  EXPECT_TRUE(a.changed.empty());
  EXPECT_TRUE(engine.Dispatched().empty());
  EXPECT_EQ(engine.TokensQueued(), 0);
  EXPECT_EQ(engine.TokensOutstanding(), 0);
  a.Uninitialize();
}

TEST_F(MessageServerTest, DrainStopsAfterTwoMilliseconds) {
  win::headless::UseVirtualClock(true);
  // Starts at 0xFFFFFFFD. Two changes of 1 ms bring the first drain to 0xFFFFFFFF, and the second
  // drain passes through 0 to 1, so elapsed time must be taken by unsigned subtraction.
  win::headless::SetVirtualTime(0xFFFFFFFFull - 2);  // across the 32-bit wrap
  MessageProcess process;
  process.Initialize();
  process.advancePerChange = 1;
  for (int i = 0; i < 5; ++i) Post(NameID(process, 1), "CURV", "CAVL", i);
  process.ProcessHostMessages();
  // After one change 1 ms has passed and the drain goes on; after the second the 2 ms are used up.
  // Five tokens thus need three drains: 2, 2 and 1.
  EXPECT_EQ(process.changed.size(), 2u);
  EXPECT_EQ(engine.TokensQueued(), 3);
  process.ProcessHostMessages();
  process.ProcessHostMessages();
  EXPECT_EQ(process.changed.size(), 5u);
  EXPECT_EQ(engine.TokensOutstanding(), 0);
  process.Uninitialize();
}

// The engine's own clock step: every token the drain takes costs 1 ms, whatever the
// token is, so each idle takes two and the rest wait for the next one.
TEST_F(MessageServerTest, EngineClockStepSlicesTheDrain) {
  win::headless::UseVirtualClock(true);
  win::headless::SetVirtualTime(1000);
  engine.SetClockStepPerToken(1);
  MessageProcess process;
  process.Initialize();
  process.GetControl(1)->SetValue(3);
  for (int i = 0; i < 3; ++i) {
    Post(NameID(process, 2), "CURV", "CAVL", i);
    Post(NameID(process, 1), "GETV", "CAVL", 0);
  }
  Post(NameID(process, 1), "SETV", "CHIL", 0, 44);
  // Seven tokens were posted, three pairs and one short message. Two leave per drain: 7 - 2 = 5,
  // then 3, then 1, and the last drain takes the remaining one.
  const std::int32_t queuedAfterEachIdle[] = {5, 3, 1, 0};
  for (std::int32_t queued : queuedAfterEachIdle) {
    const win::DWORD before = win::GetTickCount();
    process.ProcessHostMessages();
    EXPECT_EQ(engine.TokensQueued(), queued);
    // The final drain ends on an empty queue after one token, so it costs 1 ms and not 2.
    EXPECT_EQ(win::GetTickCount() - before, queued ? 2u : 1u);
  }
  EXPECT_EQ(process.changed.size(), 3u);
  EXPECT_EQ(engine.Dispatched().size(), 3u);
  EXPECT_EQ(process.others, 1);
  EXPECT_EQ(engine.TokensOutstanding(), 0);
  process.Uninitialize();
}

// Echo mode, token form: the value a control asks the host to set comes back as the host's
// current-value message and is applied when the process next drains its messages.
TEST_F(MessageServerTest, EchoedValueComesBackAsTheCurrentValue) {
  engine.SetEchoMode(kDaeEchoToken);
  MessageProcess process;
  process.Initialize();
  EXPECT_EQ(process.SetControlValue(2, 4321), 0);
  EXPECT_TRUE(process.changed.empty());
  // One token for three dispatched messages: the value request is echoed, while the touch and
  // release around it are not.
  EXPECT_EQ(engine.TokensQueued(), 1);
  process.ProcessHostMessages();
  EXPECT_EQ(process.changed, (std::vector<std::pair<std::int32_t, std::int32_t>>{{2, 4321}}));
  EXPECT_EQ(engine.TokensOutstanding(), 0);
  process.Uninitialize();
}
