// The build installed with cmake --install into a DESTDIR, as a person installs it under a
// prefix: every file in its place and nothing else (nothing of the tests), desktop entries
// the desktop accepts with their icons, no path of the build in any file, and the installed
// programs and plug-ins running from where they lie, each finding its libraries, pages,
// probe and template there.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ArdourScanner.h"
#include "ConfigTestSupport.h"
#include "EmptyHome.h"
#include "InstalledTree.h"
#include "sim/SimUnit.h"
#include "test_support.h"
#include "testing/AllocateUnitAddress.h"

namespace installtest {
namespace {

namespace fs = std::filesystem;
using configtest::RunProgram;

constexpr const char* kVendor = "Oramel Research, Inc.";

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// A file's bytes as they are loaded: an ELF file without its debug information, which a
// debug build keeps for its debugger with the folders it was compiled in. The sanitizers
// keep each source file's path for their reports in the code itself: there only what the
// loader reads (the dynamic section) is looked at.
std::string LoadedBytes(const std::string& file) {
  const std::string bytes = testsupport::ReadFile(file);
  const std::string elfMagic =
      "\x7f"
      "ELF";
  if (bytes.compare(0, elfMagic.size(), elfMagic) != 0) return bytes;
  if (kSanitized) {
    const auto run = RunProgram("/usr/bin/readelf", {"--dynamic", file}, 60);
    EXPECT_EQ(run.status, 0) << file << ": " << run.errorOutput;
    return run.output;
  }
  const std::string stripped = testsupport::WinRoot() + "/stripped";
  const auto run = RunProgram("/usr/bin/objcopy", {"--strip-debug", file, stripped}, 60);
  EXPECT_EQ(run.status, 0) << file << ": " << run.errorOutput;
  return testsupport::ReadFile(stripped);
}

// The width and height a PNG file's header gives, or {0, 0}.
std::pair<std::uint32_t, std::uint32_t> PngSize(const std::string& path) {
  const std::string bytes = testsupport::ReadFile(path);
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
    return {0, 0};
  auto word = [&](std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
  };
  return {word(16), word(20)};
}

TEST(InstallTree, PutsEveryFileInItsPlaceUnderAnyPrefixAndNothingElse) {
  for (const std::string prefix : {"/usr", "/opt/pelorin"}) {
    SCOPED_TRACE(prefix);
    const InstalledTree tree(prefix);
    ASSERT_TRUE(tree.Installed()) << tree.Output();
    EXPECT_EQ(tree.Entries(), ExpectedEntries());
    for (const std::string& entry : tree.Entries()) {
      const std::size_t arrow = entry.find(" -> ");
      if (arrow != std::string::npos) {
        EXPECT_TRUE(fs::exists(tree.Path(entry.substr(0, arrow)))) << entry << " leads nowhere";
      }
    }
  }
}

TEST(InstallTree, DesktopEntriesPassTheValidatorAndNameInstalledProgramsAndIcons) {
  const InstalledTree tree;
  ASSERT_TRUE(tree.Installed()) << tree.Output();
  for (const std::string program : {"PelorinRemoteControl", "Tolvane"}) {
    SCOPED_TRACE(program);
    const std::string entry = tree.Path("share/applications/" + program + ".desktop");
    const auto check = RunProgram("/usr/bin/desktop-file-validate", {entry}, 60);
    EXPECT_EQ(check.status, 0) << check.output << check.errorOutput;
    EXPECT_EQ((check.output + check.errorOutput).find("error"), std::string::npos) << check.output << check.errorOutput;
    const std::string text = testsupport::ReadFile(entry);
    EXPECT_NE(text.find("\nExec=" + program + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nIcon=" + program + "\n"), std::string::npos) << text;
    EXPECT_TRUE(fs::is_regular_file(tree.Path("bin/" + program)));
    for (const int size : IconSizes()) {
      const std::string icon = tree.Path("share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                                         "/apps/" + program + ".png");
      const auto drawn = PngSize(icon);
      EXPECT_EQ(drawn.first, static_cast<std::uint32_t>(size)) << icon;
      EXPECT_EQ(drawn.second, static_cast<std::uint32_t>(size)) << icon;
    }
  }
}

TEST(InstallTree, NoInstalledFileHoldsAPathOfTheBuild) {
  const InstalledTree tree;
  ASSERT_TRUE(tree.Installed()) << tree.Output();
  const std::vector<std::string> builds = {PELORIN_SOURCE_ROOT, PELORIN_BINARY_DIR};
  const std::vector<std::string> files = tree.Files();
  ASSERT_FALSE(files.empty());
  for (const std::string& file : files) {
    const std::string bytes = LoadedBytes(file);
    for (const std::string& build : builds)
      EXPECT_EQ(bytes.find(build), std::string::npos) << file << " holds " << build;
  }
  for (const std::string& entry : tree.Entries()) {
    const std::size_t arrow = entry.find(" -> ");
    if (arrow != std::string::npos) {
      EXPECT_NE(entry[arrow + 4], '/') << entry;
    }
  }
}

// Each binary's own libraries resolve inside the installed tree, as the loader finds them.
TEST(InstallTree, EveryInstalledBinaryFindsItsLibrariesWhereTheyAreInstalled) {
  const InstalledTree tree = InstalledTree::InPlace();
  ASSERT_TRUE(tree.Installed()) << tree.Output();
  for (const std::string binary :
       {"lib/vst/QuorvinFX.so", "lib/vst/QuorvinInstrument.so", "lib/pelorin/PelorinRemoteControl",
        "lib/pelorin/Tolvane", "lib/pelorin/Sondrel", "lib/pelorin/template.dpm", "lib/pelorin/libpelorin-browser.so",
        "lib/pelorin/libQuorvinClientLib.so.1", "lib/pelorin/libZanShared.so"}) {
    SCOPED_TRACE(binary);
    const auto run = RunProgram("/usr/bin/ldd", {tree.Path(binary)}, 60);
    ASSERT_EQ(run.status, 0) << run.output << run.errorOutput;
    EXPECT_EQ(run.output.find("not found"), std::string::npos) << run.output;
    for (const std::string own : {"libpelorin-platform.so.1", "libQuorvinClientLib.so.1"}) {
      const std::size_t named = run.output.find(own + " => ");
      if (named == std::string::npos) continue;
      const std::size_t start = named + own.size() + 4;
      const fs::path found = fs::weakly_canonical(run.output.substr(start, run.output.find(" (", start) - start));
      EXPECT_EQ(found, fs::weakly_canonical(tree.Path("lib/pelorin/" + own))) << run.output;
    }
  }
}

TEST(InstallTree, TheInstalledProgramsExplainThemselvesThroughTheirLinks) {
  const InstalledTree tree;
  ASSERT_TRUE(tree.Installed()) << tree.Output();
  for (const std::string program : {"bin/PelorinRemoteControl", "bin/Tolvane", "lib/pelorin/Sondrel"}) {
    SCOPED_TRACE(program);
    const auto run = RunProgram(tree.Path(program), {"--help"}, 60);
    EXPECT_EQ(run.status, 0) << run.output << run.errorOutput;
    EXPECT_NE(run.output.find(fs::path(program).filename().string()), std::string::npos) << run.output;
  }
}

// As a person or a package tool asks an installed program which version it is: the build's,
// on one line, with nothing made in the person's folders nor beside the program.
TEST(InstallTree, TheInstalledProgramsTellTheirVersionAndMakeNothing) {
  const InstalledTree tree;
  ASSERT_TRUE(tree.Installed()) << tree.Output();
  const testsupport::EmptyHome person;
  for (const std::string program : {"bin/PelorinRemoteControl", "bin/Tolvane", "lib/pelorin/Sondrel"}) {
    SCOPED_TRACE(program);
    const auto run = person.Run(tree.Path(program), {"--version"}, std::chrono::seconds(60));
    EXPECT_EQ(run.status, 0) << run.output << run.errorOutput;
    EXPECT_EQ(run.output, fs::path(program).filename().string() + " " + PELORIN_PROJECT_VERSION + "\n");
  }
  EXPECT_EQ(person.Made(), std::vector<std::string>{});
  EXPECT_EQ(tree.Entries(), ExpectedEntries());
}

// Rendered as fast as it goes, each block waiting for its reply: a busy machine delays the
// run instead of silencing blocks.
TEST(InstallTree, TheInstalledPlugInStreamsSampleExactThroughTheCommandLineHost) {
  const InstalledTree tree = InstalledTree::InPlace();
  ASSERT_TRUE(tree.Installed()) << tree.Output();
  simunit::UnitConfig config;
  config.address = simunit::AllocateUnitAddress();
  simunit::SimUnit unit(config);
  std::string why;
  ASSERT_TRUE(unit.Start(&why)) << why;
  const auto run = RunProgram(testsupport::BinDir() + "/pelorin-vst-host",
                              {tree.Path("lib/vst/QuorvinFX.so"), "--unit", unit.Address(), "--scripted-discovery",
                               "--signal", "tones", "--frames", "96000", "--expect-gain", "-1"},
                              150);
  EXPECT_EQ(run.status, 0) << run.output << run.errorOutput;
  EXPECT_NE(run.output.find("(sample-exact)"), std::string::npos) << run.output;
}

// A real host's scanner finds both plug-ins where the install put them, each loading its
// libraries from the package's own folder: nothing lies beside them in lib/vst.
TEST(InstallTree, ArdoursScannerListsTheInstalledPlugIns) {
  const std::string scanner = ardourtest::FindScanner();
  ASSERT_FALSE(scanner.empty()) << "Ardour's VST scanner is not installed (scripts/setup installs it)";
  const InstalledTree tree = InstalledTree::InPlace();
  ASSERT_TRUE(tree.Installed()) << tree.Output();
  for (const auto& [module, name] :
       {std::pair{"QuorvinFX.so", "Quorvin FX"}, std::pair{"QuorvinInstrument.so", "Quorvin Instrument"}}) {
    SCOPED_TRACE(module);
    const std::string home = testsupport::WinRoot() + "/scan-home-" + module;
    fs::create_directories(home);
    const ardourtest::Scan scan = ardourtest::RunScanner(scanner, tree.Path(std::string("lib/vst/") + module), home);
    EXPECT_NE(scan.output.find(ardourtest::kListingEnd), std::string::npos) << scan.output;
    EXPECT_NE(scan.output.find(std::string("name=\"") + name + "\" creator=\"" + kVendor + "\""), std::string::npos)
        << scan.output;
  }
}

// Tolvane started from its link scans the installed plug-in folder as it scans a host's:
// the installed probe examines Quorvin FX (its log in the person's state folder, nothing
// beside it) and the wrapper is a patched copy of the installed template, with the
// installed shared-services library put beside it.
TEST(InstallTree, TheInstalledTolvaneWrapsAPlugInWithTheInstalledProbeAndTemplate) {
  const InstalledTree tree = InstalledTree::InPlace();
  ASSERT_TRUE(tree.Installed()) << tree.Output();
  const std::string folder = configtest::MakePluginFolder();
  const auto run =
      RunProgram(tree.Path("bin/Tolvane"),
                 {"-auto", "-nosplash", std::string("-vendor:") + kVendor, "-path:" + tree.Path("lib/vst")}, 150);
  EXPECT_EQ(run.status, 0) << run.output << run.errorOutput;
  const std::string wrapper = configtest::WrapperOf(folder, "Quorvin FX");
  ASSERT_TRUE(fs::exists(wrapper));
  EXPECT_EQ(fs::file_size(wrapper), fs::file_size(tree.Path("lib/pelorin/template.dpm")));
  EXPECT_EQ(testsupport::ReadFile(folder + "/libZanShared.so"),
            testsupport::ReadFile(tree.Path("lib/pelorin/libZanShared.so")));
  const std::string log = testsupport::ReadFile(configtest::ProbeLogPath());
  EXPECT_NE(log.find("QuorvinFX.so"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(tree.Path("lib/pelorin/sondrel.log")));
}

// The library path each installed plug-in holds, as readelf shows it: "[...]".
std::string RunPathOf(const std::string& file) {
  const auto run = RunProgram("/usr/bin/readelf", {"--dynamic", file}, 60);
  EXPECT_EQ(run.status, 0) << file << ": " << run.errorOutput;
  const std::size_t named = run.output.find("Library runpath: ");
  if (named == std::string::npos) return {};
  const std::size_t start = named + std::string("Library runpath: ").size();
  return run.output.substr(start, run.output.find('\n', start) - start);
}

// A host reaches an installed plug-in through a link in a folder others can write, where
// another user put libraries of the plug-ins' names beside the link and where a path
// relative to it would lead: the plug-in loads the installed ones, and still streams.
TEST(InstallTree, ThePlugInsLoadOnlyTheInstalledLibrariesAlsoThroughALink) {
  const InstalledTree packaged;
  ASSERT_TRUE(packaged.Installed()) << packaged.Output();
  const InstalledTree tree = InstalledTree::InPlace();
  ASSERT_TRUE(tree.Installed()) << tree.Output();
  for (const std::string plugin : {"lib/vst/QuorvinFX.so", "lib/vst/QuorvinInstrument.so"}) {
    SCOPED_TRACE(plugin);
    EXPECT_EQ(RunPathOf(packaged.Path(plugin)), "[/usr/lib/pelorin]");
    EXPECT_EQ(RunPathOf(tree.Path(plugin)), "[" + tree.Path("lib/pelorin") + "]");
  }
  const std::string shared = testsupport::WinRoot() + "/shared";
  for (const std::string& folder : {shared + "/vst", shared + "/pelorin"}) {
    fs::create_directories(folder);
    for (const std::string library : {"libQuorvinClientLib.so.1", "libpelorin-platform.so.1"})
      fs::copy_file(tree.Path("lib/pelorin/" + library), folder + "/" + library);
  }
  fs::permissions(shared, fs::perms::all);
  const std::string link = shared + "/vst/QuorvinFX.so";
  fs::create_symlink(tree.Path("lib/vst/QuorvinFX.so"), link);

  const auto loaded = RunProgram("/usr/bin/ldd", {link}, 60);
  ASSERT_EQ(loaded.status, 0) << loaded.output << loaded.errorOutput;
  EXPECT_EQ(loaded.output.find(shared), std::string::npos) << loaded.output;
  EXPECT_NE(loaded.output.find("libQuorvinClientLib.so.1 => " + tree.Path("lib/pelorin/libQuorvinClientLib.so.1")),
            std::string::npos)
      << loaded.output;

  simunit::UnitConfig config;
  config.address = simunit::AllocateUnitAddress();
  simunit::SimUnit unit(config);
  std::string why;
  ASSERT_TRUE(unit.Start(&why)) << why;
  const auto run = RunProgram(testsupport::BinDir() + "/pelorin-vst-host",
                              {link, "--unit", unit.Address(), "--scripted-discovery", "--realtime", "--signal",
                               "tones", "--frames", "48000", "--expect-gain", "-1"},
                              150);
  EXPECT_EQ(run.status, 0) << run.output << run.errorOutput;
  EXPECT_NE(run.output.find("(sample-exact)"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace installtest
