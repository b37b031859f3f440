// A wrapped plug-in that throws from its processing, in a host process that also runs
// another process of the same wrapper and a process of another wrapper: only the failing
// process falls silent; the others keep sounding exactly as their plug-in's own processing,
// and the host can still change and remove the failed one.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ControlValues.h"
#include "RenderHost.h"
#include "RtasHostDriver.h"
#include "StructureService.h"
#include "support/DirectPlugIn.h"
#include "support/TemplateCopies.h"
#include "support/WrapperTestSupport.h"
#include "win/message.h"

namespace {

constexpr std::int32_t kRate = 48000;
constexpr int kFrames = 128;
// The failing variant processes as the gain variant until its ninth block.
constexpr int kGoodBlocks = 8;
constexpr std::int32_t kGainControl = 2;

float Input(std::int32_t channel, int frame) {
  return static_cast<float>(frame % 50) / 64.0f - static_cast<float>(channel) / 4.0f;
}

// One stereo process of a copy, made through the host's routines, rendered on this thread.
class Process {
 public:
  Process(rtashost::PluginCopy& copy, std::uint32_t type) : copy_(copy), type_(type) {
    rtashost::StructureService& service = rtashost::StructureService::Instance();
    service.BeginCapture();
    made_ = copy.NewProcess(type, &index_) == 0;
    if (!made_) return;
    render_ = std::make_unique<rtashost::RenderHost>(service.Capture());
    for (std::int32_t s = 0; s < render_->InputSlots(); ++s)
      EXPECT_EQ(copy.Call(30, {static_cast<std::intptr_t>(type), index_, s + 1, render_->InputConnection(s)}), 0);
    for (std::int32_t s = 0; s < render_->OutputSlots(); ++s)
      EXPECT_EQ(copy.Call(31, {static_cast<std::intptr_t>(type), index_, s + 1, render_->OutputConnection(s)}), 0);
    render_->SetBlockSize(kFrames);
  }
  ~Process() {
    render_.reset();
    if (made_) {
      EXPECT_EQ(copy_.DeleteProcess(type_, index_), 0);
    }
  }

  bool Made() const { return made_; }
  std::int32_t Index() const { return index_; }
  void Render() {
    for (std::int32_t s = 0; s < render_->InputSlots(); ++s)
      for (int i = 0; i < kFrames; ++i) render_->InputBuffer(s)[i] = Input(s, i);
    render_->RenderBlock();
  }
  bool Audible() {
    for (std::int32_t s = 0; s < render_->OutputSlots(); ++s)
      for (int i = 0; i < kFrames; ++i)
        if (render_->OutputBuffer(s)[i] != 0.0f) return true;
    return false;
  }
  // The first blocks are silent until the main thread's idle timer applies the host's size.
  bool RenderUntilAudible() {
    return win::PumpUntil(
        [&] {
          Render();
          return Audible();
        },
        30000);
  }
  bool Equals(const std::vector<std::vector<float>>& expected) {
    for (std::int32_t s = 0; s < render_->OutputSlots(); ++s)
      for (int i = 0; i < kFrames; ++i)
        if (render_->OutputBuffer(s)[i] != expected[static_cast<std::size_t>(s)][static_cast<std::size_t>(i)])
          return false;
    return true;
  }

 private:
  rtashost::PluginCopy& copy_;
  std::uint32_t type_;
  std::int32_t index_ = 0;
  bool made_ = false;
  std::unique_ptr<rtashost::RenderHost> render_;
};

class ProcessingFault : public ::testing::Test {
 protected:
  void SetUp() override {
    rtashost::StructureService::Instance().Reset();
    ASSERT_TRUE(engine_.Load(rtashost::EngineFolder()));
    engine_.Reset();
    // The engine renders in the host's own block size.
    engine_.SetGestalt(FourCC("vqta"), 0, 1);
  }
  void TearDown() override {
    processes_.clear();
    for (std::int32_t number = 0; number < engine_.RegisteredCopies(); ++number)
      EXPECT_EQ(engine_.CloseCopy(number), 0);
  }

