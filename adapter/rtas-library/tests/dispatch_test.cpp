// The host's door, row by row: each selector reaches its group operation with the host's
// arguments in the host's order, narrowed as the host's table says. The expectations are
// written out here by hand so that a wrong row in the library's table is not mirrored.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "CDAEError.h"
#include "GroupSingleton.h"
#include "RoutineTable.h"
#include "support/RecordingGroup.h"

namespace {

// One expected route through the door: the selector the host asks for, the group operation it must
// reach, and where each argument of that operation comes from.
struct Row {
  std::uint32_t selector;
  const char* operation;
  const char* arguments;  // "slot:kind" in the order the operation receives them
};

// kinds: u = u32, i = i32, h = i16, b = u8, p = pointer-sized, pt = Point
const Row kRows[] = {
    {0, "DrawView", "0:u 1:i 2:p"},
    {1, "ViewMouseDown", "0:u 1:i 2:p"},
    {2, "ViewKeyDown", "0:u 1:i 2:p 3:p"},
    {3, "Idle", "0:u 1:i 2:p"},
    {4, "GetViewRect", "0:u 1:i 2:p"},
    {5, "GetTypeName", "0:u 1:i 2:p"},
    {6, "GetTypeIDs", "0:i 1:p 2:p 3:p"},
    {7, "SetSampleRate", "0:i"},
    {8, "Routine8", "0:u 1:i"},
    {9, "Routine9", "0:u 1:i"},
    {10, "Routine10", "0:u 1:i 2:p"},
    {12, "GetManufacturerName", "0:i 1:p"},
    {14, "SetComponentCallback", "0:p"},
    {15, "Routine15", "0:u 1:i 2:p"},
    {16, "Routine16", ""},
    {17, "Routine17", "0:u 1:i 2:p"},
    {18, "Routine18", ""},
    {19, "CreateProcess", "0:u 1:p"},
    {20, "DeleteProcess", "0:u 1:i"},
    {22, "GetNumTypes", "0:p"},
    {23, "Routine23", "0:u 1:i 2:h"},
    {24, "Routine24", "0:u 1:i 2:h"},
    {25, "Routine25", "0:u 1:p"},
    {27, "IsInputConnected", "0:u 1:i 2:i 3:p"},
    {28, "IsOutputEnabled", "0:u 1:i 2:i 3:p"},
    {29, "IsOutputConnected", "0:u 1:i 2:i 3:p"},
    {30, "ConnectInput", "0:u 1:i 2:i 3:p"},
    {31, "ConnectOutput", "0:u 1:i 2:i 3:p"},
    {32, "DisconnectInput", "0:u 1:i 2:i"},
    {33, "DisconnectOutput", "0:u 1:i 2:i"},
    {35, "GetGroupInfo", "0:p 1:p"},
    {36, "GetProcessFlags", "0:p 1:p 2:u 3:i 4:i"},
    {37, "GetProcessFlags2", "0:p 1:p 2:u 3:i 4:i"},
    {39, "SetBypassed", "0:u 1:i 2:i 3:b"},
    {40, "GetNumControls", "0:u 1:i 2:p"},
    {41, "GetControlFlags", "0:u 1:i 2:i 3:p"},
    {42, "GetControlNumSteps", "0:u 1:i 2:i 3:p"},
    {44, "GetControlName", "0:u 1:i 2:i 3:p"},
    {45, "GetControlValue", "0:u 1:i 2:i 3:p"},
    {46, "SetControlValue", "0:u 1:i 2:i 3:i"},
    {47, "SetViewPort", "0:u 1:i 2:p"},
    {48, "Routine48", "0:u 1:i 2:pt"},
    {49, "Routine49", "0:u 1:i 2:i 3:p"},
    {50, "Routine50", "0:u 1:i 2:i 3:b"},
    {51, "GetBypassed", "0:u 1:i 2:i 3:p"},
    {52, "Routine52", "0:u 1:i 2:i 3:p"},
    {53, "GetNumMeters", "0:u 1:i 2:p"},
    {54, "GetMeterValues", "0:u 1:i 2:i 3:p"},
    {55, "Routine55", "0:u 1:i 2:i 3:p"},
    {59, "Routine59", "1:u 2:i 0:i 3:i 4:p"},
    {62, "GetNumChunks", "0:u 1:i 2:p"},
    {63, "GetChunkID", "0:u 1:i 2:i 3:p"},
    {64, "GetChunkName", "0:u 1:i 2:u 3:p"},
    {65, "GetChunkSize", "0:u 1:i 2:u 3:p"},
    {66, "GetChunk", "0:u 1:i 2:u 3:p"},
    {67, "SetChunk", "0:u 1:i 2:u 3:p"},
    {68, "GetPlugInSpec", "0:p 1:i 2:i"},
    {69, "Routine69", "0:b"},
    {70, "Routine70", "0:b"},
    {71, "Routine71", "0:u 1:i 2:i 3:b"},
    {72, "Routine72", "0:b"},
    {73, "Routine73", "0:u 1:i 2:i 3:p"},
    {74, "Routine74", "0:u 1:i 2:i 3:p"},
    {75, "Routine75", ""},
    {79, "Routine79", "0:u 1:p"},
    {80, "GetDelaySamples", "0:u 1:i 2:p"},
    {81, "IncrementControlValue", "0:u 1:i 2:i 3:i"},
    {82, "Routine82", "0:u 1:i 2:i 3:p"},
    {85, "GetInstanceNameID", "0:u 1:i 2:p"},
    {86, "GetControlNameID", "0:u 1:i 2:i 3:p"},
    {87, "HitTestView", "0:u 1:i 2:pt 3:p"},
    {88, "Routine88", "0:u 1:i 2:i 3:p"},
    {89, "Routine89", "0:u 1:i 2:i 3:p"},
    {90, "GetControlValueText", "0:u 1:i 2:i 3:i 4:p 5:i"},
    {91, "Routine91", "0:i"},
    {92, "GetTypeKind", "0:u 1:p"},
    {93, "GetTypeGestalt", "0:u 1:i 2:p"},
    {94, "GetInputPortInfo", "0:u 1:i 2:h 3:h 4:p"},
    {95, "GetOutputPortInfo", "0:u 1:i 2:h 3:h 4:p"},
    {96, "Routine96", "0:u 1:i 2:h 3:h 4:h 5:p"},
    {97, "Routine97", "0:u 1:i 2:h 3:h 4:h 5:h 6:p"},
    {99, "ApplyControlValue", "0:u 1:i 2:i 3:i"},
    {100, "IncrementAppliedControlValue", "0:u 1:i 2:i 3:i"},
    {101, "Routine101", "0:u 1:i"},
    {102, "Routine102", "0:u 1:i 2:i 3:i"},
    {103, "Routine103", "0:u 1:i 2:h 3:i 4:p"},
    {104, "Routine104", "0:u 1:i 2:p"},
    {105, "Routine105", "0:u 1:i 2:p"},
    {108, "GetCustomString", "0:u 1:i 2:i 3:p"},
    {109, "GetControlDefaultValue", "0:u 1:i 2:i 3:p"},
    {110, "GetControlChangeCount", "0:u 1:i 2:p"},
    {111, "SetTimeCodeInfo", "0:p"},
    {120, "GetNumPages", "0:u 1:i 2:u 3:h"},
    {121, "GetPageControlIndex", "0:u 1:i 2:u 3:h 4:h 5:h"},
    {122, "Routine122", "0:i 1:i"},
    {123, "Routine123", "0:u 1:i 2:i 3:p"},
    {124, "Routine124", "0:u 1:i 2:i 3:p"},
    {125, "Routine125", "0:i"},
    {126, "GetControlHighlight", "0:u 1:i 2:i 3:p 4:p"},
    {127, "SetControlHighlight", "0:u 1:i 2:i 3:h 4:h"},
    {128, "CompareChunk", "0:u 1:i 2:p 3:p"},
    {129, "HasPageLayout", "0:u 1:i 2:u 3:h"},
    {130, "Routine130", "0:u 1:i 2:i"},
    {131, "GetControlNameOfLength", "0:u 1:i 2:i 3:p 4:i 5:u 6:p"},
    {132, "GetMasterBypassControl", "0:u 1:i 2:p"},
    {133, "Routine133", "0:u 1:i 2:u 3:u 4:p"},
    {134, "Routine134", "0:u 1:i 2:p"},
    {135, "Routine135", "0:u 1:i 2:u 3:p"},
    {136, "QueryGroupFeature", "0:h 1:p 2:i 3:p"},
    {137, "GetStemFormats", "0:u 1:i 2:p"},
    // The host passes (record, kind, input format, input channels, output format, output
    // channels); the operation takes channels before formats.
    {138, "GetStemPlugInSpec", "0:p 1:i 3:i 5:i 2:i 4:i"},
    {139, "SetPlugInSpec", "0:u 1:i 2:p"},
    {140, "GetPlugInSpecCopy", "0:u 1:i 2:p"},
    {141, "Routine141", "0:u 1:i 2:p 3:i 4:p"},
    {142, "Routine142", "0:u 1:i 2:p 3:i 4:p"},
    {143, "Routine143", "0:u 1:i 2:i 3:b"},
    {144, "PrepareForRemoval", "0:u 1:i"},
    {145, "GetDelaySamplesLong", "0:u 1:i 2:p"},
    {146, "GetMeterOrientation", "0:u 1:i 2:i 3:p"},
    {147, "GetNumMetersOfType", "0:u 1:i 2:i 3:p"},
    {148, "GetMeterOfType", "0:u 1:i 2:i 3:i 4:p"},
    {149, "HasMeterClipped", "0:u 1:i 2:p"},
    {150, "ClearMeterClips", "0:u 1:i"},
    {151, "Routine151", "0:u 1:i 2:i 3:i"},
    {152, "Routine152", "0:u 1:i 2:i 3:p"},
    {153, "Routine153", "0:u 1:i 2:p"},
    {154, "Routine154", "0:u 1:i 2:i 3:i"},
    {155, "Routine155", "0:u 1:i 2:i 3:p"},
    {156, "Routine156", "0:u 1:i 2:i 3:i 4:i 5:p"},
    {157, "Routine157", "0:u 1:i 2:i 3:b"},
    {158, "GetNumAuxOutputStems", "0:u 1:i 2:p"},
    {159, "GetAuxOutputStemInfo", "0:u 1:i 2:i 3:p"},
    {160, "Routine160", "0:u 1:i 2:i 3:i 4:b"},
    {161, "Routine161", "0:u 1:i 2:p"},
    {162, "Routine162", "0:u 1:i 2:i 3:p 4:p"},
    {163, "Routine163", "0:u 1:i"},
    {164, "Routine164", "0:u 1:i 2:i 3:i"},
    {165, "Routine165", "0:u 1:i 2:p"},
    {166, "Routine166", "0:u 1:i 2:p 3:p"},
    {167, "Routine167", "0:u 1:i 2:p"},
};

// A selector whose routine does nothing but answer 0. The slot count is needed to call it with the
// right number of arguments.
struct Stub {
  std::uint32_t selector;
  int slots;
};
const Stub kStubs[] = {{43, 4}, {56, 1},  {57, 1},  {58, 1},  {76, 2},  {77, 1},  {78, 2},  {83, 1},  {84, 2},
                       {98, 5}, {112, 3}, {113, 4}, {114, 4}, {115, 3}, {116, 4}, {117, 4}, {118, 3}, {119, 3}};
// These numbers have no routine. Together with the 159 defined selectors they fill 0 to 167
// completely.
const std::uint32_t kGaps[] = {11, 13, 21, 26, 34, 60, 61, 106, 107};

// One parsed item of a row: the host slot to read and the kind it is narrowed to.
struct Expected {
  int slot;
  std::string kind;
};

// Splits a row's text at the spaces and each item at its colon, so "1:u 2:i" becomes slot 1 as u,
// then slot 2 as i. An empty text gives an empty list, which later selects the call without
// arguments.
std::vector<Expected> Parse(const char* arguments) {
  std::vector<Expected> result;
  std::istringstream in(arguments);
  std::string item;
  while (in >> item) {
    auto colon = item.find(':');
    result.push_back({std::stoi(item.substr(0, colon)), item.substr(colon + 1)});
  }
  return result;
}

// Distinct per slot, high bits set (narrowing shows), bit 15 set (16-bit sign shows).
std::intptr_t Sentinel(int slot) {
  // Slot 0 gives 0x000100001020B040. Its low 32 bits are 0x1020B040 and its low 16 are 0xB040,
  // which is negative as a signed number, so each width yields a different value. The constant
  // needs 64-bit pointers to keep its top part.
  return static_cast<std::intptr_t>(0x0001000000000000LL * (slot + 1) + 0x10203040LL * (slot + 1) + 0x8000);
}

// Computes what the operation should receive for a slot, widened to 64 bits for comparison. Kinds
// i and h keep their sign, while u and b are filled with zeros: slot 0 gives -20416 as h and 64 as
// b. A point travels packed in the low 32 bits, and pointer-sized values pass unchanged.
std::int64_t Narrowed(std::intptr_t slot, const std::string& kind) {
  if (kind == "u") return static_cast<std::uint32_t>(slot);
  if (kind == "i") return static_cast<std::int32_t>(slot);
  if (kind == "h") return static_cast<std::int16_t>(slot);
  if (kind == "b") return static_cast<std::uint8_t>(slot);
  if (kind == "pt") return static_cast<std::uint32_t>(slot);
  return slot;
}

// Casts the untyped routine to a function taking as many pointer-sized arguments as there are
// slots. The count must match the routine's own, because the cast removes the compiler's check.
// Seven is the most a row uses.
std::intptr_t Call(PIRoutine routine, const std::vector<std::intptr_t>& s) {
  using W = std::intptr_t;
  switch (s.size()) {
    case 0:
      return reinterpret_cast<W (*)()>(routine)();
    case 1:
      return reinterpret_cast<W (*)(W)>(routine)(s[0]);
    case 2:
      return reinterpret_cast<W (*)(W, W)>(routine)(s[0], s[1]);
    case 3:
      return reinterpret_cast<W (*)(W, W, W)>(routine)(s[0], s[1], s[2]);
    case 4:
      return reinterpret_cast<W (*)(W, W, W, W)>(routine)(s[0], s[1], s[2], s[3]);
    case 5:
      return reinterpret_cast<W (*)(W, W, W, W, W)>(routine)(s[0], s[1], s[2], s[3], s[4]);
    case 6:
      return reinterpret_cast<W (*)(W, W, W, W, W, W)>(routine)(s[0], s[1], s[2], s[3], s[4], s[5]);
    case 7:
      return reinterpret_cast<W (*)(W, W, W, W, W, W, W)>(routine)(s[0], s[1], s[2], s[3], s[4], s[5], s[6]);
  }
  // This records a failure but does not stop the test, so a value must still be returned.
  ADD_FAILURE() << "no routine takes " << s.size() << " slots";
  return 0;
}

// Fetches a routine for calling. If the selector is refused, the failure is recorded and null
// comes back, which must not be called.
PIRoutine Routine(std::uint32_t selector) {
  PIRoutine routine = nullptr;
  EXPECT_EQ(GetRoutineDescriptor(selector, &routine), 0) << "selector " << selector;
  return routine;
}

// Builds one distinct value for each slot, so that two swapped arguments cannot pass unnoticed.
std::vector<std::intptr_t> Sentinels(int count) {
  std::vector<std::intptr_t> slots;
  for (int i = 0; i < count; ++i) slots.push_back(Sentinel(i));
  return slots;
}

// Makes a recording group the process group for the length of one test. The routines look the
// group up when called, so a test may also take it away halfway and still inspect what was
// recorded.
class Dispatch : public testing::Test {
 protected:
  void SetUp() override { SetProcessGroup(&group_); }
  void TearDown() override {
    // The bracketing test ends with version 0, so 99 is put back before the group is withdrawn.
    group_.SetInterfaceVersion(99);
    // The process-wide pointer must be cleared before group_ is destroyed, or it would be left
    // dangling.
    SetProcessGroup(nullptr);
  }
  RecordingGroup group_;
};

}  // namespace

