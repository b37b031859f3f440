// The Debian packages CPack makes of the install rules, as scripts/package makes them:
// three packages to pick from, whose files together are an install under /usr; each
// depends on what its own binaries link (the plug-ins' package on no browser engine or
// toolkit), has no maintainer script, holds a manual page for each program it puts in
// /usr/bin, and lintian warns of nothing. Making them takes longer than any check of them:
// one case makes them into the build tree, and ctest runs it before the others.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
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

const std::vector<std::string> kPackages = {"pelorin-vst", "pelorin-remote", "pelorin-adapter"};

// The package an installed file belongs in: the plug-ins with the two libraries they load;
// the remote program with its browser module and pages; the adapter's programs, probe,
// template and shared-services library. Each package has its own documentation folder.
std::string PackageOf(const std::string& entry) {
  for (const std::string& package : kPackages)
    if (entry.rfind("share/doc/" + package + "/", 0) == 0) return package;
  if (entry.rfind("lib/vst/", 0) == 0 || entry == "lib/pelorin/libQuorvinClientLib.so.1" ||
      entry == "lib/pelorin/libpelorin-platform.so.1")
    return "pelorin-vst";
  for (const char* remote : {"PelorinRemoteControl", "libpelorin-browser.so", "HTML"})
    if (entry.find(remote) != std::string::npos) return "pelorin-remote";
  return "pelorin-adapter";
}

// A package's files and links as InstalledTree::Entries() lists an install under /usr,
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