  // A patched copy wrapping the variant, opened as the host opens it; answers its stereo type.
  std::uint32_t Open(const std::string& fileName, const std::string& variant) {
    TemplateConfig config;
    config.path = VariantPath(variant);
    rtashost::PluginCopy& copy = copies_.emplace_back();
    EXPECT_TRUE(copy.Load(WriteTemplateCopy(fileName, config))) << win::LastModuleErrorText();
    EXPECT_EQ(engine_.OpenCopy(engine_.RegisteredCopies() - 1), 0);
    EXPECT_EQ(copy.SelectType(3), 0);
    EXPECT_EQ(copy.Call(14, {reinterpret_cast<std::intptr_t>(rtashost::StructureService::Callback())}), 0);
    EXPECT_EQ(copy.SetSampleRate(kRate), 0);
    std::int16_t count = 0;
    EXPECT_EQ(copy.GetNumProcessTypes(&count), 0);
    for (std::int32_t t = 1; t <= count; ++t) {
      std::uint32_t manufacturer = 0, product = 0, type = 0;
      EXPECT_EQ(copy.GetEffectTypeInfo(t, &manufacturer, &product, &type), 0);
      std::int16_t in = -1, out = -1;
      copy.GetNumInputChannels(type, &in);
      copy.GetNumOutputChannels(type, &out);
      if (in == 2 && out == 2) return type;
    }
    ADD_FAILURE() << "no stereo type in " << fileName;
    return 0;
  }
  Process& NewProcess(std::uint32_t type) {
    return *processes_.emplace_back(std::make_unique<Process>(copies_.back(), type));
  }

  rtashost::Engine engine_;
  std::deque<rtashost::PluginCopy> copies_;
  std::vector<std::unique_ptr<Process>> processes_;
};

TEST_F(ProcessingFault, OnlyTheFailingProcessFallsSilentAndTheOthersKeepTheirSound) {
  // The plug-ins' own processing of the host's input: the reference for every process.
  DirectPlugIn direct(VariantPath("gain"), kRate);
  ASSERT_NE(direct.Effect(), nullptr);
  direct.Start(kFrames);
  std::vector<std::vector<float>> in(2, std::vector<float>(kFrames)), expected(2, std::vector<float>(kFrames));
  for (std::int32_t c = 0; c < 2; ++c)
    for (int i = 0; i < kFrames; ++i) in[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] = Input(c, i);
  float* inPointers[2] = {in[0].data(), in[1].data()};
  float* outPointers[2] = {expected[0].data(), expected[1].data()};
  direct.Process(inPointers, outPointers, kFrames);

  const std::uint32_t failingType = Open("VWThrowProcess.dpm", "throw_process");
  ASSERT_NE(failingType, 0u);
  Process& failing = NewProcess(failingType);
  Process& sibling = NewProcess(failingType);
  rtashost::PluginCopy& failingCopy = copies_.back();
  const std::uint32_t otherType = Open("VWGain.dpm", "gain");
  ASSERT_NE(otherType, 0u);
  Process& other = NewProcess(otherType);
  ASSERT_TRUE(failing.Made() && sibling.Made() && other.Made());

  ASSERT_TRUE(failing.RenderUntilAudible());
  ASSERT_TRUE(failing.Equals(expected));
  for (int n = 1; n < kGoodBlocks; ++n) {
    failing.Render();
    ASSERT_TRUE(failing.Equals(expected)) << "block " << n;
  }
  failing.Render();
  EXPECT_FALSE(failing.Audible());

  // The sibling of the same wrapper and the process of the other wrapper sound exactly,
  // block by block, while the failed process stays silent beside them.
  ASSERT_TRUE(sibling.RenderUntilAudible());
  ASSERT_TRUE(sibling.Equals(expected));
  ASSERT_TRUE(other.RenderUntilAudible());
  ASSERT_TRUE(other.Equals(expected));
  for (int n = 1; n < kGoodBlocks; ++n) {
    SCOPED_TRACE(n);
    failing.Render();
    EXPECT_FALSE(failing.Audible());
    sibling.Render();
    ASSERT_TRUE(sibling.Equals(expected));
    other.Render();
    ASSERT_TRUE(other.Equals(expected));
  }

  // The host still moves the failed process's controls; removing it is left to the teardown.
  EXPECT_EQ(
      failingCopy.SetControlValue(failingType, failing.Index(), kGainControl, ControlValueFromDouble(0.5, 0.0, 1.0)),
      0);
  failing.Render();
  EXPECT_FALSE(failing.Audible());
}

}  // namespace
