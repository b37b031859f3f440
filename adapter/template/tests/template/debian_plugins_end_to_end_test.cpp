// Every VST 2.4 plug-in Debian's dpf-plugins-vst installs, as a person wraps and plays it:
// Tolvane wraps each vendor's plug-ins in one run, pelorin-rtas-host renders the wrapper in
// several block sizes exactly as pelorin-vst-host renders the plug-in itself, a control
// change sounds the same after its chunk is restored, and nothing prints an assertion. And
// plug-ins of zam-plugins and zynaddsubfx-vst that are particular about how their host makes
// and calls them, rendered the same way.
// Only the pinned plug-ins are read, linked into the test's own folder: whatever else a
// person keeps in the system folders stays out of the test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "WavFile.h"
#include "support/DirectPlugIn.h"
#include "support/RenderedAudio.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPackage = "dpf-plugins-vst";
constexpr const char* kFolder = "/usr/lib/vst";
constexpr int kEndToEndRate = 48000;
// A whole number of the largest block; the particular plug-ins below hear a last short one.
constexpr std::size_t kEndToEndFrames = 8192;

// What the package installs below kFolder, with the vendor each plug-in names: Tolvane
// runs once per vendor.
struct Pinned {
  const char* file;
  const char* vendor;
};
const Pinned kPinned[] = {
    {"3BandEQ-vst.so", "DISTRHO"},
    {"3BandSplitter-vst.so", "DISTRHO"},
    {"AmplitudeImposer-vst.so", "ndc Plugs"},
    {"CycleShifter-vst.so", "ndc Plugs"},
    {"Kars-vst.so", "falkTX"},
    {"MVerb-vst.so", "Martin Eastwood, falkTX"},
    {"MaBitcrush-vst.so", "DISTRHO"},
    {"MaFreeverb-vst.so", "DISTRHO"},
    {"MaGigaverb-vst.so", "DISTRHO"},
    {"MaPitchshift-vst.so", "DISTRHO"},
    {"Nekobi-vst.so", "Sean Bolton, falkTX"},
    {"PingPongPan-vst.so", "DISTRHO"},
    {"ProM.vst/ProM.so", "DISTRHO"},
    {"SoulForce-vst.so", "ndc Plugs"},
    {"glBars-vst.so", "DISTRHO"},
};

struct DebianPlugIn {
  const char* file;     // as pinned
  bool instrument;      // plays notes instead of taking audio
  bool heard;           // its output on a stereo input is not silence
  const char* control;  // "I=V" that changes its sound; none when no control does
};

// glBars and ProM draw with OpenGL in their editors only; their audio renders headless,
// and glBars's controls only change its picture. ProM has no parameters. Amplitude
// Imposer gives the first pair of inputs the level of the second pair, which a stereo
// type leaves silent.
const DebianPlugIn kPlugIns[] = {
    {"3BandEQ-vst.so", false, true, "2=0.2"},
    {"3BandSplitter-vst.so", false, true, "2=0.2"},
    {"AmplitudeImposer-vst.so", false, false, nullptr},
    {"CycleShifter-vst.so", false, true, "3=0.3"},
    {"Kars-vst.so", true, true, "2=1"},
    {"MVerb-vst.so", false, true, "8=0.3"},
    {"MaBitcrush-vst.so", false, true, "2=0.1"},
    {"MaFreeverb-vst.so", false, true, "2=0.9"},
    {"MaGigaverb-vst.so", false, true, "8=0.3"},
    {"MaPitchshift-vst.so", false, true, "2=0.5"},
    {"Nekobi-vst.so", true, true, "2=1"},
    {"PingPongPan-vst.so", false, true, "2=0.9"},
    {"ProM.vst/ProM.so", false, true, nullptr},
    {"SoulForce-vst.so", false, true, "2=0.9"},
    {"glBars-vst.so", false, true, nullptr},
};

void PrintTo(const DebianPlugIn& plugIn, std::ostream* out) { *out << plugIn.file; }

