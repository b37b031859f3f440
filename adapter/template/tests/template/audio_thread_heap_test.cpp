// The render path on a host's audio thread touches no heap: not in a new thread's first block
// (where a first use of a module's thread-local storage would make the loader allocate it), and
// not in a block after another thread loaded modules with thread-local storage (where the next
// look-up would make the loader grow the thread's table). Every heap call of the audio thread
// is counted: malloc, calloc, realloc and free.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "CZanShared.h"
#include "HeapCalls.h"
#include "support/RenderInstance.h"
#include "test_support.h"
#include "testing/ZanSharedServiceOverride.h"

namespace {

constexpr int kHeapBlock = 256;
constexpr int kThreadLocalModules = 40;

// Heap calls the calling thread makes in `work`.
template <class Work>
long HeapCallsOf(Work&& work) {
  HeapCallsTake();
  HeapCallsCountThisThread(1);
  work();
  HeapCallsCountThisThread(0);
  return HeapCallsTake();
}

class AudioThreadHeap : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(HeapCallsStart());
    OverrideZanSharedService(&shared_);
    shared_.NotifyBufferChange(0, kHeapBlock);
  }
  void TearDown() override { EndZanSharedServiceOverride(); }

  CZanShared shared_;
};

TEST_F(AudioThreadHeap, ANewThreadsFirstBlockTouchesNoHeap) {
  // The plug-in asks its host everything a plug-in may ask from its processing.
  Instance instance("host_calling", 2, 2);
  long calls = -1;
  std::thread audio([&] { calls = HeapCallsOf([&] { instance.Render(kHeapBlock, kHeapBlock); }); });
  audio.join();
  EXPECT_EQ(calls, 0);
  instance.ExpectOutputs(kHeapBlock, [](std::size_t c, int i) { return Instance::Input(c, i) * 0.5f; });
  instance.Remove();
}

TEST_F(AudioThreadHeap, ABlockAfterAnotherThreadLoadedThreadLocalModulesTouchesNoHeap) {
  Instance instance("host_calling", 2, 2);
  // Copies under other names are other modules to the loader. The case's own folder, which
  // goes with the case.
  const std::filesystem::path folder = std::filesystem::path(testsupport::WinRoot()) / "thread-local-modules";
  std::filesystem::create_directories(folder);
  const std::filesystem::path original = testsupport::BinDir() + "/libtls_module.so";
  std::vector<void*> modules;

  std::atomic<int> stage{0};  // 1: warmed up, 2: modules loaded
  long calls = -1;
  std::thread audio([&] {
    instance.Render(kHeapBlock, kHeapBlock);
    stage.store(1);
    calls = HeapCallsOf([&] {
      // Blocks while the main thread loads, and one after it has loaded them all.
      while (stage.load() != 2) instance.Render(kHeapBlock, kHeapBlock);
      instance.Render(kHeapBlock, kHeapBlock);
    });
  });
  while (stage.load() != 1) std::this_thread::yield();
  for (int i = 0; i < kThreadLocalModules; ++i) {
    const std::filesystem::path copy = folder / ("module" + std::to_string(i) + ".so");
    std::filesystem::copy_file(original, copy);
    void* module = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    modules.push_back(module);
    auto touch = reinterpret_cast<int (*)()>(dlsym(module, "TlsModuleTouch"));
    ASSERT_NE(touch, nullptr);
    EXPECT_EQ(touch(), 1);
  }
  stage.store(2);
  audio.join();
  EXPECT_EQ(calls, 0);
  instance.ExpectOutputs(kHeapBlock, [](std::size_t c, int i) { return Instance::Input(c, i) * 0.5f; });
  for (void* module : modules) dlclose(module);
  instance.Remove();
}

}  // namespace
