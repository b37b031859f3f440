// Real VST 2.4 plug-ins that nobody here wrote (Debian's dpf-plugins-vst), through the
// host object: parameters, programs, chunks and audio.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "CPluginWrapper.h"
#include "win/clock.h"
#include "win/prompt.h"
#include "win/testing/clock.h"
#include "win/testing/prompts.h"

namespace {

// Drives each listed plug-in that is installed through a whole life in the host object: load, read
// the parameters, save and restore the state, set the rate and block size, resume, process twenty
// blocks, suspend and unload. Missing plug-ins are skipped, but at least one must be found, so a
// machine without any fails instead of passing unseen.
constexpr const char* kFolder = "/usr/lib/vst";
const char* const kPlugins[] = {"3BandEQ-vst.so", "MVerb-vst.so", "Kars-vst.so", "MaFreeverb-vst.so"};

TEST(HostObjectDebianPlugins, LoadDescribeSaveAndProcess) {
  win::headless::UseVirtualClock(true);
  int tried = 0;
  for (const char* name : kPlugins) {
    std::string path = std::string(kFolder) + "/" + name;
    if (!std::filesystem::exists(path)) continue;
    SCOPED_TRACE(path);
    ++tried;
    CPluginWrapper wrapper;
    ASSERT_TRUE(wrapper.Load(path.c_str()));
    ASSERT_GT(wrapper.GetUniqueID(), 0);
    for (int i = 0; i < wrapper.GetNumParams(); ++i) {
      char text[256] = {};
      wrapper.GetParamName(i, text);
      EXPECT_NE(text[0], 0) << i;
      float value = wrapper.GetParameter(i);
      EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << i;
    }
    int size = wrapper.GetStateSize(nullptr);
    ASSERT_GE(size, 8);
    // The size is asked for first and the buffer made to fit it exactly; saving must then report
    // that same size.
    std::vector<unsigned char> state(static_cast<std::size_t>(size));
    EXPECT_EQ(wrapper.SaveState(state.data(), size), size);
    wrapper.LoadState(state.data(), size);

    int channels = wrapper.GetNumChannels(nullptr);
    wrapper.SetSampleRate(48000);
    wrapper.SetBlockSize(256);
    wrapper.Resume();
    std::vector<std::vector<float>> data(static_cast<std::size_t>(channels), std::vector<float>(256));
    std::vector<float*> pointers;
    for (auto& channel : data) pointers.push_back(channel.data());
    HostTimeRecord time{120.0, 1, 0.0, 4, 4, 0.0};
    for (int block = 0; block < 20; ++block) {
      // Processing writes its output over its input, so the channels are refilled for each block.
      // The sine's phase runs on: block 1 starts at sample 256, where block 0 stopped.
      for (auto& channel : data)
        for (int i = 0; i < 256; ++i)
          channel[static_cast<std::size_t>(i)] = 0.25f * std::sin(0.05f * (block * 256 + i));
      // A note-on for key 60 at velocity 100, queued before the first block so that this block
      // carries it.
      if (block == 0) wrapper.QueueMidiEvent(0x90, 60, 100, 0, 0);
      wrapper.ProcessBlock(pointers.data(), 256, &time);
      for (auto& channel : data)
        for (float sample : channel) ASSERT_TRUE(std::isfinite(sample));
    }
    wrapper.Suspend();
    EXPECT_TRUE(wrapper.Unload());
  }
  ASSERT_GT(tried, 0) << "no plug-ins under " << kFolder << ": scripts/setup installs dpf-plugins-vst";
  EXPECT_TRUE(win::prompts::History().empty());
}

}  // namespace