std::string PathOf(const char* file) { return std::string(kFolder) + "/" + file; }

// The file name of a plug-in in the test's scan folder.
std::string LinkName(const char* file) { return fs::path(file).filename().string(); }

bool PackageInstalled() { return fs::exists(PathOf(kPinned[0].file)); }

std::string File(const std::string& name) { return testsupport::WinRoot() + "/" + name; }

void ExpectNoAssertion(const std::string& program, const configtest::ProgramResult& run) {
  EXPECT_THAT(run.errorOutput, testing::Not(testing::HasSubstr("assertion"))) << program;
  EXPECT_THAT(run.errorOutput, testing::Not(testing::HasSubstr("Assertion"))) << program;
  EXPECT_THAT(run.errorOutput, testing::Not(testing::HasSubstr("Sanitizer"))) << program;
  EXPECT_THAT(run.errorOutput, testing::Not(testing::HasSubstr("runtime error"))) << program;
}

configtest::ProgramResult RunCleanly(const std::string& program, const std::vector<std::string>& args) {
  auto result = configtest::RunProgram(testsupport::BinDir() + "/" + program, args, 150);
  EXPECT_EQ(result.status, 0) << program << ": " << result.errorOutput;
  ExpectNoAssertion(program, result);
  return result;
}

using rendered::Audible;
using rendered::ReadWav;

// A wrapper's type has at most two outputs: the plug-in's outputs beyond them are not heard.
void ExpectSameHeardAudio(const vsthost::AudioData& actual, const vsthost::AudioData& expected) {
  rendered::ExpectSameAudio(actual, expected, 2);
}

// Two channels of ramps that differ per channel (an effect with more inputs hears silence
// on the others in both hosts).
// A file of one channel per input of the plug-in, as the command-line VST host asks.
std::string WriteInput(std::size_t channels, std::size_t frames = kEndToEndFrames, const std::string& name = "in.wav") {
  vsthost::AudioData input;
  input.sampleRate = kEndToEndRate;
  input.channels.assign(channels, std::vector<float>(frames));
  // A wrapper's type has at most two inputs: the plug-in's inputs beyond them are silent.
  for (std::size_t c = 0; c < std::min<std::size_t>(channels, 2); ++c)
    for (std::size_t i = 0; i < frames; ++i)
      input.channels[c][i] = static_cast<float>(i % 50) / 64.0f - static_cast<float>(c) / 4.0f;
  const std::string path = File(name);
  std::string error;
  EXPECT_TRUE(vsthost::WavFile::write(path, input, vsthost::WavFormat::Float32, error)) << error;
  return path;
}

// What both hosts are given to play: the input file, or for an instrument two notes over
// the same length.
std::vector<std::string> Source(const DebianPlugIn& plugIn) {
  if (plugIn.instrument)
    return {"--frames", std::to_string(kEndToEndFrames),
            "--rate",   std::to_string(kEndToEndRate),
            "--note",   "0.01:60:100:0.05",
            "--note",   "0.05:67:90:0.08"};
  DirectPlugIn direct(PathOf(plugIn.file));
  const VstInt32 inputs = direct.Effect() ? direct.Effect()->numInputs : 2;
  return {"--in", WriteInput(static_cast<std::size_t>(std::max(inputs, 1)))};
}

TEST(DebianPlugInsPinned, TheTableIsWhatThePackageInstalls) {
  ASSERT_TRUE(PackageInstalled()) << kPackage << " is not installed (scripts/setup installs it)";
  std::unique_ptr<FILE, int (*)(FILE*)> list(::popen((std::string("dpkg -L ") + kPackage).c_str(), "r"), ::pclose);
  ASSERT_NE(list, nullptr);
  std::set<std::string> installed;
  char line[4096];
  while (std::fgets(line, sizeof line, list.get())) {
    std::string path(line);
    if (!path.empty() && path.back() == '\n') path.pop_back();
    if (path.rfind(std::string(kFolder) + "/", 0) == 0 && fs::path(path).extension() == ".so")
      installed.insert(path.substr(std::string(kFolder).size() + 1));
  }
  std::set<std::string> pinned;
  for (const Pinned& plugIn : kPinned) pinned.insert(plugIn.file);
  EXPECT_EQ(installed, pinned);
}