TEST(RoutineDescriptor, AnswersEveryDefinedSelectorAndRefusesTheRest) {
  std::set<std::uint32_t> defined;
  for (const Row& row : kRows) defined.insert(row.selector);
  for (const Stub& stub : kStubs) defined.insert(stub.selector);
  // Selector 38 stands in neither table because it stores the group context; a test of its own
  // covers it.
  defined.insert(38);
  // The 140 rows, 18 stubs and selector 38 make 159. A set drops duplicates, so a selector listed
  // twice would make this fail too.
  ASSERT_EQ(defined.size(), 159u);
  for (std::uint32_t gap : kGaps) ASSERT_FALSE(defined.count(gap));

  for (std::uint32_t selector : {0u, 167u}) EXPECT_TRUE(defined.count(selector));
  // The loop runs past 167 to take in the first two numbers beyond the end.
  for (std::uint32_t selector = 0; selector < 170; ++selector) {
    // Starting from a non-null address shows that a refused selector sets the output to null
    // rather than leaving it.
    PIRoutine routine = reinterpret_cast<PIRoutine>(&Sentinel);
    std::int32_t answer = PI_GetRoutineDescriptor(selector, &routine);
    if (defined.count(selector)) {
      EXPECT_EQ(answer, 0) << selector;
      EXPECT_NE(routine, nullptr) << selector;
    } else {
      EXPECT_EQ(answer, -9007) << selector;
      EXPECT_EQ(routine, nullptr) << selector;
    }
  }
  PIRoutine routine = reinterpret_cast<PIRoutine>(&Sentinel);
  EXPECT_EQ(PI_GetRoutineDescriptor(0xFFFFFFFFu, &routine), -9007);
  EXPECT_EQ(routine, nullptr);
  // A null output is allowed, and the answer then only says whether the selector exists.
  EXPECT_EQ(PI_GetRoutineDescriptor(5, nullptr), 0);
}

