// A host that cancels its audio thread (pthread_cancel) while the wrapped plug-in waits
// inside its processing: the thread unwinds to its end instead of the process aborting, and
// the instance goes on rendering on another thread and unloads as usual.
#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <thread>

#include "CZanShared.h"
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
    const float gain = instance.Process().GetWrapper()->GetParameter(0);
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

}  // namespace
