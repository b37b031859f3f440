// The library's engine bindings against the stand-in: bound once among the loaded modules,
// nothing found and nothing written without the engine, and no call that waits for the loader.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "DsiLibrary.h"
#include "HostEngine.h"
#include "LibraryUtilities.h"
#include "RtasHostDriver.h"
#include "SlowStartLoad.h"
#include "test_support.h"
#include "win/module.h"

using rtashost::Engine;

namespace {

// The binding a group or process makes, for the length of a test.
class BoundEngine {
 public:
  BoundEngine() : bound_(BindHostEngine()) {}
  ~BoundEngine() { UnbindHostEngine(); }
  BoundEngine(const BoundEngine&) = delete;
  BoundEngine& operator=(const BoundEngine&) = delete;
  bool Bound() const { return bound_; }

 private:
  bool bound_;
};

}  // namespace

TEST(EngineServices, WithoutTheEngineEveryWrapperAnswersZeroAndWritesNothing) {
  ASSERT_EQ(win::GetModuleHandle("DAE.dll"), nullptr);
  std::int32_t answer = 77;
  EXPECT_EQ(FicGestalt(FourCC("vqta"), &answer), 0);
  EXPECT_EQ(answer, 77);
  EXPECT_EQ(FicNewServer(), 0);
  EXPECT_EQ(FicSDSDispatchToken(&answer), 0);
  EXPECT_EQ(FicGetMaximumRTASQuantum(), 32);
  EXPECT_EQ(GetHostServiceObject(), nullptr);
  EXPECT_FALSE(BindHostEngine());
  EXPECT_FALSE(IsHostEngineBound());
}

TEST(EngineServices, EntryPointsAreReachedByNameInTheLoadedEngine) {
  Engine engine;
  ASSERT_TRUE(engine.Load(rtashost::EngineFolder()));
  BoundEngine bound;
  ASSERT_TRUE(bound.Bound());
  ASSERT_NE(win::GetModuleHandle("DAE.dll"), nullptr);
  engine.Reset();
  engine.SetGestalt(FourCC("test"), 0, 1234);
  std::int32_t answer = 0;
  EXPECT_EQ(FicGestalt(FourCC("test"), &answer), 0);
  EXPECT_EQ(answer, 1234);
  answer = 5;
  EXPECT_EQ(FicGestalt(FourCC("none"), &answer), -1);  // a 16-bit status, sign-extended
  EXPECT_EQ(answer, 5);

  EXPECT_EQ(FicSDSSetListenerName(1, 2, 3), 0);
  EXPECT_EQ(FicReactivateTalker(9, -2), 0);
  auto log = engine.Log();
  ASSERT_GE(log.size(), 4u);
  EXPECT_STREQ(log[2].name, "FicSDSSetListenerName");
  EXPECT_EQ(log[2].arguments[2], 3);
  EXPECT_STREQ(log[3].name, "FicReactivateTalker");
  EXPECT_EQ(log[3].arguments[1], -2);

  SFicPlugInSpec spec{};
  EXPECT_EQ(FicCreatePlugInSpec(1, 2, 3, &spec), 0);
  EXPECT_EQ(spec.engine[0], 0xA0);
  // The decorated MIDI names find the undecorated exports.
  std::intptr_t record[2] = {0, 0};
  EXPECT_EQ(RegisterMidiNodeClient(6, nullptr, record), 0);
  EXPECT_NE(record[0], 0);
  EXPECT_EQ(engine.MidiClientVersion(record[0]), 6);
  EXPECT_EQ(engine.CallCount("FicRegisterDirectMIDIClient"), 1);
  EXPECT_EQ(RegisterMidiNodeClient(8, nullptr, record), -1);
}

// An engine loaded after the library's first attempt is bound by the next one; the binding
// holds the engine until it is released.
TEST(EngineServices, AnEngineLoadedLaterIsBoundByTheNextAttempt) {
  EXPECT_FALSE(BindHostEngine());
  Engine engine;
  ASSERT_TRUE(engine.Load(rtashost::EngineFolder()));
  engine.Reset();
  std::int32_t answer = 0;
  EXPECT_EQ(FicGestalt(FourCC("test"), &answer), 0);
  EXPECT_EQ(engine.CallCount("FicGestalt"), 0);
  {
    BoundEngine bound;
    ASSERT_TRUE(bound.Bound());
    EXPECT_TRUE(BindHostEngine());  // once bound, nothing more happens
    engine.SetGestalt(FourCC("test"), 0, 1234);
    EXPECT_EQ(FicGestalt(FourCC("test"), &answer), 0);
    EXPECT_EQ(answer, 1234);
  }
  EXPECT_FALSE(IsHostEngineBound());
  EXPECT_EQ(FicGestalt(FourCC("test"), &answer), 0);
  EXPECT_EQ(engine.CallCount("FicGestalt"), 1);
}