TEST_F(Dispatch, EverySelectorReachesItsOperationWithTheHostArgumentsInOrder) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(testing::Message() << "selector " << row.selector);
    std::vector<Expected> expected = Parse(row.arguments);
    // Each row uses as many slots as the operation has arguments, because a row mentions every
    // host slot once.
    std::vector<std::intptr_t> slots = Sentinels(static_cast<int>(expected.size()));
    // Clearing the record for each row lets the size check below prove that one call reaches
    // exactly one operation.
    group_.calls.clear();
    // Two unlikely answers, one for operations that return a status and one for those that return
    // a value, show which of them comes back to the host.
    group_.status = -1234;
    group_.valueAnswer = 0x5151;
    std::intptr_t result = Call(Routine(row.selector), slots);
    // This has to stop the test, since the lines below read the first recorded call.
    ASSERT_EQ(group_.calls.size(), 1u);
    EXPECT_EQ(group_.calls[0].operation, row.operation);
    ASSERT_EQ(group_.calls[0].arguments.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
      // The position k is the operation's, the slot is the host's. For selector 59 argument 0
      // comes from slot 1 and argument 2 from slot 0.
      EXPECT_EQ(group_.calls[0].arguments[k], Narrowed(slots[expected[k].slot], expected[k].kind))
          << "argument " << k << " (" << expected[k].kind << ")";
    }
    // These two hand back the operation's value in place of a status.
    if (row.selector == 73 || row.selector == 74) {
      EXPECT_EQ(result, 0x5151);
    } else if (row.selector == 14) {
      EXPECT_EQ(result, 0);  // the callback form answers 0 whatever the operation says
    } else {
      EXPECT_EQ(result, -1234);
    }
  }
}

