// The process group against the engine stand-in: the message server lives exactly while
// processes live, and the host-call lock comes from the engine's lock service.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "CPluginControl_Discrete.h"
#include "CProcessGroup.h"
#include "HostMessageServer.h"
#include "RtasHostDriver.h"
#include "support/ErrorCode.h"
#include "support/TestGroup.h"

namespace {

// The one type each group in these tests offers. Any other ID counts as unknown.
constexpr std::uint32_t kType = FourCC("tyA_");

// Gives each test a freshly reset engine on which a message server can be made. Single tests then
// take away one condition at a time.
class ProcessGroupEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine.Load(rtashost::EngineFolder()));
    // Must come before the two settings below, since a reset drops prepared answers. Without
    // either of them a process is still created, but no server is made.
    engine.Reset();
    engine.SetGestalt(FourCC("hsds"), 0, 0);
    engine.SetAnswer("FicIsAlive", 1);
  }

  std::unique_ptr<TestGroup> MakeGroup() {
    auto group = std::make_unique<TestGroup>();
    // The type list has to be in place before Initialize, which builds the types from it.
    // Initialize also acquires the host-call lock.
    group->typeSpecs = {{kType, 0}};
    group->Initialize();
    return group;
  }

  rtashost::Engine engine;
};

}  // namespace

TEST_F(ProcessGroupEngineTest, MessageServerLivesWhileProcessesLive) {
  auto group = MakeGroup();
  // The counter covers more than this group, so the test compares against its starting value.
  const std::int32_t created = GetCreatedProcessCount();
  std::int32_t index = 0;
  ASSERT_EQ(group->CreateProcess(kType, &index), 0);
  EXPECT_NE(GetMessageServer(), 0);
  EXPECT_NE(GetMessageObject(), 0);
  // The two live objects are the server and the message object.
  EXPECT_EQ(engine.LiveObjects(), 2);
  ASSERT_EQ(group->CreateProcess(kType, &index), 0);
  // The second process shares the server of the first.
  EXPECT_EQ(engine.CallCount("FicNewServer"), 1);
  EXPECT_EQ(GetCreatedProcessCount(), created + 2);
  EXPECT_EQ(group->DeleteProcess(kType, 1), 0);
  EXPECT_EQ(engine.LiveObjects(), 2);
  // A refused deletion leaves the server to the process that still lives.
  EXPECT_EQ(group->DeleteProcess(kType, 1), -7126);
  EXPECT_EQ(engine.LiveObjects(), 2);
  // The remaining process keeps index 2 after the first one has gone. Its deletion takes down the
  // server and the message object.
  EXPECT_EQ(group->DeleteProcess(kType, 2), 0);
  EXPECT_EQ(engine.LiveObjects(), 0);
  EXPECT_EQ(GetMessageServer(), 0);
  EXPECT_EQ(GetMessageObject(), 0);
  // The counter counts creations, so deletions do not lower it.
  EXPECT_EQ(GetCreatedProcessCount(), created + 2);
}

// The server is made before the process, so a creation that fails afterwards has to take it down
// again. This must hold for a returned error as well as for a raised one.
TEST_F(ProcessGroupEngineTest, FailedFirstCreationLeavesNoServer) {
  struct Case {
    const char* name;
    std::function<std::int32_t(TestGroup&)> create;
    std::int32_t result;
  };
  const Case cases[] = {
      {"type refuses",
       [](TestGroup& group) {
         group.types[0]->createStatus = -7053;
         std::int32_t index = 0;
         return group.CreateProcess(kType, &index);
       },
       -7053},
      {"unknown type",
       [](TestGroup& group) {
         std::int32_t index = 0;
         // An unknown type is raised and not returned, so CodeOf turns it into a code that can be
         // compared.
         return CodeOf([&] { group.CreateProcess(FourCC("none"), &index); });
       },
       -7125},
  };
  for (const Case& c : cases) {
    auto group = MakeGroup();
    EXPECT_EQ(c.create(*group), c.result) << c.name;
    EXPECT_EQ(engine.CallCount("FicNewServer"), 1) << c.name;
    EXPECT_EQ(engine.LiveObjects(), 0) << c.name;
    EXPECT_EQ(GetMessageServer(), 0) << c.name;
    EXPECT_EQ(group->GetLiveProcessCount(), 0) << c.name;
    // Clears the call counts so that the next case again expects exactly one server call. The
    // answers have to be set once more after it.
    engine.Reset();
    engine.SetGestalt(FourCC("hsds"), 0, 0);
    engine.SetAnswer("FicIsAlive", 1);
  }
}