// The host's audio thread calls the engine (a control message) while its main thread is in the
// loader, running a library's start-up: the call must not wait for it.
TEST(EngineServices, CallsDoNotWaitForAnotherThreadInTheLoader) {
  Engine engine;
  ASSERT_TRUE(engine.Load(rtashost::EngineFolder()));
  engine.Reset();
  BoundEngine bound;
  ASSERT_TRUE(bound.Bound());
  rtashost::SlowStartLoad load;
  ASSERT_TRUE(load.Begun());
  std::packaged_task<std::int32_t()> call([] {
    std::int32_t answer = 0;
    std::uint8_t record[42] = {};
    record[36] = sizeof record;
    return FicGestalt(FourCC("none"), &answer) + FicSDSDispatchToken(record);
  });
  std::future<std::int32_t> done = call.get_future();
  std::thread audio(std::move(call));
  // A safety net: the calls take no time unless they wait for the loader.
  const bool finished = done.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  load.Release();
  audio.join();
  EXPECT_TRUE(finished);
  EXPECT_TRUE(load.Finish());
  EXPECT_EQ(done.get(), -1);
  EXPECT_EQ(engine.Dispatched().size(), 1u);
}

TEST(EngineServices, QuantumIsAskedOnlyWhenTheEngineOffersIt) {
  Engine engine;
  ASSERT_TRUE(engine.Load(rtashost::EngineFolder()));
  BoundEngine bound;
  ASSERT_TRUE(bound.Bound());
  engine.Reset();
  EXPECT_EQ(FicGetMaximumRTASQuantum(), 32);
  EXPECT_EQ(engine.CallCount("FicGetMaximumRTASQuantum"), 0);
  engine.SetGestalt(FourCC("vqta"), 0, 1);
  EXPECT_EQ(FicGetMaximumRTASQuantum(), 1024);
  engine.SetQuantum(0);
  EXPECT_EQ(FicGetMaximumRTASQuantum(), 32);
  engine.SetQuantum(-5);
  EXPECT_EQ(FicGetMaximumRTASQuantum(), 32);
}

TEST(EngineServices, MissingEntryPointsAnswerZero) {
  Engine engine;
  ASSERT_TRUE(engine.Load(rtashost::BareEngineFolder()));
  BoundEngine bound;
  ASSERT_TRUE(bound.Bound());
  engine.Reset();
  engine.SetGestalt(FourCC("vqta"), 0, 1);
  EXPECT_EQ(FicGetMaximumRTASQuantum(), 32);
  EXPECT_EQ(FicNewObject(1, 2), 0);
  std::intptr_t record[1] = {0};
  EXPECT_EQ(RegisterMidiNodeClient(6, nullptr, record), 0);
  EXPECT_EQ(record[0], 0);
}

TEST(EngineServices, HostServiceObjectIsCachedOnceFound) {
  Engine engine;
  ASSERT_TRUE(engine.Load(rtashost::EngineFolder()));
  BoundEngine bound;
  ASSERT_TRUE(bound.Bound());
  engine.Reset();
  engine.RemoveGestalt(FourCC("pisi"));
  EXPECT_EQ(GetHostServiceObject(), nullptr);
  EXPECT_EQ(GetHostServiceObject(), nullptr);
  EXPECT_EQ(engine.CallCount("FicGestalt"), 2);  // not found: asked again
  engine.SetGestalt(FourCC("pisi"), 0, 0);
  HostLockService* service = GetHostServiceObject();
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(GetHostServiceObject(), service);
  EXPECT_EQ(engine.CallCount("FicGestalt"), 3);
  EXPECT_EQ(service->version(), 1);
  std::uintptr_t handle = service->create();
  service->enter(handle);
  service->enter(handle);
  EXPECT_EQ(engine.LockDepth(), 2);
  service->leave(handle);
  service->leave(handle);
  service->release(handle);
  EXPECT_EQ(engine.LockMisuse(), 0);
}