TEST_F(Dispatch, StubsAnswerZeroAndReachNothingEvenWithoutAGroup) {
  // The fixture's group is withdrawn, so a stub that asked for it could not answer 0.
  SetProcessGroup(nullptr);
  for (const Stub& stub : kStubs) {
    std::vector<std::intptr_t> slots(static_cast<std::size_t>(stub.slots), 0);
    std::uint8_t byte = 0xAB;
    // Selector 98 writes a zero byte through its fourth slot and so needs a real address there;
    // the other stubs get zeros.
    if (stub.selector == 98) slots[3] = reinterpret_cast<std::intptr_t>(&byte);
    EXPECT_EQ(Call(Routine(stub.selector), slots), 0) << stub.selector;
    if (stub.selector == 98) {
      EXPECT_EQ(byte, 0);
    }
  }
  // The group object still exists in the fixture, so its record can be read although it is no
  // longer installed.
  EXPECT_TRUE(group_.calls.empty());
  EXPECT_EQ(group_.enterCalls, 0);
}

TEST_F(Dispatch, GroupContextIsStoredPointerSized) {
  // The upper half is not zero, so narrowing to 32 bits on the way would change the value.
  std::intptr_t context = static_cast<std::intptr_t>(0x7F00112233445566LL);
  EXPECT_EQ(Call(Routine(38), {context}), 0);
  EXPECT_EQ(group_.GetGroupContext(), context);
  // The value and the address accessor must refer to the same storage.
  EXPECT_EQ(*group_.GroupContextAddress(), context);
}