TEST_F(ProcessGroupEngineTest, NoServerWhereTheEngineOffersNone) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
  };
  // Each case breaks one condition for the server. The last one lets the engine's very first
  // server call fail.
  const Case cases[] = {
      {"no 'hsds'", [&] { engine.RemoveGestalt(FourCC("hsds")); }},
      {"'hsds' refused", [&] { engine.SetGestalt(FourCC("hsds"), -1, 0); }},
      {"not alive", [&] { engine.SetAnswer("FicIsAlive", 0); }},
      {"no server", [&] { engine.FailAfter("FicNewServer", 0); }},
  };
  for (const Case& c : cases) {
    // Restores the working engine before a single condition is broken, so the cases do not add up.
    SetUp();
    c.setUp();
    auto group = MakeGroup();
    std::int32_t index = 0;
    // A missing server is no error: the process is created and deleted as usual, and no message
    // object is attempted.
    EXPECT_EQ(group->CreateProcess(kType, &index), 0) << c.name;
    EXPECT_EQ(GetMessageServer(), 0) << c.name;
    EXPECT_EQ(GetMessageObject(), 0) << c.name;
    EXPECT_EQ(engine.CallCount("FicNewObject"), 0) << c.name;
    EXPECT_EQ(group->DeleteProcess(kType, index), 0) << c.name;
    EXPECT_EQ(engine.CallCount("FicDelete"), 0) << c.name;
  }
}

TEST_F(ProcessGroupEngineTest, HostLockFromTheLockService) {
  struct Case {
    std::int32_t version;
    bool createFails;
    std::int32_t result;
    bool handle;
  };
  // Version 1 gives a lock. Versions 0 and -2 are refused with -7060, and a failed creation gives
  // -7075.
  const Case cases[] = {
      {1, false, 0, true},
      {0, false, -7060, false},
      {-2, false, -7060, false},
      {1, true, -7075, false},
  };
  for (const Case& c : cases) {
    engine.SetLockVersion(c.version);
    engine.SetLockCreateFails(c.createFails);
    auto group = std::make_unique<TestGroup>();
    EXPECT_EQ(group->InitHostCallLock(), c.result) << c.version << c.createFails;
    EXPECT_EQ(group->GetHostLockHandle() != 0, c.handle) << c.version << c.createFails;
    // Depth is counted with or without a lock; the engine's lock is entered only with one.
    EXPECT_EQ(group->EnterHostCall(), 1);
    EXPECT_EQ(group->EnterHostCall(), 2);
    EXPECT_EQ(engine.LockDepth(), c.handle ? 2 : 0);
    // With a lock this raises the depth from 2 to 3, so the extra leave below brings it back to 2.
    // Without one it returns false and the depth stays at 2.
    EXPECT_EQ(group->TryEnterHostCall(), c.handle);
    if (c.handle) {
      EXPECT_EQ(group->LeaveHostCall(), 2);
    }
    // Yielding reports the depth and leaves it as it was, so the two leaves that follow still
    // balance the two enters.
    EXPECT_EQ(group->YieldHostCalls(), 2);
    EXPECT_EQ(group->GetHostCallDepth(), 2);
    EXPECT_EQ(group->LeaveHostCall(), 1);
    EXPECT_EQ(group->LeaveHostCall(), 0);
    EXPECT_EQ(engine.LockDepth(), 0);
    engine.SetLockVersion(1);
    engine.SetLockCreateFails(false);
  }
  EXPECT_EQ(engine.LockMisuse(), 0);
}

