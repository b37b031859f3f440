// The wrapper maker over the stand-in template.
#include "CVstWrapperPluginMaker.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "ConfigTestSupport.h"
#include "PatchCopyFile.h"
#include "PlaceholderConfig.h"
#include "ProgramFolder.h"
#include "test_support.h"
#include "win/prompt.h"
#include "win/testing/prompts.h"

namespace fs = std::filesystem;

namespace {

// Drives the wrapper maker through its constructor alone: a test builds a plug-in record,
// constructs a maker and then examines what is on disk and which prompts were shown. The fixture
// supplies a staged program folder as the source and a plug-in folder as the destination, and
// clears the prompt history so that tests can expect exact counts. Patched fields are located by
// their offset in the unpatched template, since the placeholder text is gone from the result.
// Files held open across a second run show whether the old contents survive a replacement.
class WrapperMaker : public testing::Test {
 protected:
  void SetUp() override {
    programs_ = configtest::StageProgramFolder({});
    OverrideProgramFolder(programs_);
    plugins_ = configtest::MakePluginFolder();
    win::prompts::Reset();
  }
  void TearDown() override { OverrideProgramFolder(""); }

  // The baseline that wraps without a prompt; tests change one field of a copy to reach another
  // branch. The negative identifier makes the sign part of the round trip through text.
  static CVstPluginInfo Record() {
    CVstPluginInfo r;
    r.isValidPlugin = 1;
    r.originalName = "Gain";
    r.friendlyName = "Test Gain";
    r.vendorName = "TestVendor";
    r.pathOnDisk = "/plugins/gain.so";
    r.numOutputs = 2;
    r.canMono = 1;
    r.uniqueIdentifier = -1234;
    r.doWrapping = 1;
    return r;
  }
  // Holds only for records whose originalName is "Gain". The friendly name plays no part in the
  // path, which is why a renamed record lands on the same file.
  std::string Wrapper(const std::string& folder) const { return folder + "/VWGain.dpm"; }

