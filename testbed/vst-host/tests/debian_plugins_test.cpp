// Real VST 2.4 plug-ins that nobody here wrote (Debian's dpf-plugins-vst): loading,
// listing and processing them proves our interface header against outside builds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "Renderer.h"
#include "SignalGenerator.h"
#include "VstHost.h"

namespace {

using namespace vsthost;

constexpr const char* kPluginFolder = "/usr/lib/vst";

// Every module of the package: files directly in the folder and in bundle folders.
std::vector<std::string> FindPlugins() {
  std::vector<std::string> paths;
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kPluginFolder, ec)) {
    if (entry.is_regular_file() && entry.path().extension() == ".so") paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST(DebianPlugins, LoadListProcessAndClose) {
  std::vector<std::string> plugins = FindPlugins();
  if (plugins.empty()) GTEST_SKIP() << "no plug-ins under " << kPluginFolder << ": install dpf-plugins-vst";

  int processed = 0;
  for (const auto& path : plugins) {
    SCOPED_TRACE(path);
    VstHost host;
    if (!host.load(path)) {
      std::cout << "not loaded: " << host.error() << "\n";
      continue;
    }
    host.open();
    AEffect* e = host.effect();
    std::vector<ParameterInfo> parameters = host.parameters();
    EXPECT_EQ(parameters.size(), static_cast<std::size_t>(e->numParams));
    for (const auto& p : parameters) EXPECT_FALSE(p.name.empty()) << "parameter " << p.index;
    EXPECT_EQ(host.programs().size(), static_cast<std::size_t>(e->numPrograms));

    host.resume();
    AudioData input = SignalGenerator::generate(Signal::Sine, std::max(e->numInputs, 1), 2048, 44100);
    AudioData output = Renderer::render(host, input, 512);
    host.suspend();
    ASSERT_EQ(output.channels.size(), static_cast<std::size_t>(e->numOutputs));
    for (const auto& channel : output.channels)
      for (float sample : channel) ASSERT_TRUE(std::isfinite(sample));

    host.unload();
    EXPECT_THAT(host.guardDamage(), testing::IsEmpty());
    std::cout << "ok: " << path << " (" << parameters.size() << " parameters, entry " << host.entryName() << ")\n";
    ++processed;
  }
  EXPECT_GE(processed, 3) << "at least three of the package's plug-ins must load and process";
}

}  // namespace
