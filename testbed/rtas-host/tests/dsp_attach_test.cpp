// Attaching a DSP process to a host DSP object against the engine stand-in: the engine's
// connection preparation around the attachment checks, and the undo on failure.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "RtasHostDriver.h"
#include "support/TestDSP.h"

namespace {

// Each test gets one process made by the type and one recording DSP object, with a freshly reset
// engine. The tests read three records: the process's list of checks, its attachment state and the
// engine's call log.
class DSPAttachTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine.Load(rtashost::EngineFolder()));
    engine.Reset();
    std::int32_t index = 0;
    ASSERT_EQ(type.NewProcess(&index), 0);
    process = static_cast<StepProcess*>(type.FindProcessByIndex(index));
  }
  // The process pointer is never deleted by the fixture; releasing is left to the type that made
  // it.
  void TearDown() override { type.ReleaseProcesses(); }

  // The engine calls of the connection preparation, in order.
  std::vector<std::string> Preparation() const {
    static const std::set<std::string> names = {"FicPrepareForConnectionsStatus", "FicPrepareForConnections",
                                                "Precondition"};
    std::vector<std::string> calls;
    for (const DaeLogEntry& entry : engine.Log()) {
      if (!names.count(entry.name)) continue;
      std::string call = entry.name;
      call += std::string(" ") + std::to_string(entry.arguments[0]);
      // The space after the name keeps the status call out, since its name begins with the same
      // letters. So a start reads "FicPrepareForConnections 0,1", while the status call stays
      // "FicPrepareForConnectionsStatus 0".
      if (call.rfind("FicPrepareForConnections ", 0) == 0) call += "," + std::to_string(entry.arguments[1]);
      calls.push_back(call);
    }
    return calls;
  }

  rtashost::Engine engine;
  FactoryType type;
  StepProcess* process = nullptr;
  // Declared before the object that is given its address, so the log is built first and destroyed
  // last.
  std::vector<std::string> objectLog;
  RecordingDSPObject object{&objectLog, 3, 0x22};
};

}  // namespace

TEST_F(DSPAttachTest, PreparesTheEngineAroundTheChecks) {
  engine.SetGestalt(FourCC("cmvc"), 0, 0x4000);
  EXPECT_EQ(process->AttachDSP(&object), 0);
  EXPECT_TRUE(process->IsAttached());
  EXPECT_EQ(process->checks, (std::vector<int>{4, 3}));
  // The status is asked first. With no preparation running, the attachment starts one with 1, runs
  // checks 4 and 3, and ends it with 0.
  EXPECT_EQ(Preparation(), (std::vector<std::string>{"FicPrepareForConnectionsStatus 0", "FicPrepareForConnections 0,1",
                                                     "FicPrepareForConnections 0,0"}));
  process->checks.clear();
  engine.Reset();
  engine.SetGestalt(FourCC("cmvc"), 0, 0x4000);
  engine.SetAnswer("FicPrepareForConnections", -31);
  // A refused preparation is reported but does not stop the detaching: the caller gets -31, and
  // the process has still let go of its object.
  EXPECT_EQ(process->DetachDSP(), -31);
  EXPECT_FALSE(process->IsAttached());
  EXPECT_EQ(process->GetDSPObject(), nullptr);
  EXPECT_EQ(process->checks, (std::vector<int>{1, 2}));
}

TEST_F(DSPAttachTest, LeavesARunningPreparationAlone) {
  engine.SetGestalt(FourCC("cmvc"), 0, 0x4000);
  engine.SetAnswer("FicPrepareForConnectionsStatus", 1);
  EXPECT_EQ(process->AttachDSP(&object), 0);
  EXPECT_TRUE(process->IsAttached());
  // A nonzero status means a preparation is already under way, so the attachment neither starts
  // one nor ends the one it found.
  EXPECT_EQ(Preparation(), (std::vector<std::string>{"FicPrepareForConnectionsStatus 0"}));
}

TEST_F(DSPAttachTest, AFailedAttachmentIsUndone) {
  struct Case {
    const char* name;
    int failingCheck;
    std::int32_t prepareAnswer;
    std::vector<int> checks;
    std::vector<std::string> preparation;
  };
  // When check 4 fails nothing else runs; when check 3 fails, check 2 follows as part of the undo.
  // Both end the preparation they started. A preparation that is itself refused gets no ending
  // call, and no check runs.
  const Case cases[] = {
      {"check 4",
       4,
       0,
       {4},
       {"FicPrepareForConnectionsStatus 0", "FicPrepareForConnections 0,1", "FicPrepareForConnections 0,0"}},
      {"check 3",
       3,
       0,
       {4, 3, 2},
       {"FicPrepareForConnectionsStatus 0", "FicPrepareForConnections 0,1", "FicPrepareForConnections 0,0"}},
      {"preparation", 0, -44, {}, {"FicPrepareForConnectionsStatus 0", "FicPrepareForConnections 0,1"}},
  };
  for (const Case& c : cases) {
    engine.Reset();
    engine.SetGestalt(FourCC("cmvc"), 0, 0x4000);
    engine.SetAnswer("FicPrepareForConnections", c.prepareAnswer);
    process->checks.clear();
    // All cases share one process, so an error set for the previous case must not reach this one.
    for (std::int32_t& error : process->checkErrors) error = 0;
    // Check 4 answers -44 and check 3 answers -43; 0 means that no check fails and the
    // preparation's answer is expected instead.
    if (c.failingCheck != 0) process->checkErrors[c.failingCheck] = -40 - c.failingCheck;
    const std::int32_t expected = c.failingCheck != 0 ? -40 - c.failingCheck : c.prepareAnswer;
    EXPECT_EQ(process->AttachDSP(&object), expected) << c.name;
    EXPECT_FALSE(process->IsAttached()) << c.name;
    EXPECT_EQ(process->GetDSPObject(), nullptr) << c.name;
    EXPECT_EQ(process->GetDSPNumber(), 0) << c.name;
    EXPECT_EQ(process->GetProcessFlags(), 0) << c.name;
    EXPECT_EQ(process->GetProcessAttributes(), 0) << c.name;
    EXPECT_EQ(process->checks, c.checks) << c.name;
    EXPECT_EQ(Preparation(), c.preparation) << c.name;
  }
}

TEST_F(DSPAttachTest, CallsTheEnginesPreconditionHook) {
  EXPECT_EQ(process->CallPreconditionHook(), 0);
  engine.SetGestalt(FourCC("prec"), 0, 17);
  EXPECT_EQ(process->CallPreconditionHook(), 17);
  // Two calls, one entry: without an answer for the selector the first never reached the hook and
  // gave 0.
  EXPECT_EQ(Preparation(), (std::vector<std::string>{"Precondition 0"}));
  // A failing selector counts as no hook: neither the -2 nor the 17 comes back.
  engine.SetGestalt(FourCC("prec"), -2, 17);
  EXPECT_EQ(process->CallPreconditionHook(), 0);
}
