// A wrapped plug-in that throws from its processing, in a host process that also runs
// another process of the same wrapper and a process of another wrapper: only the failing
// process falls silent; the others keep sounding exactly as their plug-in's own processing,
// and the host can still change and remove the failed one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ControlValues.h"
#include "support/DirectPlugIn.h"
#include "support/ScanToSound.h"
#include "support/TemplateCopies.h"
#include "support/WrapperTestSupport.h"

namespace {

constexpr int kFaultFrames = 128;
// The failing variant processes as the gain variant until its ninth block.
constexpr int kGoodBlocks = 8;

// Renders one more block of the host's input and answers whether anything was heard.
bool RenderHeard(HostedProcess& process) {
  process.FillInputs(kFaultFrames);
  process.Render().RenderBlock();
  return process.Audible(kFaultFrames);
}

class ProcessingFault : public ScanToSound {
 protected:
  void TearDown() override {
    processes_.clear();
    ScanToSound::TearDown();
  }

  // A patched copy wrapping the variant, opened as the host opens it; answers its stereo type.
  std::uint32_t Open(const std::string& fileName, const std::string& variant) {
    TemplateConfig config;
    config.path = VariantPath(variant);
    return ScanToSound::Open(copies_.emplace_back(), WriteTemplateCopy(fileName, config), 2, 2);
  }
  HostedProcess& NewProcess(std::uint32_t type) {
    return *processes_.emplace_back(std::make_unique<HostedProcess>(copies_.back(), type));
  }

  std::vector<std::unique_ptr<HostedProcess>> processes_;
};

TEST_F(ProcessingFault, OnlyTheFailingProcessFallsSilentAndTheOthersKeepTheirSound) {
  // The plug-ins' own processing of the host's input: the reference for every process.
  DirectPlugIn direct(VariantPath("gain"), kRate);
  ASSERT_NE(direct.Effect(), nullptr);
  direct.Start(kFaultFrames);
  std::vector<std::vector<float>> in(2, std::vector<float>(kFaultFrames)),
      expected(2, std::vector<float>(kFaultFrames));
  for (std::int32_t c = 0; c < 2; ++c)
    for (int i = 0; i < kFaultFrames; ++i) in[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] = Input(c, i);
  float* inPointers[2] = {in[0].data(), in[1].data()};
  float* outPointers[2] = {expected[0].data(), expected[1].data()};
  direct.Process(inPointers, outPointers, kFaultFrames);

  const std::uint32_t failingType = Open("VWThrowProcess.dpm", "throw_process");
  ASSERT_NE(failingType, 0u);
  HostedProcess& failing = NewProcess(failingType);
  HostedProcess& sibling = NewProcess(failingType);
  rtashost::PluginCopy& failingCopy = copies_.back();
  const std::uint32_t otherType = Open("VWGain.dpm", "gain");
  ASSERT_NE(otherType, 0u);
  HostedProcess& other = NewProcess(otherType);
  ASSERT_TRUE(failing.Made() && sibling.Made() && other.Made());

  ASSERT_TRUE(failing.RenderUntilAudible(kFaultFrames));
  failing.ExpectOutputsEqual(expected, kFaultFrames);
  for (int n = 1; n < kGoodBlocks; ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(RenderHeard(failing));
    failing.ExpectOutputsEqual(expected, kFaultFrames);
  }
  EXPECT_FALSE(RenderHeard(failing));

  // The sibling of the same wrapper and the process of the other wrapper sound exactly,
  // block by block, while the failed process stays silent beside them.
  ASSERT_TRUE(sibling.RenderUntilAudible(kFaultFrames));
  sibling.ExpectOutputsEqual(expected, kFaultFrames);
  ASSERT_TRUE(other.RenderUntilAudible(kFaultFrames));
  other.ExpectOutputsEqual(expected, kFaultFrames);
  for (int n = 1; n < kGoodBlocks; ++n) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(RenderHeard(failing));
    ASSERT_TRUE(RenderHeard(sibling));
    sibling.ExpectOutputsEqual(expected, kFaultFrames);
    ASSERT_TRUE(RenderHeard(other));
    other.ExpectOutputsEqual(expected, kFaultFrames);
  }

  // The host still moves the failed process's controls; removing it is left to the teardown.
  EXPECT_EQ(failingCopy.SetControlValue(failingType, failing.Index(), kFirstParameterControl,
                                        ControlValueFromDouble(0.5, 0.0, 1.0)),
            0);
  EXPECT_FALSE(RenderHeard(failing));
}

}  // namespace
