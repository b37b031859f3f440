// A host that cancels its audio thread (pthread_cancel) while the wrapped plug-in waits
// inside its processing: the thread unwinds to its end instead of the process aborting, and
// the instance goes on rendering on another thread and unloads as usual.
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

#include "CZanShared.h"
#include "ControlValues.h"
#include "support/RenderInstance.h"
#include "support/WrapperTestSupport.h"
#include "testing/ZanSharedServiceOverride.h"

namespace {

constexpr int kBlock = 256;

VstIntPtr Waiting(CPluginWrapper& wrapper, VstIntPtr value) {
  return wrapper.Dispatcher(effVendorSpecific, kTestWaitIndex, value, nullptr, 0.0f);
}

// Only a safety net: the wait ends when the plug-in reports that it waits.
bool WaitUntilThePlugInWaits(CPluginWrapper& wrapper) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (Waiting(wrapper, 2) != 1) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

void* RenderOneBlock(void* instance) {
  static_cast<Instance*>(instance)->Render(kBlock, kBlock);
  return nullptr;
}

// A render thread whose host has asked to cancel it before its block begins: the cancellation
// takes effect at the first cancellation point inside the block, if there is one, or right after.
struct CancelledBlock {
  Instance* instance;
  int frames;
  std::atomic<bool> ready{false};
  std::atomic<bool> asked{false};
};

void* RenderCancelledBlock(void* argument) {
  auto* block = static_cast<CancelledBlock*>(argument);
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
  block->ready.store(true);
  while (!block->asked.load()) std::this_thread::yield();
  pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
  block->instance->Render(block->frames, kBlock);
  pthread_testcancel();
  return nullptr;
}

class AudioThreadCancel : public ::testing::Test {
 protected:
  void SetUp() override {
    OverrideZanSharedService(&shared_);
    shared_.NotifyBufferChange(0, kBlock);
  }
  void TearDown() override { EndZanSharedServiceOverride(); }

  CZanShared shared_;
};

TEST_F(AudioThreadCancel, AThreadCancelledWhileThePlugInWaitsUnwindsAndTheInstanceGoesOn) {
  for (const char* variant : {"gain", "accumulating"}) {
    SCOPED_TRACE(variant);
    Instance instance(variant, 2, 2);
    // Not the plug-in's starting gain of 1, where a block that never reached it sounds the same.
    ASSERT_EQ(instance.Process().SetControlValue(2, ControlValueFromDouble(0.5, 0.0, 1.0)), 0);
    const float gain = instance.Process().GetWrapper()->GetParameter(0);
    ASSERT_NE(gain, 1.0f);
    ASSERT_EQ(Waiting(instance.Wrapper(), 1), 1);

    pthread_t audio;
    ASSERT_EQ(pthread_create(&audio, nullptr, &RenderOneBlock, &instance), 0);
    ASSERT_TRUE(WaitUntilThePlugInWaits(instance.Wrapper()));
    ASSERT_EQ(pthread_cancel(audio), 0);
    void* result = nullptr;
    ASSERT_EQ(pthread_join(audio, &result), 0);
    EXPECT_EQ(result, PTHREAD_CANCELED);
    EXPECT_EQ(Waiting(instance.Wrapper(), 2), 0);

    // The host's next audio thread hears the plug-in as before.
    ASSERT_EQ(Waiting(instance.Wrapper(), 0), 1);
    std::thread next([&] { instance.Render(kBlock, kBlock); });
    next.join();
    instance.ExpectOutputs(kBlock, [&](std::size_t c, int i) { return Instance::Input(c, i) * gain; });
    instance.Remove();
  }
}

TEST_F(AudioThreadCancel, AThreadCancelledAnywhereInABlockLeavesTheMainThreadsChangesFree) {
  // The failing variant processes as the gain variant until its ninth block, which throws.
  constexpr int kBlocksBeforeTheThrow = 8;
  const struct {
    const char* where;
    const char* variant;
    int blocksBefore;
    int frames;
    bool waitInside;
  } places[] = {
      {"inside the plug-in", "gain", 0, kBlock, true},
      {"in a block longer than the block size", "gain", 0, 2 * kBlock, false},
      {"after the plug-in threw", "throw_process", kBlocksBeforeTheThrow, kBlock, false},
  };
  for (const auto& place : places) {
    SCOPED_TRACE(place.where);
    auto instance = std::make_unique<Instance>(place.variant, 2, 2);
    for (int n = 0; n < place.blocksBefore; ++n) instance->Render(kBlock, kBlock);
    if (place.waitInside) {
      ASSERT_EQ(Waiting(instance->Wrapper(), 1), 1);
    }

    CancelledBlock block{instance.get(), place.frames};
    pthread_t audio;
    ASSERT_EQ(pthread_create(&audio, nullptr, &RenderCancelledBlock, &block), 0);
    while (!block.ready.load()) std::this_thread::yield();
    ASSERT_EQ(pthread_cancel(audio), 0);
    block.asked.store(true);
    void* result = nullptr;
    ASSERT_EQ(pthread_join(audio, &result), 0);
    EXPECT_EQ(result, PTHREAD_CANCELED);
    if (place.waitInside) {
      EXPECT_EQ(Waiting(instance->Wrapper(), 0), 1);
    }

    // The main thread's sample-rate change, bypass and removal, each waiting for the gate. A
    // change that waits for ever cannot be taken back: the watch ends the program.
    std::promise<void> done;
    std::thread watch([finished = done.get_future(), where = place.where]() mutable {
      // Only a safety net: the changes end as soon as the gate lets them.
      if (finished.wait_for(std::chrono::seconds(60)) == std::future_status::ready) return;
      std::fprintf(stderr, "the main thread still waits for a block of the thread cancelled %s\n", where);
      std::_Exit(EXIT_FAILURE);
    });
    instance->Process().SetSampleRate(48000);
    instance->Process().SetControlValue(CTemplateNoUIProcess::kBypassControl, ControlValueFromInt(1, 0, 1));
    EXPECT_TRUE(instance->Process().IsPlugInBypassed());
    instance->Remove();
    done.set_value();
    watch.join();
  }
}

}  // namespace
