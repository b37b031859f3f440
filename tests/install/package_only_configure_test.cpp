// The build scripts/package configures where the optimised build was never configured
// whole: on a machine without the packages only the tests and benchmarks use, it configures.
// Their frameworks are taken to be missing, and so are the pkg-config files of the test
// programs' own libraries.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "test_support.h"

namespace installtest {
namespace {

namespace fs = std::filesystem;

// A pkg-config folder holding the machine's files but those named.
std::string PkgConfigFolderWithout(const std::vector<std::string>& missing) {
  const std::string folder = testsupport::WinRoot() + "/pkgconfig";
  fs::create_directories(folder);
  const auto path = configtest::RunProgram("/usr/bin/pkg-config", {"--variable", "pc_path", "pkg-config"}, 60);
  EXPECT_EQ(path.status, 0) << path.errorOutput;
  std::istringstream folders(path.output.substr(0, path.output.find('\n')));
  std::string from;
  while (std::getline(folders, from, ':')) {
    std::error_code error;
    for (auto it = fs::directory_iterator(from, error); !error && it != fs::directory_iterator(); it.increment(error)) {
      const std::string name = it->path().filename().string();
      bool left = false;
      for (const std::string& gone : missing) left = left || name == gone + ".pc";
      if (!left && !fs::exists(fs::symlink_status(folder + "/" + name)))
        fs::create_symlink(it->path(), folder + "/" + name);
    }
  }
  return folder;
}

TEST(PackagesAloneBuild, ConfiguresWithoutWhatOnlyTheTestsUse) {
  const std::string folder = PkgConfigFolderWithout({"jack", "alsa", "gtest", "gmock", "benchmark"});
  const auto configured = configtest::RunProgram(
      "/usr/bin/env",
      {"PKG_CONFIG_LIBDIR=" + folder, PELORIN_CMAKE, "-S", PELORIN_SOURCE_ROOT, "-B", testsupport::WinRoot() + "/build",
       "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release", "-DPELORIN_BENCH=OFF", "-DPELORIN_DEMO_ONLY=OFF",
       "-DPELORIN_PACKAGE_ONLY=ON", "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON",
       "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON", "-DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON"},
      240);
  EXPECT_EQ(configured.status, 0) << configured.output << configured.errorOutput;
  // What the packages are made of is there.
  EXPECT_TRUE(fs::is_regular_file(testsupport::WinRoot() + "/build/CPackConfig.cmake"));
}

}  // namespace
}  // namespace installtest