TEST_F(Dispatch, HostCallsAreBracketedByTheInterfaceVersion) {
  struct Case {
    std::int32_t version;
    std::set<std::uint32_t> unbracketed;
    bool none;
  };
  // Version 100 brackets every row and version 0 none. Version 99 leaves out 75, 105 and 144, and
  // version 98 leaves out 0 and 47 as well.
  const Case cases[] = {
      {99, {75, 105, 144}, false}, {100, {}, false}, {98, {0, 47, 75, 105, 144}, false}, {0, {}, true}};
  for (const Case& c : cases) {
    group_.SetInterfaceVersion(c.version);
    for (const Row& row : kRows) {
      // The counters start again for each row, so the expected number is 1 or 0 and not a running
      // total.
      group_.enterCalls = group_.leaveCalls = 0;
      Call(Routine(row.selector), Sentinels(static_cast<int>(Parse(row.arguments).size())));
      // The condition covers both tests joined by ||: either of them makes the expected count 0.
      int expected = c.none || c.unbracketed.count(row.selector) ? 0 : 1;
      EXPECT_EQ(group_.enterCalls, expected) << "version " << c.version << " selector " << row.selector;
      // Leave must run as often as enter, otherwise the depth would drift from row to row.
      EXPECT_EQ(group_.leaveCalls, expected) << "version " << c.version << " selector " << row.selector;
      EXPECT_EQ(group_.depth, 0);
    }
  }
}