std::string Field(const std::string& deb, const std::string& name) {
  const auto run = RunProgram("/usr/bin/dpkg-deb", {"--field", deb, name}, 60);
  EXPECT_EQ(run.status, 0) << deb << ": " << run.errorOutput;
  std::string value = run.output;
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

struct Dependencies {
  std::vector<std::string> required;
  // No dependency may start with any of these.
  std::vector<std::string> refused;
};

// What each package's binaries link, found by dpkg-shlibdeps: the plug-ins' libraries the
// system's Avahi client, cairo, fontconfig, X11, TinyXML and the access lists' library, no toolkit or browser engine;
// the programs the platform library of the plug-ins' package at this very version, the
// remote program its toolkit and browser engine, Tolvane libcurl and none of those.
const std::map<std::string, Dependencies>& ExpectedDependencies() {
  static const std::vector<std::string> toolkits = {
      "libwx", "libgtk", "libgdk", "libwebkit", "libjavascriptcore", "libgstreamer", "libqt"};
  static const std::map<std::string, Dependencies> expected = {
      {"pelorin-vst",
       {{"libc6", "libstdc++6", "libavahi-client3", "libcairo2", "libfontconfig1", "libx11-6", "libtinyxml2.6.2v5",
         "libacl1"},
        toolkits}},
      {"pelorin-remote",
       {{"pelorin-vst", "libc6", "libstdc++6", "libwxgtk3.2-1", "libwxbase3.2-1", "libwxgtk-webview3.2-1",
         "libwebkit2gtk-4.0-37"},
        {}}},
      {"pelorin-adapter", {{"pelorin-vst", "libc6", "libstdc++6", "libcurl4"}, toolkits}},
  };
  return expected;
}

std::string DebFileName(const std::string& package) { return package + "_" + PELORIN_PROJECT_VERSION + "_amd64.deb"; }

// The packages the set-up case left in the build tree, by name; empty without them.
std::map<std::string, std::string> MadePackages() {
  std::map<std::string, std::string> debs;
  for (const std::string& package : kPackages) {
    const fs::path deb = fs::path(PELORIN_TEST_PACKAGES) / DebFileName(package);
    if (fs::is_regular_file(deb)) debs[package] = deb.string();
  }
  return debs;
}

const char* const kNotMade = "no packages in " PELORIN_TEST_PACKAGES
                             ": DebianPackage.CPackMakesEachAtTheProjectVersion makes them (ctest runs it first)";

// The set-up of the cases below (SETUP_CASES in tests/install/CMakeLists.txt): they read
// what it leaves in PELORIN_TEST_PACKAGES.
TEST(DebianPackage, CPackMakesEachAtTheProjectVersion) {
  // What an earlier run made is never read again, whatever becomes of this one.
  const fs::path made = PELORIN_TEST_PACKAGES;
  fs::remove_all(made);
  // The packages are made of the optimised build, as scripts/package makes them (a
  // sanitizer build's binaries need its runtime, which no package may depend on): the
  // sanitizer build has no entry for this suite.
  // By a person whose files are their own (umask 077): the packages' folders must still be
  // open to every user (the lintian case checks their modes).
  const std::string out = testsupport::WinRoot() + "/package";
  const mode_t personsMask = umask(077);
  const auto cpack = RunProgram(
      PELORIN_CPACK, {"-G", "DEB", "--config", std::string(PELORIN_BINARY_DIR) + "/CPackConfig.cmake", "-B", out}, 280);
  umask(personsMask);
  ASSERT_EQ(cpack.status, 0) << cpack.output << cpack.errorOutput;
  std::map<std::string, std::string> debs;
  for (const auto& file : fs::directory_iterator(out))
    if (file.path().extension() == ".deb") debs[Field(file.path().string(), "Package")] = file.path().string();
  ASSERT_EQ(debs.size(), kPackages.size()) << cpack.output;
  for (const std::string& package : kPackages) {
    SCOPED_TRACE(package);
    ASSERT_EQ(debs.count(package), 1u);
    const std::string& deb = debs[package];
    EXPECT_EQ(fs::path(deb).filename().string(), DebFileName(package));
    EXPECT_EQ(Field(deb, "Version"), PELORIN_PROJECT_VERSION);
    EXPECT_EQ(Field(deb, "Source"), "pelorin");
  }
  if (HasFailure()) return;

  // The other cases find all three or none: the folder appears whole.
  const fs::path making = made.string() + ".making";
  fs::remove_all(making);
  fs::create_directories(making);
  for (const auto& [package, deb] : debs) fs::copy_file(deb, making / fs::path(deb).filename());
  fs::rename(making, made);
}

TEST(DebianPackage, HoldsTheInstalledFilesAndAManualPageForEachProgram) {
  std::map<std::string, std::string> debs = MadePackages();
  ASSERT_EQ(debs.size(), kPackages.size()) << kNotMade;
  std::map<std::string, std::vector<std::string>> expectedEntries;
  for (const std::string& entry : ExpectedEntries()) expectedEntries[PackageOf(entry)].push_back(entry);
  for (const std::string& package : kPackages) {
    SCOPED_TRACE(package);
    const std::string& deb = debs[package];
    const auto contents = RunProgram("/usr/bin/dpkg-deb", {"--contents", deb}, 60);
    ASSERT_EQ(contents.status, 0) << contents.errorOutput;
    const std::vector<std::string> entries = PackageEntries(contents.output);
    EXPECT_EQ(entries, expectedEntries[package]);

    // Every program the package puts in /usr/bin has its manual page, written from its
    // --help and carrying the package's version.
    const std::string files = testsupport::WinRoot() + "/files-" + package;
    const auto unpacked = RunProgram("/usr/bin/dpkg-deb", {"--extract", deb, files}, 60);
    ASSERT_EQ(unpacked.status, 0) << unpacked.errorOutput;
    for (const std::string& entry : entries) {
      if (entry.rfind("bin/", 0) != 0) continue;
      const std::string program = entry.substr(4, entry.find(" -> ") - 4);
      const std::string page = files + "/usr/share/man/man1/" + program + ".1.gz";
      ASSERT_TRUE(fs::is_regular_file(page)) << program << " has no manual page";
      const auto text = RunProgram("/bin/gzip", {"-dc", page}, 60);
      ASSERT_EQ(text.status, 0) << text.errorOutput;
      EXPECT_NE(text.output.find(".SH NAME\n" + program + " \\- "), std::string::npos) << text.output;
      EXPECT_NE(text.output.find("\"" + program + " " + PELORIN_PROJECT_VERSION + "\""), std::string::npos)
          << text.output;
      EXPECT_NE(text.output.find(".SH SYNOPSIS"), std::string::npos) << text.output;
    }
  }
}

// Only the control file and the files' checksums: no maintainer script, so that
// `apt remove` leaves nothing of the package behind.
TEST(DebianPackage, HasNoMaintainerScript) {
  std::map<std::string, std::string> debs = MadePackages();
  ASSERT_EQ(debs.size(), kPackages.size()) << kNotMade;
  for (const std::string& package : kPackages) {
    SCOPED_TRACE(package);
    const std::string control = testsupport::WinRoot() + "/control-" + package;
    const auto extracted = RunProgram("/usr/bin/dpkg-deb", {"--control", debs[package], control}, 60);
    ASSERT_EQ(extracted.status, 0) << extracted.errorOutput;
    std::vector<std::string> members;
    for (const auto& member : fs::directory_iterator(control)) members.push_back(member.path().filename().string());
    std::sort(members.begin(), members.end());
    EXPECT_EQ(members, (std::vector<std::string>{"control", "md5sums"}));
  }
}

TEST(DebianPackage, DependsOnWhatItsBinariesLink) {
  std::map<std::string, std::string> debs = MadePackages();
  ASSERT_EQ(debs.size(), kPackages.size()) << kNotMade;
  for (const std::string& package : kPackages) {
    SCOPED_TRACE(package);
    const std::string depends = Field(debs[package], "Depends");
    const std::vector<std::string> names = DependedOn(depends);
    const Dependencies& expected = ExpectedDependencies().at(package);
    for (const std::string& name : expected.required)
      EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name << " in " << depends;
    for (const std::string& name : names) {
      for (const std::string& refused : expected.refused) EXPECT_NE(name.rfind(refused, 0), 0u) << depends;
      if (name.rfind("pelorin", 0) == 0) {
        EXPECT_EQ(name, "pelorin-vst") << depends;
        EXPECT_NE(depends.find("pelorin-vst (= " + std::string(PELORIN_PROJECT_VERSION) + ")"), std::string::npos)
            << depends;
      }
    }
  }
}

// The three together, as one source's packages: lintian checks some things across them.
TEST(DebianPackage, PassesLintian) {
  const std::map<std::string, std::string> debs = MadePackages();
  ASSERT_EQ(debs.size(), kPackages.size()) << kNotMade;
  // One lintian a package, all at once: the plug-ins' package alone takes most of the time.
  std::vector<configtest::ProgramCall> calls;
  for (const auto& [package, deb] : debs) calls.push_back({"/usr/bin/lintian", {"--tag-display-limit", "0", deb}});
  const auto lints = configtest::RunPrograms(calls, 200);
  for (std::size_t i = 0; i < lints.size(); ++i) {
    SCOPED_TRACE(calls[i].args.back());
    EXPECT_EQ(lints[i].status, 0) << lints[i].output << lints[i].errorOutput;
    std::istringstream lines(lints[i].output);
    std::string line;
    while (std::getline(lines, line)) {
      EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
      EXPECT_NE(line.rfind("W: ", 0), 0u) << line;
    }
  }
}

}  // namespace
}  // namespace installtest
