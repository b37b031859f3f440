// The Debian package CPack makes of the install rules, as scripts/package makes it: the
// files of an install under /usr and nothing else, dependencies computed from the
// libraries its binaries link, and no error lintian finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "InstalledTree.h"
#include "test_support.h"

namespace installtest {
namespace {

namespace fs = std::filesystem;
using configtest::RunProgram;

// The package's files and links as InstalledTree::Entries() lists an install under /usr,
// from `dpkg-deb --contents`.
std::vector<std::string> PackageEntries(const std::string& listing) {
  std::vector<std::string> entries;
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == 'd') continue;
    const std::size_t at = line.find(" ./usr/");
    if (at == std::string::npos) {
      entries.push_back("outside /usr: " + line);
      continue;
    }
    entries.push_back(line.substr(at + 7));
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// The package names of a Depends field, without versions or alternatives.
std::vector<std::string> DependedOn(const std::string& field) {
  std::vector<std::string> names;
  std::istringstream parts(field);
  std::string part;
  while (std::getline(parts, part, ',')) {
    const std::size_t start = part.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    names.push_back(part.substr(start, part.find_first_of(" (|\n", start) - start));
  }
  return names;
}

TEST(DebianPackage, HoldsTheInstalledFilesDependsOnWhatItsBinariesLinkAndPassesLintian) {
  const std::string out = testsupport::WinRoot() + "/package";
  const auto made = RunProgram(
      PELORIN_CPACK, {"-G", "DEB", "--config", std::string(PELORIN_BINARY_DIR) + "/CPackConfig.cmake", "-B", out}, 280);
  ASSERT_EQ(made.status, 0) << made.output << made.errorOutput;
  std::string deb;
  for (const auto& file : fs::directory_iterator(out))
    if (file.path().extension() == ".deb") deb = file.path().string();
  ASSERT_FALSE(deb.empty()) << made.output;
  EXPECT_EQ(fs::path(deb).filename().string().rfind("pelorin_", 0), 0u) << deb;
  EXPECT_NE(deb.find("_amd64.deb"), std::string::npos) << deb;

  const auto contents = RunProgram("/usr/bin/dpkg-deb", {"--contents", deb}, 60);
  ASSERT_EQ(contents.status, 0) << contents.errorOutput;
  EXPECT_EQ(PackageEntries(contents.output), ExpectedEntries());

  const auto package = RunProgram("/usr/bin/dpkg-deb", {"--field", deb, "Package"}, 60);
  EXPECT_EQ(package.output, "pelorin\n");
  const auto depends = RunProgram("/usr/bin/dpkg-deb", {"--field", deb, "Depends"}, 60);
  ASSERT_EQ(depends.status, 0) << depends.errorOutput;
  const std::vector<std::string> names = DependedOn(depends.output);
  // The libraries of the system the plug-ins, the platform library and the remote program
  // link, each found by dpkg-shlibdeps; none of the package's own.
  for (const std::string expected : {"libc6", "libstdc++6", "libavahi-client3", "libcairo2", "libfontconfig1",
                                     "libx11-6", "libtinyxml2.6.2v5", "libwxgtk3.2-1", "libwxbase3.2-1"})
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected << " in " << depends.output;
  for (const std::string& name : names) EXPECT_EQ(name.find("pelorin"), std::string::npos) << depends.output;

  const auto lint = RunProgram("/usr/bin/lintian", {"--tag-display-limit", "0", deb}, 200);
  EXPECT_EQ(lint.status, 0) << lint.output << lint.errorOutput;
  std::istringstream lines(lint.output);
  std::string line;
  while (std::getline(lines, line)) EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
}

}  // namespace
}  // namespace installtest