// The service object lives in the engine: a binding that ends takes it along.
TEST(EngineServices, UnbindingForgetsTheHostServiceObject) {
  Engine engine;
  ASSERT_TRUE(engine.Load(rtashost::EngineFolder()));
  {
    BoundEngine bound;
    ASSERT_TRUE(bound.Bound());
    engine.Reset();
    ASSERT_NE(GetHostServiceObject(), nullptr);
  }
  EXPECT_EQ(GetHostServiceObject(), nullptr);
}

// A copy whose group bound the engine lets go of it with the group or, at the latest,
// when it is unloaded: the engine goes with the host's own reference.
TEST(EngineServices, AnUnloadedCopyHoldsNoEngine) {
  {
    Engine engine;
    ASSERT_TRUE(engine.Load(rtashost::EngineFolder()));
    rtashost::PluginCopy copy;
    ASSERT_TRUE(copy.Load(testsupport::BinDir() + "/librtas_test_group.so"));
    ASSERT_EQ(engine.OpenCopy(0), 0);
    EXPECT_EQ(engine.CloseCopy(0), 0);
  }
  EXPECT_EQ(win::GetModuleHandle("DAE.dll"), nullptr);
}

// The host's render thread must never reach the lock service; the stand-in counts when it does.
TEST(EngineServices, LockCallsOnTheRenderThreadAreCounted) {
  Engine engine;
  ASSERT_TRUE(engine.Load(rtashost::EngineFolder()));
  BoundEngine bound;
  ASSERT_TRUE(bound.Bound());
  engine.Reset();
  HostLockService* service = GetHostServiceObject();
  ASSERT_NE(service, nullptr);
  std::uintptr_t handle = service->create();
  service->enter(handle);
  service->leave(handle);
  std::thread render([&] {
    engine.MarkRenderThread(true);
    service->enter(handle);
    service->leave(handle);
  });
  render.join();
  EXPECT_EQ(engine.LockCallsOnRenderThread(), 2);
  service->enter(handle);  // the main thread is not the render thread
  service->leave(handle);
  EXPECT_EQ(engine.LockCallsOnRenderThread(), 2);
  std::thread cleared([&] {
    engine.MarkRenderThread(true);
    engine.MarkRenderThread(false);
    service->version();
  });
  cleared.join();
  EXPECT_EQ(engine.LockCallsOnRenderThread(), 2);
  service->release(handle);
  EXPECT_EQ(engine.LockMisuse(), 0);
}

TEST(DsiBinding, NoEngineNoLibrary) {
  EXPECT_EQ(BindDsiLibrary(), -7053);
  EXPECT_FALSE(DsiShellFlag());
  EXPECT_FALSE(DsiIsBound());
  UnbindDsiLibrary();
  EXPECT_EQ(DsiIsDSP321(0, 0), -1);
  EXPECT_EQ(DsiWaitHostFlag(0, 1), -1);
}

TEST(DsiBinding, LibraryIsTakenOnlyFromTheEngineFolder) {
  Engine engine;
  ASSERT_TRUE(engine.Load(rtashost::BareEngineFolder()));
  EXPECT_EQ(BindDsiLibrary(), -7053);
  EXPECT_FALSE(DsiIsBound());
}

TEST(DsiBinding, CompleteLibraryBindsAllEntriesAndIsReleased) {
  Engine engine;
  ASSERT_TRUE(engine.Load(rtashost::EngineFolder()));
  EXPECT_EQ(BindDsiLibrary(), 0);
  EXPECT_TRUE(DsiShellFlag());
  EXPECT_EQ(DsiResolvedEntryCount(), 43);
  EXPECT_EQ(DsiIsDSP321(1, 2), 0);
  EXPECT_EQ(DsiWaitHostFlag(0, 8), 0);
  EXPECT_EQ(DsiWaitHostFlag(0, 3), -1);
  EXPECT_NE(win::GetModuleHandle("DSI.dll"), nullptr);
  UnbindDsiLibrary();
  EXPECT_EQ(win::GetModuleHandle("DSI.dll"), nullptr);
  EXPECT_FALSE(DsiShellFlag());
  EXPECT_EQ(DsiIsDSP321(1, 2), -1);
}

TEST(DsiBinding, MissingLastEntryFailsWithTheOthersResolved) {
  Engine engine;
  ASSERT_TRUE(engine.Load(rtashost::PartialDsiEngineFolder()));
  EXPECT_EQ(BindDsiLibrary(), -7053);
  EXPECT_FALSE(DsiShellFlag());
  EXPECT_EQ(DsiResolvedEntryCount(), 42);
  UnbindDsiLibrary();
}
