// Real VST 2.4 plug-ins that nobody here wrote (Debian's dpf-plugins-vst): loading,
// listing and processing them proves our interface header against outside builds.
// Only the package's own plug-ins are taken, by name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "HostProgram.h"
#include "Renderer.h"
#include "SignalGenerator.h"
#include "VstHost.h"
#include "test_support.h"

namespace {

using namespace vsthost;

constexpr const char* kPluginFolder = "/usr/lib/vst";

// What dpf-plugins-vst installs below the folder, by name: whatever else a person keeps
// there (other packages' plug-ins, their own builds) stays out of the test.
constexpr const char* kPackagePlugins[] = {
    "3BandEQ-vst.so", "3BandSplitter-vst.so", "AmplitudeImposer-vst.so", "CycleShifter-vst.so", "Kars-vst.so",
    "MVerb-vst.so",   "MaBitcrush-vst.so",    "MaFreeverb-vst.so",       "MaGigaverb-vst.so",   "MaPitchshift-vst.so",
    "Nekobi-vst.so",  "PingPongPan-vst.so",   "ProM.vst/ProM.so",        "SoulForce-vst.so",    "glBars-vst.so",
};

// The package's plug-ins found in `folder`.
std::vector<std::string> FindPlugins(const std::string& folder) {
  std::vector<std::string> paths;
  for (const char* name : kPackagePlugins) {
    const std::string path = folder + "/" + name;
    if (std::filesystem::is_regular_file(path)) paths.push_back(path);
  }
  return paths;
}

TEST(DebianPlugins, OnlyThePackagesPlugInsAreTaken) {
  const std::string folder = testsupport::WinRoot() + "/vst";
  for (const char* name : {"3BandEQ-vst.so", "ProM.vst/ProM.so", "Other-vst.so", "Leaky.vst/Leaky.so", "sub/x.so"})
    ASSERT_TRUE(testsupport::WriteFile(folder + "/" + name, "")) << name;
  EXPECT_THAT(FindPlugins(folder), testing::ElementsAre(folder + "/3BandEQ-vst.so", folder + "/ProM.vst/ProM.so"));
}

TEST(DebianPlugins, LoadListProcessAndClose) {
  std::vector<std::string> plugins = FindPlugins(kPluginFolder);
  ASSERT_FALSE(plugins.empty()) << "no plug-ins under " << kPluginFolder << ": scripts/setup installs dpf-plugins-vst";

  int processed = 0;
  for (const auto& path : plugins) {
    SCOPED_TRACE(path);
    VstHost host;
    ASSERT_TRUE(host.load(path)) << host.error();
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
  EXPECT_EQ(processed, static_cast<int>(plugins.size()));
}

// --editor without a display: an editor that draws through the platform's windows opens
// on its headless window; one that draws on an X display (Debian's DISTRHO and LSP plug-ins,
// which crash on a null parent) is refused, and the run fails, never crashes.
TEST(DebianPlugins, AnEditorWithoutADisplayOpensHeadlessOrIsRefused) {
  const struct {
    std::string plugin;
    int status;
    const char* says;
  } rows[] = {
      {std::string(kPluginFolder) + "/3BandEQ-vst.so", 1,
       "pelorin-vst-host: --editor: the plug-in's editor draws on an X display and there is none"},
      {std::string(kPluginFolder) + "/lsp-plugins/compressor-stereo.so", 1,
       "pelorin-vst-host: --editor: the plug-in's editor draws on an X display and there is none"},
      {testsupport::BinDir() + "/QuorvinFX.so", 0, "editor open in a headless window, "},
      {testsupport::BinDir() + "/vst_gui_editor.so", 0, "editor open in a headless window, "},
      {GainPath(), 1, "pelorin-vst-host: --editor: the plug-in has no editor"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.plugin);
    ASSERT_TRUE(std::filesystem::exists(row.plugin)) << "scripts/setup installs dpf-plugins-vst and lsp-plugins-vst";
    int status = -1;
    const std::string output = RunHost(row.plugin + " --editor --scripted-discovery", status,
                                       "env -u DISPLAY -u PELORIN_WINDOW_DRIVER -u PELORIN_X11_DISPLAY ");
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), row.status) << output;
    EXPECT_THAT(output, testing::HasSubstr(row.says));
  }
}

}  // namespace