  std::string programs_;
  std::string plugins_;
};

// The text of a field in a patched file, found where the template had it.
std::string FieldAt(const std::string& patched, const std::string& original, std::string_view field) {
  // The offset comes from the unpatched bytes, so it is valid only while patching overwrites in
  // place and shifts nothing.
  std::size_t at = original.find(field);
  if (at == std::string::npos) return "<missing>";
  std::string bytes = patched.substr(at, field.size());
  std::size_t end = bytes.find('\0');
  std::string text = bytes.substr(0, end);
  // A short value must clear the rest of its field. If "Gain" were written over a longer
  // placeholder without filling, the placeholder's tail would follow the first NUL and be reported
  // here.
  if (end != std::string::npos && bytes.find_first_not_of('\0', end) != std::string::npos) return "<not NUL-filled>";
  return text;
}

TEST_F(WrapperMaker, WritesBothFilesWithEveryFieldFilled) {
  CVstWrapperPluginMaker maker(Record());
  // Read while the maker is still alive, so the constructor itself must have finished writing the
  // files.
  std::string original = testsupport::ReadFile(programs_ + "/template.dpm");
  std::string wrapper = testsupport::ReadFile(Wrapper(plugins_));
  // Fatal because every offset used below assumes that the wrapper and the template have the same
  // layout.
  ASSERT_EQ(wrapper.size(), original.size());
  EXPECT_EQ(FieldAt(wrapper, original, placeholder::kName), "VSTW Test Gain");
  EXPECT_EQ(FieldAt(wrapper, original, placeholder::kPath), "/plugins/gain.so");
  EXPECT_EQ(FieldAt(wrapper, original, placeholder::kVendor), "TestVendor");
  EXPECT_EQ(FieldAt(wrapper, original, placeholder::kNumOutputs), "NUM_OUTPUTS:2");
  EXPECT_EQ(FieldAt(wrapper, original, placeholder::kPluginId), "PLUGIN_ID:-1234");
  EXPECT_EQ(FieldAt(wrapper, original, placeholder::kType), "PLUGIN_TYPE:Effect");
  EXPECT_EQ(FieldAt(wrapper, original, placeholder::kOutputConfig), "OUTPUT_CONFIG:Any");
  // Searches the whole file, so it also catches leftover padding outside the fields checked above.
  EXPECT_EQ(wrapper.find("PADDED"), std::string::npos);
  std::string companion = testsupport::ReadFile(Wrapper(plugins_) + ".rsr");
  EXPECT_EQ(FieldAt(companion, configtest::CompanionBytes(), placeholder::kCompanionName), "Test Gain");
  EXPECT_TRUE(win::prompts::History().empty());

  // The patched copy reads its own values at run time.
  void* module = dlopen(Wrapper(plugins_).c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  auto field = reinterpret_cast<const char* (*)(int)>(dlsym(module, "TestTemplateField"));
  ASSERT_NE(field, nullptr);
  EXPECT_STREQ(field(1), "VSTW Test Gain");
  EXPECT_EQ(placeholder::PluginId(field(5)), -1234);
  EXPECT_TRUE(placeholder::IsLayoutAllowed(field(6), 1, 2));
  // Strings returned by the template point into the loaded module, so this has to follow the last
  // use of them.
  dlclose(module);
}

TEST_F(WrapperMaker, RewrappingGivesTheSameBytesAndLeavesTheOldFileWhole) {
  { CVstWrapperPluginMaker maker(Record()); }
  std::string first = testsupport::ReadFile(Wrapper(plugins_));
  { CVstWrapperPluginMaker maker(Record()); }
  EXPECT_EQ(testsupport::ReadFile(Wrapper(plugins_)), first);

  // A host holding the old file (as a mapping does) keeps reading it unchanged.
  int held = open(Wrapper(plugins_).c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  CVstPluginInfo renamed = Record();
  // Only the displayed name differs, so the new wrapper takes the same path with different
  // contents.
  renamed.friendlyName = "Other Name";
  { CVstWrapperPluginMaker maker(renamed); }
  std::string old(first.size(), '\0');
  // Reading through the old descriptor gives the old bytes only if the new wrapper arrived as a
  // separate file. Truncating and rewriting the existing one would change what the holder sees.
  EXPECT_EQ(pread(held, old.data(), old.size(), 0), static_cast<ssize_t>(old.size()));
  close(held);
  EXPECT_EQ(old, first);
  // Proves that a replacement really took place; otherwise the check on the held file would pass
  // trivially.
  EXPECT_NE(testsupport::ReadFile(Wrapper(plugins_)), first);
  // Any temporary file left over from writing or replacing would show up as an extra entry.
  for (const auto& entry : fs::directory_iterator(plugins_))
    EXPECT_TRUE(entry.path().filename() == "VWGain.dpm" || entry.path().filename() == "VWGain.dpm.rsr" ||
                entry.path() == CVstWrapperPluginMaker::SharedLibraryPath(plugins_))
        << entry.path();
}

TEST_F(WrapperMaker, NoWrappingRemovesBothFiles) {
  { CVstWrapperPluginMaker maker(Record()); }
  CVstPluginInfo record = Record();
  record.doWrapping = 0;
  { CVstWrapperPluginMaker maker(record); }
  EXPECT_FALSE(fs::exists(Wrapper(plugins_)));
  EXPECT_FALSE(fs::exists(Wrapper(plugins_) + ".rsr"));
  // The folder's write test leaves no file among the host's plug-ins.
  EXPECT_TRUE(fs::is_empty(plugins_));
}

TEST_F(WrapperMaker, PutsTheSharedLibraryBesideTheWrappersWhenMissingOrDifferentAndRemovesItWithTheLast) {
  const std::string library = CVstWrapperPluginMaker::SharedLibraryPath(plugins_);
  const std::string built = testsupport::ReadFile(programs_ + "/libZanShared.so");
  // An empty source would let the comparisons below succeed on empty contents.
  ASSERT_FALSE(built.empty());
  CVstPluginInfo other = Record();
  // A second original name gives a second wrapper file, so the library now has two users.
  other.originalName = "Other";
  { CVstWrapperPluginMaker maker(Record()); }
  { CVstWrapperPluginMaker maker(other); }
  EXPECT_EQ(testsupport::ReadFile(library), built);

  // An equal library is left as it is; a different one is replaced, and a host holding the
  // old one (as a mapping does) keeps reading it.
  struct stat before {};
  ASSERT_EQ(stat(library.c_str(), &before), 0);
  { CVstWrapperPluginMaker maker(Record()); }
  struct stat after {};
  ASSERT_EQ(stat(library.c_str(), &after), 0);
  // Equal contents cannot tell a kept library from one swapped for an identical copy; the swapped
  // one would have a different inode.
  EXPECT_EQ(after.st_ino, before.st_ino);
  ASSERT_TRUE(testsupport::WriteFile(library, "an older library"));
  int held = open(library.c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  { CVstWrapperPluginMaker maker(Record()); }
  EXPECT_EQ(testsupport::ReadFile(library), built);
  char old[32] = {};
  // Reading one byte less than the zeroed buffer holds keeps a terminator for the string
  // comparison.
  EXPECT_GT(pread(held, old, sizeof old - 1, 0), 0);
  close(held);
  EXPECT_STREQ(old, "an older library");
  EXPECT_TRUE(win::prompts::History().empty());

  // Kept while a wrapper needs it, gone with the last wrapper.
  CVstPluginInfo unwrapped = Record();
  unwrapped.doWrapping = 0;
  { CVstWrapperPluginMaker maker(unwrapped); }
  EXPECT_EQ(testsupport::ReadFile(library), built);
  other.doWrapping = 0;
  { CVstWrapperPluginMaker maker(other); }
  EXPECT_FALSE(fs::exists(library));
  EXPECT_TRUE(fs::is_empty(plugins_));

  // A program folder without the library still wraps, and says what is missing.
  fs::remove(programs_ + "/libZanShared.so");
  { CVstWrapperPluginMaker maker(Record()); }
  EXPECT_TRUE(fs::exists(Wrapper(plugins_)));
  EXPECT_FALSE(fs::exists(library));
  auto shown = win::prompts::History();
  // The history was empty before the removals, so a single entry also shows that those were
  // silent.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Error opening source file: " + programs_ + "/libZanShared.so");
}

TEST_F(WrapperMaker, FallsBackToProgramFilesAndStopsWhenNeitherIsWritable) {
  // Tests run as root: a folder that cannot be written is one below a file, which cannot be
  // made (a missing one is made).
  ASSERT_TRUE(testsupport::WriteFile(testsupport::WinRoot() + "/file", "x"));
  // Creating a folder below a regular file fails even for root, unlike a permission bit. It must
  // be set before the maker is constructed.
  setenv("CommonProgramFiles", (testsupport::WinRoot() + "/file/common").c_str(), 1);
  std::string fallback = testsupport::WinRoot() + "/Program Files/Velmar/DAE/Plug-Ins";
  fs::create_directories(fallback);
  { CVstWrapperPluginMaker maker(Record()); }
  EXPECT_TRUE(fs::exists(Wrapper(fallback)));
  EXPECT_FALSE(fs::exists(Wrapper(plugins_)));

  setenv("ProgramFiles", (testsupport::WinRoot() + "/file/programs").c_str(), 1);
  CVstPluginInfo record = Record();
  // Asking for removal makes the stop visible: had the maker gone on to the fallback folder, the
  // wrapper there would be gone.
  record.doWrapping = 0;
  { CVstWrapperPluginMaker maker(record); }
  EXPECT_TRUE(fs::exists(Wrapper(fallback)));  // nothing removed
  auto shown = win::prompts::History();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Couldn't write to the Pro Tools plug-ins folder.");
  // The environment belongs to the process and TearDown does not restore it.
  unsetenv("CommonProgramFiles");
  unsetenv("ProgramFiles");
}

TEST_F(WrapperMaker, APathTooLongForItsFieldGetsNoWrapper) {
  CVstPluginInfo record = Record();
  // One slash and 179 letters make 180 characters, the shortest length refused; the 179 characters
  // tried further down still fit.
  record.pathOnDisk = "/" + std::string(179, 'p');
  { CVstWrapperPluginMaker maker(record); }
  EXPECT_FALSE(fs::exists(Wrapper(plugins_)));
  auto shown = win::prompts::History();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "The plug-in path is too long to be wrapped: " + record.pathOnDisk);

  win::prompts::Reset();
  record.pathOnDisk = "/" + std::string(178, 'p');
  { CVstWrapperPluginMaker maker(record); }
  EXPECT_TRUE(fs::exists(Wrapper(plugins_)));
  EXPECT_TRUE(win::prompts::History().empty());
}

TEST_F(WrapperMaker, PatchStepsReportFailuresAndAMissingTemplateIsNamedOnce) {
  std::string small = testsupport::WinRoot() + "/small.bin";
  testsupport::WriteFile(small, "PLUGIN_");
  // A source without the placeholder is not a failure: the copy succeeds and the seven bytes pass
  // through unchanged.
  EXPECT_TRUE(PatchCopyFile(small, small + ".out", placeholder::kVendor, "x"));
  EXPECT_EQ(testsupport::ReadFile(small + ".out"), "PLUGIN_");

  // Without the template (or its companion) every step would fail on its own: one
  // message names the file and its folder, and no half wrapper is written.
  for (const char* missing : {"/template.dpm", "/template.dpm.rsr"}) {
    SCOPED_TRACE(missing);
    win::prompts::Reset();
    // Moved aside rather than deleted, so the end of the pass can put it back and the next pass
    // lacks only its own file.
    fs::rename(programs_ + missing, programs_ + "/away");
    { CVstWrapperPluginMaker maker(Record()); }
    const auto shown = win::prompts::History();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, CVstWrapperPluginMaker::MissingTemplateMessage(programs_ + missing));
    // Adding one skips the leading slash, so the first pass looks for "template.dpm in " followed
    // by the program folder.
    EXPECT_NE(shown[0].text.find(std::string(missing + 1) + " in " + programs_), std::string::npos) << shown[0].text;
    // Both outputs are checked in both passes, since a missing companion must also prevent the
    // main file.
    EXPECT_FALSE(fs::exists(Wrapper(plugins_)));
    EXPECT_FALSE(fs::exists(Wrapper(plugins_) + ".rsr"));
    fs::rename(programs_ + "/away", programs_ + missing);
  }

  EXPECT_FALSE(PatchCopyFile(small, testsupport::WinRoot() + "/no/such/folder/x", placeholder::kVendor, "x"));
  // Takes the newest entry because the message from the loop's last pass is still in the history.
  EXPECT_EQ(win::prompts::History().back().text,
            "Error opening target file: " + testsupport::WinRoot() + "/no/such/folder/x");
}

}  // namespace
