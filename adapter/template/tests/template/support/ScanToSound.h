#pragma once
// The whole chain's fixture: Tolvane wraps a folder of VST plug-ins with the built template,
// and the testbed RTAS host loads a wrapper through the engine stand-in and makes processes
// of it through its routines, rendered by a render host and held to the plug-in's own
// processReplacing (support/DirectPlugIn.h).
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ConfigTestSupport.h"
#include "ControlValues.h"
#include "RenderHost.h"
#include "RtasHostDriver.h"
#include "StructureService.h"
#include "support/DirectPlugIn.h"
#include "test_support.h"
#include "win/message.h"

inline constexpr std::int32_t kFirstParameterControl = 2;
inline constexpr std::int32_t kRate = 48000;
inline constexpr const char* kDebianFolder = "/usr/lib/vst";

inline float Input(std::int32_t channel, int frame) {
  return static_cast<float>(frame % 50) / 64.0f - static_cast<float>(channel) / 4.0f;
}

// The plug-in value a host control value arrives as.
inline float ParameterOf(std::int32_t controlValue) {
  return static_cast<float>(ControlValueToDouble(controlValue, 0.0, 1.0));
}

using configtest::WrapFolder;
using configtest::WrapperOf;

// One process of a wrapper, made through the host's routines and wired to a render host.
class HostedProcess {
 public:
  HostedProcess(rtashost::PluginCopy& copy, std::uint32_t type) : copy_(copy), type_(type) {
    rtashost::StructureService& service = rtashost::StructureService::Instance();
    service.BeginCapture();
    made_ = copy.NewProcess(type, &index_) == 0;
    if (!made_) return;
    render_ = std::make_unique<rtashost::RenderHost>(service.Capture());
    for (std::int32_t s = 0; s < render_->InputSlots(); ++s)
      EXPECT_EQ(copy.Call(30, {static_cast<std::intptr_t>(type), index_, s + 1, render_->InputConnection(s)}), 0);
    for (std::int32_t s = 0; s < render_->OutputSlots(); ++s)
      EXPECT_EQ(copy.Call(31, {static_cast<std::intptr_t>(type), index_, s + 1, render_->OutputConnection(s)}), 0);
  }
  ~HostedProcess() {
    render_.reset();
    if (made_) {
      EXPECT_EQ(copy_.DeleteProcess(type_, index_), 0);
    }
  }

  bool Made() const { return made_; }
  std::int32_t Index() const { return index_; }
  rtashost::RenderHost& Render() { return *render_; }

  void FillInputs(int frames) {
    for (std::int32_t s = 0; s < render_->InputSlots(); ++s)
      for (int i = 0; i < frames; ++i) render_->InputBuffer(s)[i] = Input(s, i);
  }
  bool Audible(int frames) {
    for (std::int32_t s = 0; s < render_->OutputSlots(); ++s) {
      for (int i = 0; i < frames; ++i) {
        if (render_->OutputBuffer(s)[i] != 0.0f) return true;
      }
    }
    return false;
  }
  // Renders blocks of `frames` on this thread until the process is heard: the first blocks
  // of a new size are silent until the main thread's idle timer applies the size.
  bool RenderUntilAudible(int frames, const std::function<void()>& beforeEach = {}) {
    render_->SetBlockSize(frames);
    return win::PumpUntil(
        [&] {
          if (beforeEach) beforeEach();
          FillInputs(frames);
          render_->RenderBlock();
          return Audible(frames);
        },
        30000);
  }
  void ExpectOutputsEqual(const std::vector<std::vector<float>>& expected, int frames) {
    ASSERT_EQ(static_cast<std::size_t>(render_->OutputSlots()), expected.size());
    for (std::int32_t s = 0; s < render_->OutputSlots(); ++s)
      for (int i = 0; i < frames; ++i)
        ASSERT_EQ(render_->OutputBuffer(s)[i], expected[static_cast<std::size_t>(s)][static_cast<std::size_t>(i)])
            << "output " << s << " frame " << i;
  }

 private:
  rtashost::PluginCopy& copy_;
  std::uint32_t type_;
  std::int32_t index_ = 0;
  bool made_ = false;
  std::unique_ptr<rtashost::RenderHost> render_;
};

// The direct plug-in's buffers for one block of the same ramp the host renders.
struct DirectBlock {
  DirectBlock(std::int32_t inputs, std::int32_t outputs, int frames, bool silentInput = false)
      : in(static_cast<std::size_t>(inputs), std::vector<float>(static_cast<std::size_t>(frames))),
        out(static_cast<std::size_t>(outputs), std::vector<float>(static_cast<std::size_t>(frames))) {
    for (auto& channel : in) inPointers.push_back(channel.data());
    for (auto& channel : out) outPointers.push_back(channel.data());
    for (std::size_t c = 0; c < in.size(); ++c)
      for (int i = 0; i < frames; ++i)
        in[c][static_cast<std::size_t>(i)] = silentInput ? 0.0f : Input(static_cast<std::int32_t>(c), i);
  }
  void Run(DirectPlugIn& plugIn, int frames) { plugIn.Process(inPointers.data(), outPointers.data(), frames); }

  std::vector<std::vector<float>> in;
  std::vector<std::vector<float>> out;
  std::vector<float*> inPointers;
  std::vector<float*> outPointers;
};

class ScanToSound : public ::testing::Test {
 protected:
  void SetUp() override {
    rtashost::StructureService::Instance().Reset();
    ASSERT_TRUE(engine_.Load(rtashost::EngineFolder()));
    engine_.Reset();
    // An engine that renders in the host's own block size, which the main thread changes.
    engine_.SetGestalt(FourCC("vqta"), 0, 1);
  }

  // Loads a wrapper as the host does and answers the type with `inputs` and `outputs`.
  std::uint32_t Open(rtashost::PluginCopy& copy, const std::string& wrapper, std::int16_t inputs,
                     std::int16_t outputs) {
    EXPECT_TRUE(copy.Load(wrapper)) << win::LastModuleErrorText();
    // The copy the engine registered last is this one.
    const std::int32_t number = engine_.RegisteredCopies() - 1;
    EXPECT_EQ(engine_.OpenCopy(number), 0);
    opened_.push_back(number);
    EXPECT_EQ(copy.PrepareForProcesses(kRate), 0);
    if (const std::uint32_t type = copy.FindEffectType(inputs, outputs)) return type;
    ADD_FAILURE() << "no type with " << inputs << " inputs and " << outputs << " outputs";
    return 0;
  }
  void TearDown() override {
    for (std::int32_t number : opened_) EXPECT_EQ(engine_.CloseCopy(number), 0);
  }

  rtashost::Engine engine_;
  // Every copy stays loaded until the engine has closed them all, as in a host.
  std::deque<rtashost::PluginCopy> copies_;
  std::vector<std::int32_t> opened_;
};