class DebianPlugInsEndToEnd : public ::testing::TestWithParam<DebianPlugIn> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PackageInstalled()) << kPackage << " is not installed (scripts/setup installs it)";
    ASSERT_TRUE(fs::exists(PathOf(GetParam().file))) << PathOf(GetParam().file);
  }

  // Tolvane's run on a scan folder holding the plug-in under test; answers its wrapper.
  std::string Wrap() {
    const char* file = GetParam().file;
    const auto pinned = std::find_if(std::begin(kPinned), std::end(kPinned),
                                     [&](const Pinned& plugIn) { return std::string(plugIn.file) == file; });
    if (pinned == std::end(kPinned)) {
      ADD_FAILURE() << file << " is not pinned";
      return {};
    }
    configtest::ProgramResult run;
    const std::string folder = configtest::WrapFolder(pinned->vendor, {{LinkName(file), PathOf(file)}}, "debian", &run);
    ExpectNoAssertion("Tolvane", run);
    DirectPlugIn plugIn(PathOf(file));
    if (!plugIn.Effect()) return {};
    EXPECT_EQ(plugIn.Vendor(), pinned->vendor);
    return configtest::WrapperOf(folder, plugIn.EffectName());
  }
};

// A person points Tolvane at a folder with a vendor's plug-ins: one run wraps every one of
// them.
class DebianVendorRun : public ::testing::TestWithParam<const char*> {};

TEST_P(DebianVendorRun, WrapsEveryOneOfTheVendorsPlugIns) {
  ASSERT_TRUE(PackageInstalled()) << kPackage << " is not installed (scripts/setup installs it)";
  const std::string vendor = GetParam();
  std::vector<std::pair<std::string, std::string>> linked;
  for (const Pinned& plugIn : kPinned)
    if (plugIn.vendor == vendor) linked.emplace_back(LinkName(plugIn.file), PathOf(plugIn.file));
  configtest::ProgramResult run;
  // A vendor's whole set, wrapped in one run, takes two minutes on a slow sanitizer build:
  // the suite's ctest limit is the long one (adapter/template/CMakeLists.txt).
  const std::string folder = configtest::WrapFolder(vendor, linked, "vendor", &run, 300);
  ExpectNoAssertion("Tolvane", run);
  for (const Pinned& pinned : kPinned) {
    if (pinned.vendor != vendor) continue;
    DirectPlugIn plugIn(PathOf(pinned.file));
    ASSERT_NE(plugIn.Effect(), nullptr) << pinned.file;
    EXPECT_TRUE(fs::exists(folder + "/VW" + plugIn.EffectName() + ".dpm")) << pinned.file;
  }
}

std::string VendorName(const ::testing::TestParamInfo<const char*>& info) {
  std::string out;
  for (const char* c = info.param; *c; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c))) out += *c;
  return out;
}

INSTANTIATE_TEST_SUITE_P(Package, DebianVendorRun,
                         ::testing::Values("DISTRHO", "ndc Plugs", "falkTX", "Martin Eastwood, falkTX",
                                           "Sean Bolton, falkTX"),
                         VendorName);

