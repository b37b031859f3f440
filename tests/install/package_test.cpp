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
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "InstalledTree.h"
#include "PackageRoot.h"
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

std::string DebFileName(const std::string& package) { return package + "_" + PELORIN_PACKAGE_VERSION + "_amd64.deb"; }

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

// The packages CPack makes of the build into `out` under the umask `mask`, by name.
std::map<std::string, std::string> MakePackages(const std::string& out, mode_t mask) {
  const mode_t before = umask(mask);
  const auto cpack = RunProgram(
      PELORIN_CPACK, {"-G", "DEB", "--config", std::string(PELORIN_BINARY_DIR) + "/CPackConfig.cmake", "-B", out}, 280);
  umask(before);
  EXPECT_EQ(cpack.status, 0) << cpack.output << cpack.errorOutput;
  std::map<std::string, std::string> debs;
  if (cpack.status != 0) return debs;
  for (const auto& file : fs::directory_iterator(out))
    if (file.path().extension() == ".deb") debs[Field(file.path().string(), "Package")] = file.path().string();
  EXPECT_EQ(debs.size(), kPackages.size()) << cpack.output;
  return debs;
}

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
  std::map<std::string, std::string> debs = MakePackages(testsupport::WinRoot() + "/package", 077);
  ASSERT_EQ(debs.size(), kPackages.size());
  for (const std::string& package : kPackages) {
    SCOPED_TRACE(package);
    ASSERT_EQ(debs.count(package), 1u);
    const std::string& deb = debs[package];
    EXPECT_EQ(fs::path(deb).filename().string(), DebFileName(package));
    EXPECT_EQ(Field(deb, "Version"), PELORIN_PACKAGE_VERSION);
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

// A manual page is made of the program's --help in an environment of its own: the
// builder's folders and settings (an odd XDG_DATA_HOME, a machine-state root, the
// Windows-style folder variables) reach no page, and two builders make the same page.
TEST(ManualPage, HoldsNothingOfTheBuildersEnvironment) {
  const std::vector<std::vector<std::string>> builders = {
      {"XDG_DATA_HOME=/odd/builder data", "XDG_STATE_HOME=/odd/builder state", "WIN_ROOT=/odd/builder root",
       "CommonProgramFiles=/odd/builder common", "ProgramFiles=/odd/builder programs", "HOME=/odd/builder home"},
      {"XDG_DATA_HOME=/other/data", "HOME=/other/home", "LC_ALL=de_DE.UTF-8"}};
  for (const std::string program : {"Tolvane", "PelorinRemoteControl"}) {
    SCOPED_TRACE(program);
    std::vector<std::string> pages;
    for (std::size_t i = 0; i < builders.size(); ++i) {
      const std::string page = testsupport::WinRoot() + "/man" + std::to_string(i) + "/" + program + ".1.gz";
      std::vector<std::string> args = builders[i];
      args.insert(args.end(), {PELORIN_CMAKE, "-DHELP2MAN=/usr/bin/help2man",
                               "-DPROGRAM=" + std::string(PELORIN_BINARY_DIR) + "/bin/" + program, "-DNAME=" + program,
                               "-DSUMMARY=a summary", "-DEPOCH=1797231600", "-DOUT=" + page, "-P",
                               std::string(PELORIN_SOURCE_ROOT) + "/cmake/PelorinManPage.cmake"});
      const auto made = RunProgram("/usr/bin/env", args, 120);
      ASSERT_EQ(made.status, 0) << made.output << made.errorOutput;
      const auto text = RunProgram("/bin/gzip", {"-dc", page}, 60);
      ASSERT_EQ(text.status, 0) << text.errorOutput;
      EXPECT_EQ(text.output.find("/odd/"), std::string::npos) << text.output;
      EXPECT_EQ(text.output.find("/other/"), std::string::npos) << text.output;
      pages.push_back(testsupport::ReadFile(page));
    }
    EXPECT_TRUE(pages[0] == pages[1]) << "the two builders' pages differ";
  }
  const auto tolvane = RunProgram("/bin/gzip", {"-dc", testsupport::WinRoot() + "/man0/Tolvane.1.gz"}, 60);
  EXPECT_NE(tolvane.output.find("$HOME/.local/share/pelorin/winroot"), std::string::npos) << tolvane.output;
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
        EXPECT_NE(depends.find("pelorin-vst (= " + std::string(PELORIN_PACKAGE_VERSION) + ")"), std::string::npos)
            << depends;
      }
    }
  }
}

