// The plug-in module as a host loads it, counted for heap calls on the audio thread where
// thread-local storage would make the C library allocate: a thread's first block (the
// module's thread-local block is made on first use) and a block after another thread
// loaded more modules with thread-local data (the thread's table of them grows on its
// next look-up).
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AllocationCounter.h"
#include "ProgramRecord.h"
#include "Quorvin.h"
#include "TestHost.h"
#include "sim/SimUnit.h"
#include "test_support.h"
#include "testing/AllocateUnitAddress.h"

namespace {

constexpr VstInt32 kTlsBlockFrames = 64;
constexpr int kTlsWarmUpBlocks = 30;
constexpr int kTlsModulesLoaded = 40;

// Moves on the audio thread only; the host hands the thread over between blocks.
VstTimeInfo g_tlsHostTime{};

VstIntPtr TlsHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
  switch (opcode) {
    case audioMasterVersion:
      return kVstVersion;
    case audioMasterGetTime:
      return reinterpret_cast<VstIntPtr>(&g_tlsHostTime);
    case audioMasterGetProductString:
      std::strncpy(static_cast<char*>(ptr), "pelorin-tls", kVstMaxProductStrLen);
      return 1;
    case audioMasterIOChanged:
    case audioMasterWantMidi:
      return 1;
    default:
      return 0;
  }
}

// One host block: the block's MIDI, then its audio.
class TlsHostBlock {
 public:
  TlsHostBlock() {
    note_.type = kVstMidiType;
    note_.byteSize = sizeof note_;
    note_.midiData[0] = static_cast<char>(0x90);
    note_.midiData[1] = 60;
    note_.midiData[2] = 100;
    list_.events[0] = reinterpret_cast<VstEvent*>(&note_);
  }

  void Run(AEffect* effect) {
    effect->dispatcher(effect, effProcessEvents, 0, 0, &list_, 0.0f);
    float* inputs[2] = {left_.data(), right_.data()};
    float* outputs[2] = {outLeft_.data(), outRight_.data()};
    effect->processReplacing(effect, inputs, outputs, kTlsBlockFrames);
    g_tlsHostTime.samplePos += kTlsBlockFrames;
    g_tlsHostTime.nanoSeconds += kTlsBlockFrames * 1e9 / quorvintest::kSampleRate;
  }

 private:
  VstMidiEvent note_{};
  struct {
    VstInt32 numEvents = 1;
    VstIntPtr reserved = 0;
    VstEvent* events[2] = {};
  } list_;
  std::array<float, kTlsBlockFrames> left_{}, right_{}, outLeft_{}, outRight_{};
};

class AudioThreadTlsTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!quorvintest::AllocationCounter::available()) GTEST_SKIP() << "needs the sanitizer runtime's hooks";
    simunit::UnitConfig config;
    config.address = simunit::AllocateUnitAddress();
    unit_ = std::make_unique<simunit::SimUnit>(config);
    std::string why;
    ASSERT_TRUE(unit_->Start(&why)) << why;

    module_ = dlopen((testsupport::BinDir() + "/QuorvinFX.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(module_) << dlerror();
    using Entry = AEffect* (*)(audioMasterCallback);
    auto entry = reinterpret_cast<Entry>(dlsym(module_, "VSTPluginMain"));
    ASSERT_TRUE(entry);
    // The time only moves on, so that the process's block counter follows it in every case.
    g_tlsHostTime.sampleRate = quorvintest::kSampleRate;
    effect_ = entry(&TlsHost);
    ASSERT_TRUE(effect_);
    Dispatch(effOpen);
    Dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(quorvintest::kSampleRate));
    Dispatch(effSetBlockSize, 0, kTlsBlockFrames);
    ProgramRecord preset = MakeInitRecord(0, 1);
    preset.unitIndex = kUnitIndexManual;
    preset.unitAddress = preset.manualAddress = unit_->AddressValue();
    preset.unitAddressValid = preset.manualAddressValid = 1;
    ASSERT_EQ(Dispatch(effSetChunk, 1, static_cast<VstIntPtr>(sizeof preset), &preset),
              static_cast<VstIntPtr>(sizeof preset));
    Dispatch(effMainsChanged, 0, 1);

    // The steady state first: sockets and buffers are made, the unit answers.
    RunOnNewThread([&] {
      for (int n = 0; n < kTlsWarmUpBlocks; ++n) {
        block_.Run(effect_);
        ASSERT_TRUE(unit_->WaitAnswered(BufferCount(), quorvintest::kWait));
      }
    });
    ASSERT_FALSE(HasFatalFailure());
  }

  void TearDown() override {
    if (effect_) {
      Dispatch(effMainsChanged, 0, 0);
      Dispatch(effClose);
    }
    if (module_) dlclose(module_);
    for (void* filler : fillers_) dlclose(filler);
  }

  VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f) {
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
  }

  // The module's own instance, whose class is the one this program is built with.
  __attribute__((no_sanitize("vptr"))) std::uint32_t BufferCount() const {
    return static_cast<Quorvin*>(static_cast<AudioEffect*>(effect_->object))->getBufferCount();
  }

  static void RunOnNewThread(const std::function<void()>& run) { std::thread(run).join(); }

  // Loads copies of a module with thread-local data under names of their own.
  void LoadTlsModules(int count) {
    const std::string original = testsupport::BinDir() + "/libtls_module.so";
    for (int i = 0; i < count; ++i) {
      const std::string copy = std::string(std::getenv("TMPDIR")) + "/tls_filler_" + std::to_string(i) + ".so";
      std::filesystem::copy_file(original, copy, std::filesystem::copy_options::overwrite_existing);
      void* filler = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
      ASSERT_TRUE(filler) << dlerror();
      fillers_.push_back(filler);
    }
  }

  std::unique_ptr<simunit::SimUnit> unit_;
  void* module_ = nullptr;
  AEffect* effect_ = nullptr;
  TlsHostBlock block_;
  std::vector<void*> fillers_;
};

TEST_F(AudioThreadTlsTest, ANewThreadsFirstBlockMakesNoHeapCall) {
  std::size_t calls = 0;
  RunOnNewThread([&] {
    quorvintest::AllocationCounter counter;
    counter.start();
    block_.Run(effect_);
    calls = counter.stop();
  });
  EXPECT_EQ(calls, 0u);
  EXPECT_TRUE(unit_->WaitAnswered(BufferCount(), quorvintest::kWait));
}

TEST_F(AudioThreadTlsTest, ABlockAfterAnotherThreadLoadedTlsModulesMakesNoHeapCall) {
  std::size_t calls = 0;
  RunOnNewThread([&] {
    block_.Run(effect_);
    ASSERT_TRUE(unit_->WaitAnswered(BufferCount(), quorvintest::kWait));
    // The audio thread waits for the next block while the host's main thread loads
    // more modules.
    std::thread loader([&] { LoadTlsModules(kTlsModulesLoaded); });
    loader.join();
    quorvintest::AllocationCounter counter;
    counter.start();
    block_.Run(effect_);
    calls = counter.stop();
  });
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(fillers_.size(), static_cast<std::size_t>(kTlsModulesLoaded));
  EXPECT_EQ(calls, 0u);
}

}  // namespace