TEST_F(ProcessGroupEngineTest, DestroyedGroupReleasesLockAndServer) {
  const std::int32_t handles = engine.LockHandles();
  auto group = MakeGroup();
  // Initialize has taken one lock handle. The comparison is relative to the number held before.
  EXPECT_EQ(engine.LockHandles(), handles + 1);
  std::int32_t index = 0;
  ASSERT_EQ(group->CreateProcess(kType, &index), 0);
  EXPECT_EQ(engine.LiveObjects(), 2);
  EXPECT_EQ(engine.NameCount(), 1);
  // The process is still alive here, so the group itself must remove the process, its name, the
  // server and the lock.
  group.reset();
  EXPECT_EQ(engine.LockHandles(), handles);
  EXPECT_EQ(engine.LiveObjects(), 0);
  EXPECT_EQ(engine.NameCount(), 0);
  EXPECT_EQ(engine.LockMisuse(), 0);
}

TEST_F(ProcessGroupEngineTest, InstancesAreNamedByTheCreatedProcessCounter) {
  auto group = MakeGroup();
  // Set before the first creation, because the type runs it for each new process. The control is
  // handed to the process, and the test does not delete it.
  group->types[0]->makeControls = [](TestProcess& process) {
    process.AddControl(new CPluginControl_Discrete(FourCC("mode"), "Mode", 0, 3, 1, 0));
  };
  std::int32_t first = 0;
  std::int32_t second = 0;
  ASSERT_EQ(group->CreateProcess(kType, &first), 0);
  ASSERT_EQ(group->CreateProcess(kType, &second), 0);
  EXPECT_EQ(engine.CallCount("FicNewServer"), 1);
  std::intptr_t names[2] = {};
  group->types[0]->FindProcessByIndex(first)->GetInstanceNameID(&names[0]);
  group->types[0]->FindProcessByIndex(second)->GetInstanceNameID(&names[1]);
  // The last part of the name follows the creation count: 0 for the first process and 1 for the
  // second.
  EXPECT_EQ(engine.NamePath(names[0]), "Plug-Ins/Undefined BaseName/Inst0");
  EXPECT_EQ(engine.NamePath(names[1]), "Plug-Ins/Undefined BaseName/Inst1");
  // Three listeners for each of the two processes, which have one control each.
  EXPECT_EQ(engine.Listeners().size(), 6u);
  // A deletion of a process that is not there leaves the server to the live ones.
  EXPECT_EQ(group->DeleteProcess(kType, 7), -7126);
  EXPECT_NE(GetMessageServer(), 0);
  EXPECT_EQ(group->DeleteProcess(kType, first), 0);
  EXPECT_EQ(group->DeleteProcess(kType, second), 0);
  EXPECT_EQ(engine.LiveObjects(), 0);
  EXPECT_EQ(engine.NameCount(), 0);
  EXPECT_EQ(engine.NameMisuse(), 0);
}

TEST_F(ProcessGroupEngineTest, FirstProcessFailingItsRegistrationLeavesNothingBehind) {
  auto group = MakeGroup();
  group->types[0]->makeControls = [](TestProcess& process) {
    process.AddControl(new CPluginControl_Discrete(FourCC("mode"), "Mode", 0, 3, 1, 0));
  };
  // The message object is made; the first listener is not.
  engine.FailAfter("FicNewObject", 1);
  std::int32_t index = 0;
  // The failure is raised out of CreateProcess. By then the server, the message object and the
  // instance name may exist, and the checks below require that all of them are gone again.
  EXPECT_EQ(CodeOf([&] { group->CreateProcess(kType, &index); }), -7053);
  EXPECT_EQ(group->GetLiveProcessCount(), 0);
  EXPECT_EQ(GetMessageServer(), 0);
  EXPECT_EQ(engine.LiveObjects(), 0);
  EXPECT_EQ(engine.NameCount(), 0);
}