TEST_P(DebianPlugInsEndToEnd, TheWrapperSoundsAsThePlugInAndKeepsItsControl) {
  const DebianPlugIn& plugIn = GetParam();
  const std::string wrapper = Wrap();
  ASSERT_FALSE(wrapper.empty());
  ASSERT_FALSE(HasFailure());
  const std::vector<std::string> source = Source(plugIn);
  // Both hosts take a file of one channel per input, and a wrapper's type has at most two:
  // its file holds the same two channels (the plug-in's further inputs are silent in both).
  std::vector<std::string> typeSource = source;
  if (source.front() == "--in" && ReadWav(source[1]).channels.size() > 2)
    typeSource[1] = WriteInput(2, kEndToEndFrames, "in-type.wav");
  const std::string plugInLink = testsupport::WinRoot() + "/scan-debian/" + LinkName(plugIn.file);

  for (int block : {64, 256, 4096}) {
    SCOPED_TRACE("block " + std::to_string(block));
    std::vector<std::string> args = {"--block", std::to_string(block), "--out", File("vst.wav")};
    args.insert(args.end(), source.begin(), source.end());
    std::vector<std::string> vstArgs = {plugInLink};
    vstArgs.insert(vstArgs.end(), args.begin(), args.end());
    RunCleanly("pelorin-vst-host", vstArgs);
    args[3] = File("rtas.wav");
    args.back() = typeSource.back();
    std::vector<std::string> rtasArgs = {wrapper};
    rtasArgs.insert(rtasArgs.end(), args.begin(), args.end());
    RunCleanly("pelorin-rtas-host", rtasArgs);
    const vsthost::AudioData expected = ReadWav(File("vst.wav"));
    EXPECT_EQ(Audible(expected), plugIn.heard);
    ExpectSameHeardAudio(ReadWav(File("rtas.wav")), expected);
  }

  if (!plugIn.control) return;  // nothing to change
  SCOPED_TRACE(std::string("control ") + plugIn.control);
  std::vector<std::string> changed = {wrapper, "--block",           "256",         "--control",          plugIn.control,
                                      "--out", File("changed.wav"), "--get-chunk", File("changed.chunk")};
  changed.insert(changed.end(), typeSource.begin(), typeSource.end());
  RunCleanly("pelorin-rtas-host", changed);
  std::vector<std::string> restored = {wrapper, "--block",           "256", "--set-chunk", File("changed.chunk"),
                                       "--out", File("restored.wav")};
  restored.insert(restored.end(), typeSource.begin(), typeSource.end());
  RunCleanly("pelorin-rtas-host", restored);
  const vsthost::AudioData sound = ReadWav(File("changed.wav"));
  ExpectSameHeardAudio(ReadWav(File("restored.wav")), sound);
  // The change reached the plug-in: the 256-frame render above sounds otherwise.
  std::vector<std::string> plain = {wrapper, "--block", "256", "--out", File("plain.wav")};
  plain.insert(plain.end(), typeSource.begin(), typeSource.end());
  RunCleanly("pelorin-rtas-host", plain);
  EXPECT_NE(ReadWav(File("plain.wav")).channels, sound.channels);
}

std::string RowName(const ::testing::TestParamInfo<DebianPlugIn>& info) {
  std::string name = LinkName(info.param.file);
  name = name.substr(0, name.find('.'));
  std::string out;
  for (char c : name)
    if (std::isalnum(static_cast<unsigned char>(c))) out += c;
  return out;
}

INSTANTIATE_TEST_SUITE_P(Package, DebianPlugInsEndToEnd, ::testing::ValuesIn(kPlugIns), RowName);

// Plug-ins that sound as they should only when made with the block size they are called
// with (ZamHeadX2, a convolution, and ZynChorus fix their buffers by the size their host
// answers while they are made), or when a file's last block is given with its own length
// (ZamVerb; LSP's crossover rounds its last samples otherwise). Each is pinned by its
// package and name and wrapped alone.
struct ParticularPlugIn {
  const char* package;
  const char* file;  // below kFolder
  const char* vendor;
};

const ParticularPlugIn kParticular[] = {
    {"zam-plugins", "ZamHeadX2-vst.so", "Damien Zammit"},
    {"zam-plugins", "ZamVerb-vst.so", "Damien Zammit"},
    {"zynaddsubfx-vst", "ZynChorus.so", "ZynAddSubFX Team"},
    {"lsp-plugins-vst", "lsp-plugins/crossover-stereo.so", "LSP VST"},
};