TEST_F(Dispatch, ExceptionsBecomeHostCodesAtTheBoundary) {
  struct Case {
    std::function<void()> thrower;
    std::int32_t code;
  };
  // CDAEError keeps the code it carries, as both -7125 and -4321 show. Running out of memory has
  // its own code, and anything else, even a thrown int, becomes -7401.
  const Case cases[] = {{[] { throw std::bad_alloc(); }, -9006},
                        {[] { throw CDAEError(-7125); }, -7125},
                        {[] { throw CDAEError(-4321); }, -4321},
                        {[] { throw std::runtime_error("x"); }, -7401},
                        {[] { throw 42; }, -7401}};
  // A locked row (7), an unlocked one (45) and a specifier row (90).
  for (const Case& c : cases) {
    group_.thrower = c.thrower;
    EXPECT_EQ(Call(Routine(7), {44100}), c.code);
    EXPECT_EQ(Call(Routine(45), Sentinels(4)), c.code);
    EXPECT_EQ(Call(Routine(90), Sentinels(6)), c.code);
    // The value routines read every failure as 0.
    group_.valueAnswer = 99;
    // The prepared answer 99 would show here if the value were read despite the failure.
    EXPECT_EQ(Call(Routine(73), Sentinels(4)), 0);
    EXPECT_EQ(Call(Routine(74), Sentinels(4)), 0);
    // The depth returns to 0 only if leaving the bracket also happens when the operation throws.
    EXPECT_EQ(group_.depth, 0);
  }
}

TEST_F(Dispatch, RoutinesBeforeTheGroupExistsAnswerGroupNotCreated) {
  SetProcessGroup(nullptr);
  // A missing group is reported as a status, also by the routine without arguments and by the one
  // that stores the context.
  EXPECT_EQ(Call(Routine(45), Sentinels(4)), -7003);
  EXPECT_EQ(Call(Routine(16), {}), -7003);
  EXPECT_EQ(Call(Routine(38), {1}), -7003);
  // This routine returns a value, so a missing group reads as 0 like its other failures, and not
  // as -7003.
  EXPECT_EQ(Call(Routine(73), Sentinels(4)), 0);
  EXPECT_TRUE(group_.calls.empty());
  // No bracket may be opened when there is no group to enter.
  EXPECT_EQ(group_.enterCalls, 0);
}

TEST_F(Dispatch, BareInterfaceClearsBothProcessInfoOutputs) {
  // Both outputs start non-zero so that clearing them can be seen.
  std::int32_t flags = 7, attributes = 8;
  CProcessGroupInterface& base = group_;
  // The bare interface clears both outputs.
  EXPECT_EQ(base.CProcessGroupInterface::GetProcessFlags2(&flags, &attributes, 1, 1, 0), 0);
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(attributes, 0);
}
