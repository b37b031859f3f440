// The scripts a person runs, as a person runs them: --help explains and starts nothing, a
// bad argument ends with status 2 and names it, CI's call of scripts/test runs every
// stage with ctest's usual arguments and times each in any locale, the demo asks only for
// its own packages and a second demo neither checks them nor configures again, and two
// demos from one clone at once both work.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ScriptClone.h"
#include "test_support.h"

namespace {

using scripttests::ScriptClone;
using scripttests::ScriptRun;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

constexpr std::chrono::seconds kShortScript{60};
// A demo builds nothing here, streams two seconds in real time and may wait for the other.
constexpr std::chrono::seconds kDemo{150};

// What the scripts would start to do real work: none may run when they only explain or
// refuse their arguments.
void RecordWhatScriptsStart(ScriptClone& clone) {
  for (const char* command : {"cmake", "ninja", "ctest", "apt-get", "dpkg-query", "ip", "Xvfb", "unshare",
                              "dbus-daemon", "avahi-daemon", "git", "clang-format", "flock", "nice", "cpack"})
    clone.Record(command);
}

struct ScriptCall {
  std::string script;
  std::vector<std::string> arguments;
  // 0 for help, 2 for an argument refused.
  int status;
  // What the script must write: a word of its help, or the argument it names.
  std::string expected;
};

std::string Describe(const ScriptCall& call) {
  std::string text = call.script;
  for (const std::string& argument : call.arguments) text += " " + argument;
  return text;
}

class ScriptCommandLine : public testing::TestWithParam<ScriptCall> {};

TEST_P(ScriptCommandLine, AnsweredBeforeAnythingStarts) {
  const ScriptCall& call = GetParam();
  ScriptClone clone;
  RecordWhatScriptsStart(clone);
  auto run = clone.Start(call.script, call.arguments);
  ASSERT_TRUE(run->Started());
  EXPECT_EQ(run->Wait(kShortScript), call.status) << Describe(call) << "\n" << run->Out() << run->Err();
  // Help goes to standard output, a refusal to standard error, and nothing else is written.
  const std::string said = call.status == 0 ? run->Out() : run->Err();
  EXPECT_THAT(said, HasSubstr(call.expected)) << Describe(call);
  EXPECT_THAT(call.status == 0 ? run->Err() : run->Out(), IsEmpty()) << Describe(call);
  if (call.status == 0) {
    EXPECT_EQ(said.rfind("usage: " + call.script, 0), 0u) << said;
    EXPECT_THAT(said, HasSubstr("-h, --help"));
  }
  EXPECT_THAT(clone.Calls(), IsEmpty()) << Describe(call);
  EXPECT_THAT(clone.Made(), IsEmpty()) << Describe(call);
}

std::string CallIndex(const testing::TestParamInfo<ScriptCall>& info) { return std::to_string(info.index); }

INSTANTIATE_TEST_SUITE_P(
    Help, ScriptCommandLine,
    testing::Values(ScriptCall{"scripts/setup", {"--help"}, 0, "PELORIN_BUILD_JOBS"},
                    ScriptCall{"scripts/setup", {"-h"}, 0, "Without a variant it builds debug"},
                    ScriptCall{"scripts/setup", {"--build", "asan", "pelorin-vst-host", "--help"}, 0, "--build"},
                    ScriptCall{"scripts/setup", {"--demo", "quorvin_fx", "-h"}, 0, "only what scripts/demo builds"},
                    ScriptCall{"scripts/setup", {"--package", "-h"}, 0, "what scripts/package builds"},
                    ScriptCall{"scripts/test", {"--help"}, 0, "PELORIN_FUZZ_SECONDS"},
                    ScriptCall{"scripts/test", {"-h"}, 0, "-- CTEST_ARGUMENT"},
                    ScriptCall{"scripts/bench", {"--help"}, 0, "PELORIN_BUILD_JOBS"},
                    ScriptCall{"scripts/bench", {"--benchmark_filter=x", "-h"}, 0, "--benchmark_OPTION"},
                    ScriptCall{"scripts/demo", {"--help"}, 0, "PELORIN_BUILD_JOBS"},
                    ScriptCall{"scripts/demo", {"my24bit.wav", "-h"}, 0, "WAV"},
                    ScriptCall{"scripts/fuzz", {"--help"}, 0, "PELORIN_FUZZ_JOBS"},
                    ScriptCall{"scripts/fuzz", {"--ci", "-h"}, 0, "--list"},
                    ScriptCall{"scripts/package", {"--help"}, 0, "PELORIN_BUILD_JOBS"},
                    ScriptCall{"scripts/package", {"release", "-h"}, 0, "build/package"}),
    CallIndex);

INSTANTIATE_TEST_SUITE_P(
    Refusals, ScriptCommandLine,
    testing::Values(ScriptCall{"scripts/setup", {"--verbose"}, 2, "unknown option --verbose"},
                    ScriptCall{"scripts/setup", {"--build"}, 2, "--build needs a variant"},
                    ScriptCall{"scripts/setup", {"--configure"}, 2, "--configure needs a variant"},
                    ScriptCall{"scripts/setup", {"pelorin-vst-host"}, 2, "unknown variant pelorin-vst-host"},
                    ScriptCall{"scripts/setup", {"--build", "asan", "-j4"}, 2, "unknown option -j4"},
                    ScriptCall{"scripts/setup", {"--demo", "--packages"}, 2, "unknown option --packages"},
                    ScriptCall{"scripts/test", {"-R", "Suite"}, 2, "unknown argument -R"},
                    ScriptCall{"scripts/test", {"asan"}, 2, "unknown argument asan"},
                    ScriptCall{"scripts/bench", {"--filter=x"}, 2, "unknown option --filter=x"},
                    ScriptCall{"scripts/bench", {"streaming"}, 2, "unknown argument streaming"},
                    ScriptCall{"scripts/demo", {"--rate", "44100"}, 2, "unknown option --rate"},
                    ScriptCall{"scripts/demo", {"a.wav", "b.wav"}, 2, "not also b.wav"},
                    ScriptCall{"scripts/demo", {"--block", "0"}, 2, "--block takes a number of frames, not 0"},
                    ScriptCall{"scripts/demo",
                               {"--block=65385"},
                               2,
                               "--block takes at most 65384 frames (the most Quorvin FX streams), not 65385"},
                    ScriptCall{"scripts/demo", {"missing take.wav"}, 2, "cannot read missing take.wav: no such file"},
                    ScriptCall{"scripts/fuzz", {"--seconds"}, 2, "unknown option --seconds"},
                    ScriptCall{"scripts/fuzz", {"--ci", "0"}, 2, "not 0"},
                    ScriptCall{"scripts/fuzz", {"--list", "all"}, 2, "no other argument: all"},
                    ScriptCall{"scripts/package", {"release"}, 2, "unknown argument release"}),
    CallIndex);

// scripts/package builds only what the packages hold, in the optimised build with only the
// packages that build needs, and has CPack's DEB generator put the packages into
// build/package.
TEST(ScriptPackage, BuildsOnlyTheInstalledFilesAndMakesTheDebianPackageInBuildPackage) {
  ScriptClone clone;
  clone.StandIn("scripts/setup");
  clone.Record("cpack", R"(while (($#)); do
  [ "$1" = -B ] && for p in vst remote adapter; do : >"$2/pelorin-${p}_1.0_amd64.deb"; done
  shift
done)");
  auto run = clone.Start("scripts/package", {});
  ASSERT_TRUE(run->Started());
  EXPECT_EQ(run->Wait(kShortScript), 0) << run->Out() << run->Err();
  const std::string build = clone.Root() + "/build";
  EXPECT_EQ(clone.Calls(), (std::vector<std::string>{"scripts/setup --package installed_files",
                                                     "cpack -G DEB --config " + build +
                                                         "/release/CPackConfig.cmake -B " + build + "/package"}));
  for (const char* package : {"vst", "remote", "adapter"})
    EXPECT_THAT(run->Out(), HasSubstr("package: " + build + "/package/pelorin-" + package + "_1.0_amd64.deb"));
}

// A bare scripts/setup builds debug and says so; a named variant is built without that line.
struct SetupCase {
  std::vector<std::string> arguments;
  std::string folder;
  std::string buildType;
  bool saysDefault;
};

class ScriptSetupVariant : public testing::TestWithParam<SetupCase> {};

TEST_P(ScriptSetupVariant, BuildsTheVariantItNames) {
  const SetupCase& c = GetParam();
  ScriptClone clone;
  clone.Record("dpkg-query", "printf 'install ok installed'");
  clone.Record("cmake");
  auto run = clone.Start("scripts/setup", c.arguments);
  ASSERT_TRUE(run->Started());
  EXPECT_EQ(run->Wait(kShortScript), 0) << run->Out() << run->Err();
  const std::string notice = "setup: no variant named: building debug (build/debug)";
  EXPECT_EQ(run->Out().find(notice) != std::string::npos, c.saysDefault) << run->Out();
  const std::string build = clone.Root() + "/build/" + c.folder;
  std::vector<std::string> cmake;
  for (const std::string& call : clone.Calls())
    if (call.rfind("cmake ", 0) == 0) cmake.push_back(call);
  ASSERT_EQ(cmake.size(), 2u) << testing::PrintToString(clone.Calls());
  EXPECT_THAT(cmake[0], HasSubstr("-B " + build + " -G Ninja -DCMAKE_BUILD_TYPE=" + c.buildType));
  EXPECT_THAT(cmake[1], testing::StartsWith("cmake --build " + build + " -j "));
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptSetupVariant,
    testing::Values(SetupCase{{}, "debug", "Debug", true},
                    SetupCase{{"release", "pelorin-vst-host"}, "release", "Release", false},
                    SetupCase{{"--build", "asan"}, "asan", "Debug -DPELORIN_SANITIZE=ON", false},
                    SetupCase{{"--build", "fuzz", "fuzz_targets"}, "fuzz", "RelWithDebInfo -DPELORIN_FUZZ=ON", false}),
    [](const testing::TestParamInfo<SetupCase>& info) { return std::to_string(info.index); });

// CMake as scripts/setup sees it: a configure leaves the build file and the cache with the
// build type, the build folder and the sources it was given, and refuses a cache made in
// another folder or for other sources, as CMake does; a build does nothing.
void RecordCmake(ScriptClone& clone) {
  clone.Record("cmake", R"(type=""; folder=""; sources=""; options=""
while (($#)); do
  case "$1" in
    -B) folder=$2 ;;
    -S) sources=$2 ;;
    -DCMAKE_BUILD_TYPE=*) type=${1#-DCMAKE_BUILD_TYPE=} ;;
    -DPELORIN_*_ONLY=*) option=${1#-D}; options="$options${option%%=*}:BOOL=${option#*=}"$'\n' ;;
  esac
  shift
done
if [ -n "$folder" ]; then
  cache="$folder/CMakeCache.txt"
  if [ -f "$cache" ] && ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$sources" "$cache"; then
    echo "CMake Error: The source \"$sources/CMakeLists.txt\" does not match the source used to generate cache." >&2
    exit 1
  fi
  mkdir -p "$folder" && : >"$folder/build.ninja" &&
    printf '%s\n' "CMAKE_BUILD_TYPE:STRING=$type" "CMAKE_CACHEFILE_DIR:INTERNAL=$folder" \
      "CMAKE_HOME_DIRECTORY:INTERNAL=$sources" >"$cache" && printf '%s' "$options" >>"$cache"
fi)");
}

// The calls from the `from`th on whose command is one of `commands`.
std::vector<std::string> CallsOf(const ScriptClone& clone, std::size_t from, const std::vector<std::string>& commands) {
  const std::vector<std::string> all = clone.Calls();
  std::vector<std::string> found;
  for (std::size_t i = from; i < all.size(); ++i)
    for (const std::string& command : commands)
      if (all[i].rfind(command + " ", 0) == 0) found.push_back(all[i]);
  return found;
}

// The packages scripts/setup would install on a machine that has none, as it names them
// to a person who is not root.
std::vector<std::string> PackagesAskedFor(const std::string& err) {
  const std::string intro = "installing them needs root: ";
  const std::size_t at = err.find(intro);
  if (at == std::string::npos) return {};
  std::istringstream names(err.substr(at + intro.size(), err.find('\n', at) - at - intro.size()));
  std::vector<std::string> packages;
  for (std::string name; names >> name;) packages.push_back(name);
  return packages;
}

const std::vector<std::string> kDemoPackages = {
    "build-essential", "cmake",         "ninja-build",       "pkg-config",      "libavahi-client-dev",
    "libcrypt-dev",    "libcairo2-dev", "libfontconfig-dev", "libfreetype-dev", "libx11-dev",
    "libtinyxml-dev",  "libcli11-dev",  "libsndfile1-dev",   "libacl1-dev"};

// On a machine with no package installed, the demo asks for the compiler, CMake, Ninja and
// the libraries of the programs it builds, and nothing else; the whole set holds those once
// each, and the suites, hosts, toolkits and test tools beside them.
TEST(ScriptPackages, TheDemoAsksOnlyForWhatItBuildsAndRunsTheWholeSetForEverything) {
  ScriptClone clone;
  clone.Record("dpkg-query");
  clone.Record("id", "echo 1000");
  for (const char* command : {"apt-get", "cmake"}) clone.Record(command);
  auto demo = clone.Start("scripts/demo", {});
  ASSERT_TRUE(demo->Started());
  EXPECT_EQ(demo->Wait(kShortScript), 1) << demo->Out() << demo->Err();
  EXPECT_THAT(PackagesAskedFor(demo->Err()), testing::UnorderedElementsAreArray(kDemoPackages)) << demo->Err();

  auto whole = clone.Start("scripts/setup", {"--packages"});
  ASSERT_TRUE(whole->Started());
  EXPECT_EQ(whole->Wait(kShortScript), 1) << whole->Out() << whole->Err();
  std::vector<std::string> all = PackagesAskedFor(whole->Err());
  for (const std::string& name : kDemoPackages) EXPECT_THAT(all, testing::Contains(name));
  for (const char* name : {"googletest", "ardour", "lsp-plugins-vst", "libwxgtk3.2-dev", "libwebkit2gtk-4.0-dev",
                           "clang", "xvfb", "avahi-daemon", "lintian", "help2man"})
    EXPECT_THAT(all, testing::Contains(name));
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "a package named twice";
  EXPECT_THAT(CallsOf(clone, 0, {"apt-get", "cmake"}), IsEmpty());
}

// Packaging asks for what the packages' programs compile with and the packaging tools, a
// part of the whole set: none of the test and benchmark frameworks, the test programs'
// libraries, or the hosts, test plug-ins, compilers, displays, daemons or lint tools only
// the tests run.
TEST(ScriptPackages, PackagingAsksOnlyForTheBuildAndThePackagingTools) {
  ScriptClone clone;
  clone.Record("dpkg-query");
  clone.Record("id", "echo 1000");
  for (const char* command : {"apt-get", "cmake"}) clone.Record(command);
  auto packaging = clone.Start("scripts/setup", {"--package", "installed_files"});
  ASSERT_TRUE(packaging->Started());
  EXPECT_EQ(packaging->Wait(kShortScript), 1) << packaging->Out() << packaging->Err();
  const std::vector<std::string> asked = PackagesAskedFor(packaging->Err());
  auto whole = clone.Start("scripts/setup", {"--packages"});
  ASSERT_TRUE(whole->Started());
  EXPECT_EQ(whole->Wait(kShortScript), 1) << whole->Out() << whole->Err();
  const std::vector<std::string> all = PackagesAskedFor(whole->Err());
  for (const std::string& name : asked) EXPECT_THAT(all, testing::Contains(name));
  EXPECT_LT(asked.size(), all.size());
  for (const std::string& name : kDemoPackages) EXPECT_THAT(asked, testing::Contains(name));
  for (const char* name : {"dpkg-dev", "file", "help2man", "libwxgtk3.2-dev", "libwebkit2gtk-4.0-dev"})
    EXPECT_THAT(asked, testing::Contains(name));
  for (const char* name :
       {"ardour",         "qtractor",     "jackd2",       "lsp-plugins-vst",  "zynaddsubfx-vst", "dpf-plugins-vst",
        "clang",          "clang-format", "xvfb",         "avahi-daemon",     "dbus-daemon",     "lintian",
        "googletest",     "libgtest-dev", "libgmock-dev", "libbenchmark-dev", "libxtst-dev",     "libjack-jackd2-dev",
        "libasound2-dev", "qt6-base-dev"})
    EXPECT_THAT(asked, Not(testing::Contains(name)));
  EXPECT_THAT(CallsOf(clone, 0, {"apt-get", "cmake"}), IsEmpty());
}

// A folder is configured again only when it was configured otherwise: the demo takes any
// optimised build, whole or its own; everything else wants the whole build as it asks for it.
// A folder configured for the sources of another folder (a clone moved or copied elsewhere,
// a build folder restored from a cache) is configured afresh for these, also by the step
// scripts/test starts with: CMake refuses such a cache, and its build files name the other
// folder's sources.
enum class FirstConfiguredFor {
  TheseSources,
  SourcesMovedAway,  // a folder gone since
  SourcesCopied,     // a folder that is still there
};

struct ConfigureCase {
  std::vector<std::string> first;
  std::vector<std::string> second;
  bool configuresAgain;
  FirstConfiguredFor sources = FirstConfiguredFor::TheseSources;
  const char* configuredAs = nullptr;  // in the second configure, where given
};

void PrintTo(const ConfigureCase& c, std::ostream* out) {
  for (const std::string& argument : c.first) *out << argument << " ";
  *out << "then";
  for (const std::string& argument : c.second) *out << " " << argument;
  if (c.sources == FirstConfiguredFor::SourcesMovedAway) *out << ", the sources moved in between";
  if (c.sources == FirstConfiguredFor::SourcesCopied) *out << ", the sources copied in between";
}

// Makes the build folder of scripts/setup's `arguments` look configured for the sources
// and build folder in `elsewhere` (as CMake's cache names them); answers that folder's path.
std::string ConfiguredElsewhere(const ScriptClone& clone, const std::vector<std::string>& arguments,
                                const std::string& elsewhere) {
  const std::string folder = clone.Root() + "/build/" + (arguments[0] == "--demo" ? "release" : arguments[0]);
  std::string cache = testsupport::ReadFile(folder + "/CMakeCache.txt");
  EXPECT_THAT(cache, HasSubstr("CMAKE_HOME_DIRECTORY:INTERNAL=" + clone.Root() + "\n"));
  const std::string was = "INTERNAL=" + clone.Root();
  for (std::size_t at = cache.find(was); at != std::string::npos; at = cache.find(was, at + 1))
    cache.replace(at, was.size(), "INTERNAL=" + elsewhere);
  testsupport::WriteFile(folder + "/CMakeCache.txt", cache);
  return folder;
}

class ScriptSetupConfigure : public testing::TestWithParam<ConfigureCase> {};

TEST_P(ScriptSetupConfigure, OnlyWhenTheFolderWasConfiguredOtherwise) {
  const ConfigureCase& c = GetParam();
  ScriptClone clone;
  clone.Record("dpkg-query", "printf 'install ok installed'");
  RecordCmake(clone);
  auto first = clone.Start("scripts/setup", c.first);
  ASSERT_TRUE(first->Started());
  ASSERT_EQ(first->Wait(kShortScript), 0) << first->Out() << first->Err();
  std::string folder, elsewhere;
  if (c.sources != FirstConfiguredFor::TheseSources) {
    elsewhere = c.sources == FirstConfiguredFor::SourcesCopied ? clone.Temp() : clone.Root() + "-moved-away";
    folder = ConfiguredElsewhere(clone, c.first, elsewhere);
  }
  const std::size_t before = clone.Calls().size();
  auto second = clone.Start("scripts/setup", c.second);
  ASSERT_TRUE(second->Started());
  ASSERT_EQ(second->Wait(kShortScript), 0) << second->Out() << second->Err();
  std::vector<std::string> configures;
  for (const std::string& call : CallsOf(clone, before, {"cmake"}))
    if (call.rfind("cmake -S ", 0) == 0) configures.push_back(call);
  ASSERT_EQ(configures.size(), c.configuresAgain ? 1u : 0u) << testing::PrintToString(clone.Calls());
  if (c.configuresAgain) {
    EXPECT_THAT(configures[0],
                HasSubstr(c.second[0] == "--demo" ? "-DPELORIN_DEMO_ONLY=ON" : "-DPELORIN_DEMO_ONLY=OFF"));
    if (c.configuredAs) {
      EXPECT_THAT(configures[0], HasSubstr(c.configuredAs));
    }
  }
  if (!elsewhere.empty()) {
    EXPECT_THAT(second->Out(), HasSubstr("for the sources in " + elsewhere + "; configuring it afresh"));
    EXPECT_THAT(configures[0], HasSubstr("-S " + clone.Root() + " -B " + folder + " "));
    EXPECT_THAT(testsupport::ReadFile(folder + "/CMakeCache.txt"),
                HasSubstr("CMAKE_HOME_DIRECTORY:INTERNAL=" + clone.Root() + "\n"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptSetupConfigure,
    testing::Values(ConfigureCase{{"--demo", "quorvin_fx"}, {"--demo", "pelorin-vst-host"}, false},
                    ConfigureCase{{"release"}, {"--demo", "quorvin_fx"}, false},
                    ConfigureCase{{"release"}, {"release", "quorvin_fx"}, false},
                    ConfigureCase{{"asan"}, {"--build", "asan"}, false},
                    ConfigureCase{{"asan"}, {"--configure", "asan"}, false},
                    ConfigureCase{{"--demo", "quorvin_fx"}, {"release"}, true},
                    ConfigureCase{{"--demo", "quorvin_fx"}, {"--build", "release"}, true},
                    ConfigureCase{{"asan"}, {"--configure", "asan"}, true, FirstConfiguredFor::SourcesMovedAway},
                    ConfigureCase{{"asan"}, {"--build", "asan"}, true, FirstConfiguredFor::SourcesCopied},
                    ConfigureCase{
                        {"--demo", "quorvin_fx"}, {"--demo", "quorvin_fx"}, true, FirstConfiguredFor::SourcesMovedAway},
                    // The packages take any optimised build but the demo's; a build for the packages
                    // alone is made whole for the rest.
                    ConfigureCase{{"release"}, {"--package", "installed_files"}, false},
                    ConfigureCase{{"--package", "installed_files"}, {"--package", "installed_files"}, false},
                    ConfigureCase{{"--demo", "quorvin_fx"},
                                  {"--package", "installed_files"},
                                  true,
                                  FirstConfiguredFor::TheseSources,
                                  "-DPELORIN_PACKAGE_ONLY=ON"},
                    ConfigureCase{{"--package", "installed_files"},
                                  {"release"},
                                  true,
                                  FirstConfiguredFor::TheseSources,
                                  "-DPELORIN_PACKAGE_ONLY=OFF"},
                    ConfigureCase{{"--package", "installed_files"}, {"--demo", "quorvin_fx"}, false}),
    [](const testing::TestParamInfo<ConfigureCase>& info) { return std::to_string(info.index); });

// scripts/fuzz builds its targets through scripts/setup, in the fuzz variant, which
// configures and locks build/fuzz as it does every variant.
TEST(ScriptFuzzBuild, IsScriptSetupsBuildOfTheFuzzVariant) {
  ScriptClone clone;
  clone.StandIn("scripts/setup");
  auto run = clone.Start("scripts/fuzz", {"--ci-build"});
  ASSERT_TRUE(run->Started());
  EXPECT_EQ(run->Wait(kShortScript), 0) << run->Out() << run->Err();
  EXPECT_EQ(clone.Calls(), std::vector<std::string>{"scripts/setup --build fuzz fuzz_targets"});
}

// What scripts/test starts, standing in: the other scripts, ctest (which runs
// `ctestTail` after making the folder ctest would) and the test network's tools.
void StandInForTheTestRun(ScriptClone& clone, const std::string& ctestTail = "") {
  clone.StandIn("scripts/setup");
  clone.StandIn("scripts/fuzz");
  clone.Record("ctest", R"(while (($#)); do [ "$1" = --test-dir ] && mkdir -p "$2/Testing/Temporary"; shift; done
)" + ctestTail);
  clone.Record("ip", "echo 'Operation not permitted' >&2; exit 1");
  clone.Record("Xvfb", "echo 99 >&3; exec sleep 300");
  clone.Record("git");
}

// scripts/test as CI calls it (.ci/run) and with ctest's arguments after --, with the
// other scripts, ctest and the test network's tools standing in: every stage runs, and
// each ctest run gets the usual arguments and those given, its parallel level sized by the
// cores the run may use (also where that is fewer than the machine has).
struct TestRunCase {
  std::string entry;
  std::vector<std::string> arguments;
  std::string ctestTail;
  // Run on a CPU set of one core, as a container or taskset gives fewer than the machine has.
  bool oneCore = false;
};

// Keeps this process, and the children it starts meanwhile, to one of the cores it may run
// on; the set it had comes back at the end.
class CpuSetOfOne {
 public:
  CpuSetOfOne() {
    kept_ = sched_getaffinity(0, sizeof before_, &before_) == 0;
    if (!kept_) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int core = 0; core < CPU_SETSIZE; ++core)
      if (CPU_ISSET(core, &before_)) {
        CPU_SET(core, &one);
        break;
      }
    kept_ = sched_setaffinity(0, sizeof one, &one) == 0;
  }
  ~CpuSetOfOne() {
    if (kept_) sched_setaffinity(0, sizeof before_, &before_);
  }
  CpuSetOfOne(const CpuSetOfOne&) = delete;
  CpuSetOfOne& operator=(const CpuSetOfOne&) = delete;

  bool Kept() const { return kept_; }

 private:
  cpu_set_t before_{};
  bool kept_ = false;
};

class ScriptTestStages : public testing::TestWithParam<TestRunCase> {};

TEST_P(ScriptTestStages, EveryStageRunsWithCtestsArguments) {
  const TestRunCase& c = GetParam();
  ScriptClone clone;
  StandInForTheTestRun(clone);
  std::optional<CpuSetOfOne> oneCore;
  if (c.oneCore) {
    oneCore.emplace();
    ASSERT_TRUE(oneCore->Kept());
  }
  // nproc would also take these for the number of cores.
  auto run = clone.Start(
      c.entry, c.arguments,
      {{"PELORIN_FUZZ_SECONDS", ""}, {"PELORIN_FUZZ_JOBS", ""}, {"OMP_NUM_THREADS", ""}, {"OMP_THREAD_LIMIT", ""}});
  // One entry per core it may run on, and two on the optimised build, whose entries mostly wait.
  const long cores = testsupport::UsableCores();
  oneCore.reset();
  ASSERT_TRUE(run->Started());
  EXPECT_EQ(run->Wait(std::chrono::seconds(120)), 0) << run->Out() << run->Err();

  std::vector<std::string> scripts, ctests;
  for (const std::string& call : clone.Calls()) {
    if (call.rfind("ctest ", 0) == 0) ctests.push_back(call);
    if (call.rfind("scripts/", 0) == 0) scripts.push_back(call);
  }
  std::sort(scripts.begin(), scripts.end());
  EXPECT_THAT(scripts, testing::ElementsAre("scripts/fuzz --ci-build", "scripts/fuzz --ci-fuzz 20",
                                            "scripts/fuzz --ci-replay", "scripts/setup --build asan",
                                            "scripts/setup --build release", "scripts/setup --build tsan",
                                            "scripts/setup --configure asan", "scripts/setup --packages"));
  if (c.oneCore) {
    EXPECT_EQ(cores, 1);
  }
  ASSERT_EQ(ctests.size(), 3u) << testing::PrintToString(ctests);
  const std::string root = clone.Root();
  auto common = [](long jobs) {
    return " --output-on-failure --timeout 300 -j " + std::to_string(jobs) + " --resource-spec-file ";
  };
  const std::regex resources("[^ ]*/resources\\.json");
  const std::vector<std::string> expected{
      "ctest --test-dir " + root + "/build/asan" + common(cores) + "R" + c.ctestTail,
      "ctest --test-dir " + root + "/build/release" + common(2 * cores) + "R -L ^(threads|end-to-end|unsanitized)$" +
          c.ctestTail,
      "ctest --test-dir " + root + "/build/tsan" + common(cores) + "R -L ^threads$ --no-tests=error" + c.ctestTail};
  for (std::size_t i = 0; i < ctests.size(); ++i) EXPECT_EQ(std::regex_replace(ctests[i], resources, "R"), expected[i]);
  EXPECT_THAT(run->Out(), HasSubstr("ctest tsan")) << run->Out();
  // Only the build folders stay: its temporary files are gone.
  EXPECT_THAT(clone.Made(), testing::ElementsAre("build"));
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptTestStages,
                         testing::Values(TestRunCase{".ci/run", {}, ""},
                                         TestRunCase{"scripts/test", {"--", "-R", "Only This"}, " -R Only This"},
                                         TestRunCase{".ci/run", {}, "", true}),
                         [](const testing::TestParamInfo<TestRunCase>& info) { return std::to_string(info.index); });

// In a locale that writes a decimal comma, the shell writes its own clock and times with
// one too: the stage table still gives every stage's wall and CPU time, in seconds.
TEST(ScriptTestTimes, AreRightInALocaleWithADecimalComma) {
  // A locale of the test's own, made from the system's definitions (scripts/setup installs
  // them), so that the machine's own locales stay as they are.
  const std::string locales = testsupport::WinRoot() + "/locales";
  std::filesystem::create_directories(locales);
  const std::string make = "localedef -i de_DE -f UTF-8 '" + locales + "/de_DE.UTF-8' >'" + locales + "/made.log' 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0) << testsupport::ReadFile(locales + "/made.log");
  ScriptClone clone;
  // Each ctest run takes at least two seconds, so that its stage's time shows.
  StandInForTheTestRun(clone, "sleep 2");
  auto run = clone.Start(
      ".ci/run", {},
      {{"LOCPATH", locales}, {"LC_ALL", "de_DE.UTF-8"}, {"PELORIN_FUZZ_SECONDS", ""}, {"PELORIN_FUZZ_JOBS", ""}});
  ASSERT_TRUE(run->Started());
  ASSERT_EQ(run->Wait(std::chrono::seconds(120)), 0) << run->Out() << run->Err();
  // "NAME  STARTS s  WALL s  CPU s  OUTCOME"
  const std::regex row(R"(^(ctest [a-z]+) +[0-9]+\.[0-9] s +([0-9]+)\.[0-9] s +[0-9]+\.[0-9] s  (ok|INCOMPLETE))");
  std::istringstream lines(run->Out());
  std::string line;
  std::vector<std::string> ctestStages;
  while (std::getline(lines, line)) {
    std::smatch match;
    if (!std::regex_match(line, match, row)) continue;
    ctestStages.push_back(match[1]);
    EXPECT_GE(std::stoi(match[2]), 2) << line;
  }
  EXPECT_THAT(ctestStages, testing::UnorderedElementsAre("ctest asan", "ctest release", "ctest tsan")) << run->Out();
  // The shell's own errors ("scripts/test: line 97: ...") name none of its lines.
  EXPECT_FALSE(std::regex_search(run->Err(), std::regex("scripts/test: [^ ]+ [0-9]+: "))) << run->Err();
}

// A clone whose optimised build is this build: scripts/demo then runs the programs built
// here, and its call of scripts/setup stands in.
class DemoRuns : public testing::Test {
 protected:
  void SetUp() override {
    clone_.StandIn("scripts/setup");
    std::filesystem::create_directories(clone_.Root() + "/build/release");
    std::filesystem::create_directory_symlink(testsupport::BinDir(), clone_.Root() + "/build/release/bin");
  }

  // The output file a demo named in its last line.
  static std::string OutputNamed(const std::string& out) {
    std::smatch match;
    static const std::regex line(", output ([^ ]*output\\.wav) ");
    return std::regex_search(out, match, line) ? match[1].str() : "";
  }

  ScriptClone clone_;
};

TEST_F(DemoRuns, TwoAtOnceEachWorkInAFolderOfItsOwn) {
  // Blocks of 2048 frames: a latency of 340 ms holds on a machine busy with other tests.
  auto first = clone_.Start("scripts/demo", {"--block", "2048"});
  auto second = clone_.Start("scripts/demo", {"--block=2048"});
  ASSERT_TRUE(first->Started());
  ASSERT_TRUE(second->Started());
  EXPECT_EQ(first->Wait(kDemo), 0) << first->Out() << first->Err();
  EXPECT_EQ(second->Wait(kDemo), 0) << second->Out() << second->Err();
  for (ScriptRun* run : {first.get(), second.get()}) EXPECT_THAT(run->Out(), HasSubstr("(sample-exact)"));
  const std::string firstOutput = OutputNamed(first->Out());
  const std::string secondOutput = OutputNamed(second->Out());
  EXPECT_NE(firstOutput, secondOutput);
  for (const std::string& output : {firstOutput, secondOutput})
    EXPECT_TRUE(std::filesystem::is_regular_file(output)) << output;
  EXPECT_THAT(clone_.Calls(), testing::Each("scripts/setup --demo pelorin-sim-unit quorvin_fx QuorvinClientLib "
                                            "pelorin-vst-host"));
}

// A demo with nothing changed since the last one checks no package and configures nothing:
// Ninja's own check is all before it streams.
TEST(DemoAgain, ChecksNoPackageAndConfiguresNothing) {
  ScriptClone clone;
  clone.Record("dpkg-query", "printf 'install ok installed'");
  clone.Record("apt-get");
  RecordCmake(clone);
  std::filesystem::create_directories(clone.Root() + "/build/release");
  std::filesystem::create_directory_symlink(testsupport::BinDir(), clone.Root() + "/build/release/bin");
  auto first = clone.Start("scripts/demo", {"--block", "2048"});
  ASSERT_TRUE(first->Started());
  EXPECT_EQ(first->Wait(kDemo), 0) << first->Out() << first->Err();
  EXPECT_THAT(CallsOf(clone, 0, {"dpkg-query"}), Not(IsEmpty()));
  EXPECT_THAT(CallsOf(clone, 0, {"cmake"}), testing::Contains(HasSubstr("-DPELORIN_DEMO_ONLY=ON")));
  const std::size_t before = clone.Calls().size();
  auto second = clone.Start("scripts/demo", {"--block", "2048"});
  ASSERT_TRUE(second->Started());
  EXPECT_EQ(second->Wait(kDemo), 0) << second->Out() << second->Err();
  EXPECT_THAT(second->Out(), HasSubstr("(sample-exact)"));
  const std::vector<std::string> again = CallsOf(clone, before, {"dpkg-query", "apt-get", "cmake"});
  ASSERT_EQ(again.size(), 1u) << testing::PrintToString(again);
  EXPECT_THAT(again[0], testing::StartsWith("cmake --build " + clone.Root() + "/build/release "));
}

// On a busy machine the demo's own unit answers every request, some too late to be played:
// the demo says the machine was busy and which block to run with, not that a unit is not
// answering. A unit that takes longer than the latency to answer stands in for the machine.
TEST_F(DemoRuns, RepliesTooLateOnABusyMachineAreToldWithALargerBlock) {
  const std::string bin = clone_.Root() + "/build/release/bin";
  std::filesystem::remove(bin);
  std::filesystem::create_directory(bin);
  for (const auto& entry : std::filesystem::directory_iterator(testsupport::BinDir()))
    if (entry.path().filename() != "pelorin-sim-unit")
      std::filesystem::create_symlink(entry.path(), bin + "/" + entry.path().filename().string());
  // The latency at the demo's 256 frames is 43 ms: every reply comes after it.
  ASSERT_TRUE(testsupport::WriteFile(bin + "/pelorin-sim-unit", "#!/bin/sh\nexec '" + testsupport::BinDir() +
                                                                    "/pelorin-sim-unit' --answer-after 250 \"$@\"\n"));
  std::filesystem::permissions(bin + "/pelorin-sim-unit", std::filesystem::perms::owner_all);
  auto run = clone_.Start("scripts/demo", {});
  ASSERT_TRUE(run->Started());
  EXPECT_EQ(run->Wait(kDemo), 1) << run->Out() << run->Err();
  EXPECT_THAT(run->Err(), HasSubstr("demo: the unit answered every request, but too late for those blocks: the "
                                    "machine was busy"));
  EXPECT_THAT(run->Err(), HasSubstr("scripts/demo --block 1024"));
}

TEST_F(DemoRuns, AFileItCannotPlayIsNamedAsGiven) {
  testsupport::WriteFile(clone_.Root() + "/my take.wav", "not audio");
  auto run = clone_.Start("scripts/demo", {"my take.wav"});
  ASSERT_TRUE(run->Started());
  const std::optional<int> status = run->Wait(kDemo);
  ASSERT_TRUE(status.has_value()) << run->Out() << run->Err();
  EXPECT_NE(*status, 0);
  EXPECT_THAT(run->Err(), HasSubstr("my take.wav")) << run->Err();
  EXPECT_THAT(run->Err(), Not(HasSubstr("input.wav"))) << run->Err();
}

}  // namespace