// Made again, later and under another umask, of the same build: the same bytes, every
// file and folder dated alike (by the release), as Debian's reproducible builds ask.
TEST(DebianPackage, MadeTwiceTheyAreTheSameBytes) {
  const std::map<std::string, std::string> first = MadePackages();
  ASSERT_EQ(first.size(), kPackages.size()) << kNotMade;
  const std::map<std::string, std::string> second = MakePackages(testsupport::WinRoot() + "/again", 022);
  ASSERT_EQ(second.size(), kPackages.size());
  for (const std::string& package : kPackages) {
    SCOPED_TRACE(package);
    EXPECT_TRUE(testsupport::ReadFile(first.at(package)) == testsupport::ReadFile(second.at(package)))
        << first.at(package) << " and " << second.at(package) << " differ";
    const auto contents = RunProgram("/usr/bin/dpkg-deb", {"--contents", first.at(package)}, 60);
    ASSERT_EQ(contents.status, 0) << contents.errorOutput;
    std::istringstream lines(contents.output);
    std::string line;
    std::string firstDate;
    while (std::getline(lines, line)) {
      // "-rw-r--r-- root/root   1534 2026-12-18 07:09 ./usr/share/doc/..."
      std::istringstream fields(line);
      std::string mode, owner, size, day, time;
      fields >> mode >> owner >> size >> day >> time;
      EXPECT_EQ(owner, "root/root") << line;
      if (firstDate.empty()) firstDate = day + " " + time;
      EXPECT_EQ(day + " " + time, firstDate) << line;
    }
  }
}

// The first release's single package "pelorin", as a stand-in holding the same files:
// what every package of this release now holds, its documentation in its own folder.
std::string MakeFirstReleasePackage() {
  const std::string tree = testsupport::WinRoot() + "/first-release";
  fs::create_directories(tree + "/DEBIAN");
  std::ofstream(tree + "/DEBIAN/control") << "Package: pelorin\nVersion: 1.0\nArchitecture: amd64\n"
                                             "Maintainer: Oramel Research <support@oramel-research.invalid>\n"
                                             "Description: the first release in one package\n stand-in\n";
  for (const std::string& entry : ExpectedEntries()) {
    std::string path = entry.substr(0, entry.find(" -> "));
    if (path.rfind("share/doc/", 0) == 0) path = "share/doc/pelorin/" + fs::path(path).filename().string();
    const fs::path file = tree + "/usr/" + path;
    fs::create_directories(file.parent_path());
    if (fs::exists(fs::symlink_status(file))) continue;
    if (entry.find(" -> ") != std::string::npos)
      fs::create_symlink(entry.substr(entry.find(" -> ") + 4), file);
    else
      std::ofstream(file) << "the first release\n";
  }
  const std::string deb = testsupport::WinRoot() + "/pelorin_1.0_amd64.deb";
  const auto built = RunProgram("/usr/bin/dpkg-deb", {"--root-owner-group", "--build", tree, deb}, 60);
  EXPECT_EQ(built.status, 0) << built.output << built.errorOutput;
  return deb;
}

// A person who installed the first release's single package installs this release's over
// it, as apt installs packages with its defaults: the new packages take over its files,
// apt removes it, and what it held that the new ones do not goes with it. Removed, they
// leave nothing, and dpkg forgets them: a purge afterwards finds no such package.
TEST(DebianPackage, InstallsOverTheFirstReleasesSinglePackage) {
  const std::map<std::string, std::string> debs = MadePackages();
  ASSERT_EQ(debs.size(), kPackages.size()) << kNotMade;
  const std::string firstRelease = MakeFirstReleasePackage();
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {{"plug-ins alone", {"pelorin-vst"}},
                                                                               {"all three", kPackages}};
  for (const auto& [name, packages] : cases) {
    SCOPED_TRACE(name);
    const PackageRoot root(name);
    const auto old = root.Install({firstRelease});
    ASSERT_EQ(old.status, 0) << old.output << old.errorOutput;
    ASSERT_EQ(root.Status("pelorin"), "install ok installed");

    std::vector<std::string> files;
    for (const std::string& package : packages) files.push_back(debs.at(package));
    const auto upgrade = root.Install(files);
    ASSERT_EQ(upgrade.status, 0) << upgrade.output << upgrade.errorOutput;
    EXPECT_EQ(root.Status("pelorin"), "");
    std::vector<std::string> expected;
    for (const std::string& entry : ExpectedEntries())
      if (std::count(packages.begin(), packages.end(), PackageOf(entry))) expected.push_back(entry);
    EXPECT_EQ(root.Entries(), expected);
    for (const std::string& package : packages) {
      EXPECT_EQ(root.Status(package), "install ok installed") << package;
      EXPECT_NE(testsupport::ReadFile(root.Path("usr/lib/pelorin/libpelorin-platform.so.1")), "the first release\n");
    }

    const auto removed = root.Remove(packages);
    EXPECT_EQ(removed.status, 0) << removed.output << removed.errorOutput;
    EXPECT_EQ(root.Entries(), std::vector<std::string>{});
    for (const std::string& package : packages) EXPECT_EQ(root.Status(package), "") << package;
    const auto purged = root.Remove({packages.front()}, true);
    EXPECT_EQ(purged.status, 100);
    EXPECT_NE(purged.errorOutput.find("Unable to locate package " + packages.front()), std::string::npos)
        << purged.errorOutput;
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
