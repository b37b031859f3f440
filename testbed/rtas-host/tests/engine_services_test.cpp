// The library's engine bindings against the stand-in: looked up among loaded modules at
// every call, nothing found and nothing written without the engine.
#include <gtest/gtest.h>

#include <thread>

#include "DsiLibrary.h"
#include "HostEngine.h"
#include "LibraryUtilities.h"
#include "RtasHostDriver.h"
#include "win/module.h"

using rtashost::Engine;

TEST(EngineServices, WithoutTheEngineEveryWrapperAnswersZeroAndWritesNothing) {
  ASSERT_EQ(win::GetModuleHandle("DAE.dll"), nullptr);
  std::int32_t answer = 77;
  EXPECT_EQ(FicGestalt(FourCC("vqta"), &answer), 0);
  EXPECT_EQ(answer, 77);
  EXPECT_EQ(FicNewServer(), 0);
  EXPECT_EQ(FicSDSDispatchToken(&answer), 0);
  EXPECT_EQ(FicGetMaximumRTASQuantum(), 32);
  EXPECT_EQ(GetHostServiceObject(), nullptr);
}

TEST(EngineServices, EntryPointsAreReachedByNameInTheLoadedEngine) {
  Engine engine;
  ASSERT_TRUE(engine.Load(rtashost::EngineFolder()));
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

TEST(EngineServices, QuantumIsAskedOnlyWhenTheEngineOffersIt) {
  Engine engine;
  ASSERT_TRUE(engine.Load(rtashost::EngineFolder()));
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

// The host's render thread must never reach the lock service; the stand-in counts when it does.
TEST(EngineServices, LockCallsOnTheRenderThreadAreCounted) {
  Engine engine;
  ASSERT_TRUE(engine.Load(rtashost::EngineFolder()));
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
