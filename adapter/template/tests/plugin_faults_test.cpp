// Plug-ins that crash or hang take down only the process that hosts them.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "support/WrapperTestSupport.h"
#include "win/clock.h"
#include "win/testing/clock.h"

namespace {

// Runs `host` in a child, which exits with its answer; answers how the child ended, or -1
// when it was still running at the deadline (it is killed then).
int RunInChild(const std::function<int()>& host, std::chrono::milliseconds deadline) {
  pid_t child = fork();
  if (child == 0) {
    win::headless::UseVirtualClock(true);
    _exit(host());
  }
  auto end = std::chrono::steady_clock::now() + deadline;
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (waitpid(child, &status, WNOHANG) == child) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return -1;
}

// Loads (and resumes) the variant in a child.
int HostInChild(const std::string& variant, bool resume, std::chrono::milliseconds deadline) {
  return RunInChild(
      [&] {
        auto* wrapper = new CPluginWrapper;
        bool loaded = wrapper->Load(VariantPath(variant).c_str());
        if (loaded && resume) wrapper->Resume();
        return loaded ? 0 : 3;
      },
      deadline);
}

bool Succeeded(int status) { return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

TEST(PluginFaults, CrashesInMainOrResumeEndOnlyTheirHost) {
  EXPECT_FALSE(Succeeded(HostInChild("crash_main", false, std::chrono::seconds(60))));
  EXPECT_TRUE(Succeeded(HostInChild("crash_resume", false, std::chrono::seconds(60))));
  EXPECT_FALSE(Succeeded(HostInChild("crash_resume", true, std::chrono::seconds(60))));
}

TEST(PluginFaults, AHangInOpenIsEndedByItsHostsDeadline) {
  EXPECT_EQ(HostInChild("hang", false, std::chrono::milliseconds(1500)), -1);
  EXPECT_TRUE(Succeeded(HostInChild("gain", false, std::chrono::seconds(60))));
}

// Stereo buffers of one block, every sample `value`.
struct Block {
  Block(int frames, float value) : data(2, std::vector<float>(static_cast<std::size_t>(frames), value)) {
    for (auto& channel : data) pointers.push_back(channel.data());
  }
  bool Holds(float value) const {
    for (const auto& channel : data)
      for (float sample : channel)
        if (sample != value) return false;
    return true;
  }
  std::vector<std::vector<float>> data;
  std::vector<float*> pointers;
};

// Runs `work` on a thread of its own, as the host's audio thread; answers whether an
// exception left it.
bool EscapesFromAudioThread(const std::function<void()>& work) {
  bool escaped = false;
  std::thread([&] {
    try {
      work();
    } catch (...) {
      escaped = true;
    }
  }).join();
  return escaped;
}

// Answers whether a main-thread change finishes; one left waiting for a lock that no thread
// will ever release does not, and is abandoned at the generous safety net.
bool Finishes(std::function<void()> change) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  std::thread([change = std::move(change), done] {
    change();
    done->set_value();
  }).detach();
  return finished.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
}

TEST(PluginFaults, AnExceptionFromProcessingSilencesThatPlugInAndLeavesItsHostObjectWhole) {
  constexpr int kFrames = 64;
  constexpr int kGoodBlocks = 8;
  // Left undestroyed when a change could not finish: its lock would never be free again.
  auto* wrapper = new CPluginWrapper;
  ASSERT_TRUE(wrapper->Load(VariantPath("throw_process").c_str()));
  wrapper->SetSampleRate(44100);
  wrapper->SetBlockSize(kFrames);
  wrapper->Resume();
  HostTimeRecord stopped{120.0, 0, 0.0, 4, 4, 0.0};
  for (int n = 0; n < kGoodBlocks; ++n) {
    Block block(kFrames, 0.5f);
    wrapper->ProcessBlock(block.pointers.data(), kFrames, &stopped);
    ASSERT_TRUE(block.Holds(0.5f)) << "block " << n;
  }
  const TestPluginTrace* trace = TraceOf(*wrapper);
  const int eventBlocks = trace->eventBlocks;

  // The failing block starts the transport and carries a note.
  HostTimeRecord playing{120.0, 1, 0.0, 4, 4, 0.0};
  wrapper->QueueMidiEvent(0x90, 60, 100, 0, 0);
  Block failing(kFrames, 0.5f);
  EXPECT_FALSE(EscapesFromAudioThread([&] { wrapper->ProcessBlock(failing.pointers.data(), kFrames, &playing); }));
  EXPECT_TRUE(failing.Holds(0.0f));
  EXPECT_EQ(trace->eventBlocks, eventBlocks + 1);
  // The main thread's changes of processing state do not wait for the failed block.
  if (!Finishes([wrapper] { wrapper->Suspend(); })) {
    FAIL() << "a change of processing state waits forever after the failed block";
  }

  // From then on the plug-in is not asked to process, and its events are dropped.
  wrapper->Resume();
  wrapper->QueueMidiEvent(0x80, 60, 0, 0, 0);
  Block after(kFrames, 0.5f);
  EXPECT_FALSE(EscapesFromAudioThread([&] { wrapper->ProcessBlock(after.pointers.data(), kFrames, &playing); }));
  EXPECT_TRUE(after.Holds(0.0f));
  EXPECT_EQ(trace->eventBlocks, eventBlocks + 1);

  // A plug-in loaded anew plays, and sees nothing left over from the failed one.
  ASSERT_TRUE(wrapper->Load(VariantPath("gain").c_str()));
  wrapper->SetBlockSize(kFrames);
  wrapper->Resume();
  const TestPluginTrace* gain = TraceOf(*wrapper);
  const int gainEvents = gain->eventCount;
  Block fresh(kFrames, 0.5f);
  wrapper->ProcessBlock(fresh.pointers.data(), kFrames, &playing);
  EXPECT_TRUE(fresh.Holds(0.5f));
  EXPECT_EQ(gain->eventCount, gainEvents);
  EXPECT_EQ(gain->lastTime.flags & kVstTransportChanged, 0);
  EXPECT_NE(gain->lastTime.flags & kVstTransportPlaying, 0);
  delete wrapper;
}

TEST(PluginFaults, TheAudioThreadWritesNothingAndTheIdleTellsWhatWentWrongOnce) {
  constexpr int kFrames = 64;
  const struct {
    const char* what;
    const char* variant;
    int goodBlocks;  // before the block that goes wrong
    int frames;
    const char* told;
  } faults[] = {
      {"a block longer than the block size", "gain", 0, 2 * kFrames,
       "PluginWrapper: a block of 128 frames exceeds the block size 64; output silenced.\n"},
      {"a plug-in that throws", "throw_process", 8, kFrames,
       "PluginWrapper: the plug-in failed while processing; its output is silenced.\n"},
  };
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.what);
    CPluginWrapper wrapper;
    ASSERT_TRUE(wrapper.Load(VariantPath(fault.variant).c_str()));
    wrapper.SetSampleRate(44100);
    wrapper.SetBlockSize(kFrames);
    wrapper.Resume();
    for (int n = 0; n < fault.goodBlocks; ++n) {
      Block block(kFrames, 0.5f);
      wrapper.ProcessBlock(block.pointers.data(), kFrames, nullptr);
    }
    // A write there could wait on a full pipe, and is where a cancellation would take effect.
    Block wrong(fault.frames, 0.5f);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(EscapesFromAudioThread([&] { wrapper.ProcessBlock(wrong.pointers.data(), fault.frames, nullptr); }));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(wrong.Holds(0.0f));
    ::testing::internal::CaptureStderr();
    wrapper.Idle();
    wrapper.Idle();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), fault.told);
  }
}

TEST(PluginFaults, ANullDereferenceInProcessingEndsItsHostWithTheSignal) {
  const int status = RunInChild(
      [] {
        // The signal's own action, not the sanitizer's report, is what a host meets.
        std::signal(SIGSEGV, SIG_DFL);
        auto* wrapper = new CPluginWrapper;
        if (!wrapper->Load(VariantPath("crash_process").c_str())) return 3;
        wrapper->SetBlockSize(64);
        wrapper->Resume();
        Block block(64, 0.5f);
        wrapper->ProcessBlock(block.pointers.data(), 64, nullptr);
        return 0;
      },
      std::chrono::seconds(60));
  ASSERT_NE(status, -1) << "the host did not end";
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
}

}  // namespace
