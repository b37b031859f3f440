// The dispatch surface of the effect test plug-in through its export: a routine for every
// defined selector, and the documented answers of the telling rows on one instance.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "RtasHostDriver.h"
#include "effect_plugin.h"
#include "test_support.h"

using rtashost::Engine;
using rtashost::PluginCopy;

namespace {

// Row slots are plain integers, so an out argument travels as the integer value of its address.
// The variable behind it must outlive the call.
std::intptr_t P(const void* pointer) { return reinterpret_cast<std::intptr_t>(pointer); }

class EffectDispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine.Load(rtashost::EngineFolder()));
    engine.Reset();
    ASSERT_TRUE(copy.Load(testsupport::BinDir() + "/librtas_effect_plugin.so")) << win::LastModuleErrorText();
    ASSERT_EQ(engine.OpenCopy(0), 0);
    ASSERT_EQ(copy.SelectType(3), 0);
    ASSERT_EQ(copy.NewProcess(kStereoType, &index), 0);
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after SetUp failed, so index may still be 0 here. The instance
    // goes before the copy that holds it is closed.
    copy.DeleteProcess(kStereoType, index);
    engine.CloseCopy(0);
  }

  Engine engine;
  PluginCopy copy;
  std::int32_t index = 0;
};

}  // namespace

TEST_F(EffectDispatch, EverySelectorOutsideTheGapsHasARoutine) {
  // Selectors 0 to 167 make 168 values. Less these nine gaps that leaves the 159 routines counted
  // below, so a selector that gains or loses its routine has to change both the set and the total.
  const std::set<std::uint32_t> gaps = {11, 13, 21, 26, 34, 60, 61, 106, 107};
  std::int32_t routines = 0;
  for (std::uint32_t selector = 0; selector <= 167; ++selector) {
    // Starts at 1, neither of the two expected answers, so a lookup that leaves it unwritten fails
    // in both branches.
    std::int32_t answer = 1;
    PIRoutine routine = copy.Routine(selector, &answer);
    if (gaps.count(selector)) {
      EXPECT_EQ(routine, nullptr) << selector;
      EXPECT_EQ(answer, -9007) << selector;
      continue;
    }
    EXPECT_NE(routine, nullptr) << selector;
    EXPECT_EQ(answer, 0) << selector;
    routines += routine != nullptr;
  }
  EXPECT_EQ(routines, 159);
}

TEST_F(EffectDispatch, TellingRowsGiveTheirDocumentedAnswers) {
  const auto t = static_cast<std::intptr_t>(kStereoType);
  const auto u = static_cast<std::intptr_t>(kUnknownType);
  std::int32_t out = -1;
  std::int16_t out16 = -1;
  std::uint8_t byte = 0x5A;
  std::uint8_t text[256];
  // One call and what it must give back: the slots in argument order, the expected answer, and a
  // look at the out variables. A null check means that the answer alone is compared.
  struct Row {
    std::uint32_t selector;
    std::vector<std::intptr_t> slots;
    std::intptr_t answer;
    std::function<void()> check;
  };
  // The checks capture the locals by reference, so they read what the call of their own row has
  // just written. Selector 73 in the last row answers 0 even for the unknown type, unlike 158,
  // which answers -7125 for it.
  const std::vector<Row> rows = {
      {23, {t, index, 5}, -7152, nullptr},
      {24, {t, index, 5}, -7153, nullptr},
      {101, {t, index}, -7000, nullptr},
      {156, {t, index, 1, 2, 3, P(&out)}, -7304, nullptr},
      {75, {}, 3, nullptr},
      {43, {1, 2, 3, 4}, 0, nullptr},
      {98, {1, 2, 3, P(&byte), 5}, 0, [&] { EXPECT_EQ(byte, 0); }},
      {25, {t, P(&out)}, 0, [&] { EXPECT_EQ(out, 0); }},
      {79, {t, P(&out16)}, 0, [&] { EXPECT_EQ(out16, 0); }},
      {133, {t, index, 1, 2, P(&out)}, 0, [&] { EXPECT_EQ(out, 1); }},
      {134, {t, 0, P(&out)}, 0, [&] { EXPECT_EQ(out, 4096); }},
      {166, {t, 0, P(text), 0}, -9013, nullptr},
      {166,
       {t, 0, P(text), P(&out)},
       0,
       [&] {
         // The buffer was filled with 0x5A before the call, so a zero first byte shows that the
         // routine wrote an empty text.
         EXPECT_EQ(text[0], 0);
         EXPECT_EQ(out, 0);
       }},
      {167, {t, 0, 0}, -9013, nullptr},
      {132, {t, index, P(&out)}, 0, [&] { EXPECT_EQ(out, kBypassControl); }},
      {158, {t, index, P(&out)}, 0, [&] { EXPECT_EQ(out, 1); }},
      {53, {t, index, P(&out)}, 0, [&] { EXPECT_EQ(out, kEffectMeters); }},
      {110, {t, index, P(&out)}, 0, [&] { EXPECT_EQ(out, 0); }},
      // Addressing: the type first, then the instance.
      {158, {u, index, P(&out)}, -7125, nullptr},
      {158, {t, 0, P(&out)}, -7126, nullptr},
      {53, {t, index + 1, P(&out)}, -7126, nullptr},
      {73, {u, index, 1, 0}, 0, nullptr},
  };
  for (const Row& row : rows) {
    // Every out variable goes back to a value its checks don't expect. Without this the 0 left by
    // one row could satisfy the next row whose routine wrote nothing.
    out = -1;
    out16 = -1;
    byte = 0x5A;
    std::memset(text, 0x5A, sizeof text);
    EXPECT_EQ(copy.Call(row.selector, row.slots), row.answer) << row.selector;
    if (row.check) {
      // The checks know nothing of their row, so the trace adds the selector to any failure they
      // report.
      SCOPED_TRACE(row.selector);
      row.check();
    }
  }
}