void PrintTo(const ParticularPlugIn& plugIn, std::ostream* out) { *out << plugIn.file; }

// Frames that end in a short block at every size tried.
constexpr std::size_t kParticularFrames = 12000;

// These plug-ins lose memory of their own when they are unloaded, in either host; the
// sanitizer build's leak check, which would put it down to the host, is off for their runs.
class LeakCheckOff {
 public:
  LeakCheckOff() {
    if (const char* value = std::getenv(kVariable)) saved_ = value;
    ::setenv(kVariable, "detect_leaks=0", 1);
  }
  ~LeakCheckOff() {
    if (saved_)
      ::setenv(kVariable, saved_->c_str(), 1);
    else
      ::unsetenv(kVariable);
  }
  LeakCheckOff(const LeakCheckOff&) = delete;
  LeakCheckOff& operator=(const LeakCheckOff&) = delete;

 private:
  static constexpr const char* kVariable = "LSAN_OPTIONS";
  std::optional<std::string> saved_;
};

class DebianBlockSizeEndToEnd : public ::testing::TestWithParam<ParticularPlugIn> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(PathOf(GetParam().file)))
        << GetParam().package << " is not installed (scripts/setup installs it)";
  }
};

TEST_P(DebianBlockSizeEndToEnd, TheWrapperSoundsAsThePlugInAtEveryBlockSize) {
  const ParticularPlugIn& plugIn = GetParam();
  // The pinned file is the package's own.
  const auto owner = configtest::RunProgram("/usr/bin/dpkg", {"-S", PathOf(plugIn.file)}, 60);
  EXPECT_THAT(owner.output, testing::StartsWith(std::string(plugIn.package) + ":")) << owner.errorOutput;

  // Never loaded into the test's own process, whose leak check would see what they lose.
  LeakCheckOff leaks;
  configtest::ProgramResult run;
  const std::string folder =
      configtest::WrapFolder(plugIn.vendor, {{LinkName(plugIn.file), PathOf(plugIn.file)}}, "particular", &run);
  ExpectNoAssertion("Tolvane", run);
  const std::string plugInLink = testsupport::WinRoot() + "/scan-particular/" + LinkName(plugIn.file);
  // The line `effect "NAME", vendor "VENDOR", product "..."` of the listing.
  const std::string listing = RunCleanly("pelorin-vst-host", {plugInLink, "--list"}).output;
  const std::string vendorText = "\", vendor \"" + std::string(plugIn.vendor) + "\"";
  const std::size_t nameAt = listing.find("effect \"");
  const std::size_t nameEnd = listing.find(vendorText);
  ASSERT_TRUE(nameAt != std::string::npos && nameEnd != std::string::npos && nameEnd > nameAt) << listing;
  const std::string wrapper = configtest::WrapperOf(folder, listing.substr(nameAt + 8, nameEnd - nameAt - 8));
  ASSERT_FALSE(HasFailure());
  const std::string in = WriteInput(2, kParticularFrames);
  for (int block : {64, 512, 1024}) {
    SCOPED_TRACE("block " + std::to_string(block));
    RunCleanly("pelorin-vst-host",
               {plugInLink, "--block", std::to_string(block), "--in", in, "--out", File("vst.wav")});
    RunCleanly("pelorin-rtas-host", {wrapper, "--block", std::to_string(block), "--in", in, "--out", File("rtas.wav")});
    const vsthost::AudioData expected = ReadWav(File("vst.wav"));
    EXPECT_TRUE(Audible(expected));
    ExpectSameHeardAudio(ReadWav(File("rtas.wav")), expected);
  }
}

std::string ParticularName(const ::testing::TestParamInfo<ParticularPlugIn>& info) {
  std::string out;
  for (const char* c = info.param.file; *c && *c != '.'; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c))) out += *c;
  return out;
}

INSTANTIATE_TEST_SUITE_P(Package, DebianBlockSizeEndToEnd, ::testing::ValuesIn(kParticular), ParticularName);

}  // namespace
