// Effect types against the engine stand-in: a process that cannot take its adaptor leaves
// no names, listeners or message server behind.
#include <gtest/gtest.h>

#include <memory>

#include "HostMessageServer.h"
#include "RtasHostDriver.h"
#include "support/TestEffect.h"

namespace {

constexpr std::uint32_t kManufacturer = FourCC("Mnfc");
constexpr std::uint32_t kStereo = FourCC("ster");

// A process whose adaptor step answers -9006. The test expects CreateProcess to hand back that
// same number, which shows that the failure came from this step and not from an earlier one.
struct Refusing : TestEffectProcess {
  Refusing() { adaptorAnswer = -9006; }
};

class EffectEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine.Load(rtashost::EngineFolder()));
    engine.Reset();
    // These two settings offer the engine's message server. Without them the checks for leftover
    // listeners and names would have little to catch.
    engine.SetGestalt(FourCC("hsds"), 0, 0);
    engine.SetAnswer("FicIsAlive", 1);
    group = std::make_unique<TestEffectGroup>();
    group->SetManufacturerName("M", kManufacturer);
    group->SetProductName("P", 1);
    // The callback stores the pointer that the test later dereferences, so it must be in place
    // before Initialize.
    group->createTypes = [this](TestEffectGroup& g) { type = g.AddType<CEffectTypeRTAS>(kStereo, 1, 1); };
    group->Initialize();
  }

  rtashost::Engine engine;
  std::unique_ptr<TestEffectGroup> group;
  CEffectTypeRTAS* type = nullptr;
};

}  // namespace

TEST_F(EffectEngineTest, AProcessWithoutItsAdaptorLeavesNothingBehind) {
  type->SetProcessFactory([](CEffectType*) -> CProcess* { return new Refusing; });
  std::int32_t index = 0;
  EXPECT_EQ(group->CreateProcess(kStereo, &index), -9006);
  EXPECT_EQ(type->GetNumProcesses(), 0);
  EXPECT_EQ(group->GetLiveProcessCount(), 0);
  EXPECT_EQ(GetMessageServer(), 0);
  EXPECT_EQ(engine.LiveObjects(), 0);
  EXPECT_EQ(engine.NameCount(), 0);
  EXPECT_EQ(engine.NameMisuse(), 0);

  // With another instance alive, the failed one goes alone and the server stays.
  type->SetProcessFactory(&MakeTestEffectProcess);
  ASSERT_EQ(group->CreateProcess(kStereo, &index), 0);
  // The baseline is taken with one instance alive, so the failed creation must add nothing and
  // remove nothing.
  const std::int32_t names = engine.NameCount();
  const std::int32_t objects = engine.LiveObjects();
  type->SetProcessFactory([](CEffectType*) -> CProcess* { return new Refusing; });
  // A separate variable keeps index on the living instance, which is deleted by that number below.
  std::int32_t failed = 0;
  EXPECT_EQ(group->CreateProcess(kStereo, &failed), -9006);
  EXPECT_EQ(engine.NameCount(), names);
  EXPECT_EQ(engine.LiveObjects(), objects);
  EXPECT_EQ(group->GetLiveProcessCount(), 1);
  EXPECT_EQ(group->DeleteProcess(kStereo, index), 0);
  // With the last instance gone the counts fall to zero, so the failed creation left no extra hold
  // on the shared server.
  EXPECT_EQ(engine.LiveObjects(), 0);
  EXPECT_EQ(engine.NameCount(), 0);
}
