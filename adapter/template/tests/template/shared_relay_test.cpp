// Two wrappers Tolvane wrote into one folder, loaded by one RTAS host: a block-size change
// that one instance's render sees reaches both instances' plug-ins at once, through the
// shared-services library Tolvane put beside the wrappers.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "TestPluginTrace.h"
#include "ZanShared/ZanSharedInterface.h"
#include "support/ScanToSound.h"

namespace {

// Every dispatcher call of the test plug-ins in this process, in order, for one scope.
class PlugInTraceFile {
 public:
  PlugInTraceFile() : path_(testsupport::WinRoot() + "/plug-in-trace.txt") {
    setenv(kTestTraceVariable, path_.c_str(), 1);
  }
  ~PlugInTraceFile() { unsetenv(kTestTraceVariable); }
  void Clear() { testsupport::WriteFile(path_, ""); }
  // "<opcode> <index> <value>" of the calls with one of `opcodes`.
  std::vector<std::string> Calls(const std::vector<int>& opcodes) const {
    std::vector<std::string> calls;
    std::istringstream lines(testsupport::ReadFile(path_));
    for (std::string line; std::getline(lines, line);) {
      const int opcode = std::stoi(line);
      for (int wanted : opcodes)
        if (opcode == wanted) calls.push_back(line);
    }
    return calls;
  }

 private:
  std::string path_;
};

TEST_F(ScanToSound, TwoWrappersOfOneFolderChangeTheirBlockSizeTogetherThroughTheSharedLibrary) {
  const std::string folder = WrapFolder("TestVendor", {{"editor.so", configtest::VariantPath("editor")},
                                                       {"strict.so", configtest::VariantPath("strict")}});
  const std::string library = folder + "/" + kZanSharedFileName;
  EXPECT_TRUE(testsupport::ReadFile(library) == testsupport::ReadFile(testsupport::BinDir() + "/" + kZanSharedFileName))
      << "Tolvane puts the built library beside its wrappers";

  PlugInTraceFile trace;
  rtashost::PluginCopy& editorCopy = copies_.emplace_back();
  const std::uint32_t editorType = Open(editorCopy, WrapperOf(folder, "TestEditor"), 2, 2);
  rtashost::PluginCopy& strictCopy = copies_.emplace_back();
  const std::uint32_t strictType = Open(strictCopy, WrapperOf(folder, "TestStrict"), 2, 2);
  ASSERT_NE(editorType, 0u);
  ASSERT_NE(strictType, 0u);
  HostedProcess editor(editorCopy, editorType);
  HostedProcess strict(strictCopy, strictType);
  ASSERT_TRUE(editor.Made());
  ASSERT_TRUE(strict.Made());
  ASSERT_TRUE(editor.RenderUntilAudible(256));
  ASSERT_TRUE(strict.RenderUntilAudible(256));

  // Only the editor variant's render sees the host's new size; one idle tick applies it to both.
  trace.Clear();
  ASSERT_TRUE(editor.RenderUntilAudible(64));
  // Every plug-in was suspended before any was given the size, and resumed after all were.
  EXPECT_EQ(trace.Calls({effMainsChanged, effSetBlockSize}),
            (std::vector<std::string>{"12 0 0", "12 0 0", "11 64 64", "11 64 64", "12 1 1", "12 1 1"}));
  // The strict plug-in already has the size: its first block at it sounds.
  strict.Render().SetBlockSize(64);
  strict.FillInputs(64);
  strict.Render().RenderBlock();
  EXPECT_TRUE(strict.Audible(64));

  // Both copies loaded the one library of their folder, which keeps the size for later
  // instances.
  void* shared = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(shared, nullptr) << "no copy loaded " << library;
  auto entry = reinterpret_cast<GetZanSharedDLLProc>(dlsym(shared, "GetZanSharedDLL"));
  ASSERT_NE(entry, nullptr);
  std::int32_t size = 0;
  entry()->GetBufferSize(&size);
  EXPECT_EQ(size, 64);
  dlclose(shared);
}

// A copy whose instance was made while the folder had no library (a person wrapping more
// plug-ins puts it back): once it is there, the instance registers at its next tick, and a
// change another copy's render sees reaches both.
TEST_F(ScanToSound, AnInstanceMadeBeforeTheSharedLibraryCouldLoadJoinsItOnceItIsThere) {
  const std::string folder = WrapFolder("TestVendor", {{"editor.so", configtest::VariantPath("editor")},
                                                       {"strict.so", configtest::VariantPath("strict")}});
  const std::string library = folder + "/" + kZanSharedFileName;
  const std::string heldBack = folder + "/held-back";
  ASSERT_EQ(std::rename(library.c_str(), heldBack.c_str()), 0);

  PlugInTraceFile trace;
  rtashost::PluginCopy& earlyCopy = copies_.emplace_back();
  const std::uint32_t earlyType = Open(earlyCopy, WrapperOf(folder, "TestStrict"), 2, 2);
  ASSERT_NE(earlyType, 0u);
  HostedProcess early(earlyCopy, earlyType);
  ASSERT_TRUE(early.Made());
  ASSERT_EQ(dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library was loaded without its file";

  ASSERT_EQ(std::rename(heldBack.c_str(), library.c_str()), 0);
  rtashost::PluginCopy& laterCopy = copies_.emplace_back();
  const std::uint32_t laterType = Open(laterCopy, WrapperOf(folder, "TestEditor"), 2, 2);
  ASSERT_NE(laterType, 0u);
  HostedProcess later(laterCopy, laterType);
  ASSERT_TRUE(later.Made());
  ASSERT_TRUE(early.RenderUntilAudible(256));
  ASSERT_TRUE(later.RenderUntilAudible(256));

  trace.Clear();
  ASSERT_TRUE(later.RenderUntilAudible(64));
  EXPECT_EQ(trace.Calls({effMainsChanged, effSetBlockSize}),
            (std::vector<std::string>{"12 0 0", "12 0 0", "11 64 64", "11 64 64", "12 1 1", "12 1 1"}));
  early.Render().SetBlockSize(64);
  early.FillInputs(64);
  early.Render().RenderBlock();
  EXPECT_TRUE(early.Audible(64));
}

// A file in the library's place that lacks its entry point is told of once, however many ticks
// look again, and the library that later replaces it is loaded and joined.
TEST_F(ScanToSound, ALibraryWithoutItsEntryPointIsToldOnceAndItsReplacementJoined) {
  const std::string folder = WrapFolder("TestVendor", {{"strict.so", configtest::VariantPath("strict")}});
  const std::string library = folder + "/" + kZanSharedFileName;
  const std::string heldBack = folder + "/held-back";
  ASSERT_EQ(std::rename(library.c_str(), heldBack.c_str()), 0);
  // A module of another kind under the library's name.
  std::filesystem::copy_file(configtest::VariantPath("gain"), library);

  rtashost::PluginCopy& copy = copies_.emplace_back();
  const std::uint32_t type = Open(copy, WrapperOf(folder, "TestStrict"), 2, 2);
  ASSERT_NE(type, 0u);
  HostedProcess instance(copy, type);
  ASSERT_TRUE(instance.Made());
  // Each new size waits for a tick of the idle timer.
  ::testing::internal::CaptureStderr();
  const bool heard = instance.RenderUntilAudible(256) && instance.RenderUntilAudible(64);
  const std::string told = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(heard);
  int tellings = 0;
  for (std::size_t at = told.find("required entry point"); at != std::string::npos;
       at = told.find("required entry point", at + 1))
    ++tellings;
  EXPECT_EQ(tellings, 1) << told;

  ASSERT_EQ(std::rename(heldBack.c_str(), library.c_str()), 0);
  ASSERT_TRUE(instance.RenderUntilAudible(128));
  void* shared = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(shared, nullptr) << "the replacement was not loaded";
  auto entry = reinterpret_cast<GetZanSharedDLLProc>(dlsym(shared, "GetZanSharedDLL"));
  ASSERT_NE(entry, nullptr) << "the module it replaced was found again";
  // The change went through the library: the instance is registered with it.
  std::int32_t size = 0;
  entry()->GetBufferSize(&size);
  EXPECT_EQ(size, 128);
  entry()->NotifyBufferChange(128, 32);
  instance.Render().SetBlockSize(32);
  instance.FillInputs(32);
  instance.Render().RenderBlock();
  EXPECT_TRUE(instance.Audible(32));
  dlclose(shared);
}

// A host reaches a wrapper through a link kept in a folder others can write, where another
// user put a library of the shared-services name beside the link: the copy loads the one
// beside its real file, and that only where no other user could have put or changed it;
// else none, saying why, and the wrapped plug-in still sounds.
class SharedLibraryBesideALink : public ScanToSound, public ::testing::WithParamInterface<bool> {};

TEST_P(SharedLibraryBesideALink, IsTakenFromTheCopysRealFolderWhenOnlyThePersonCanChangeIt) {
  namespace fs = std::filesystem;
  const bool realFolderOpen = GetParam();
  const std::string folder = WrapFolder("TestVendor", {{"strict.so", configtest::VariantPath("strict")}});
  const std::string library = folder + "/" + kZanSharedFileName;
  const std::string wrapper = WrapperOf(folder, "TestStrict");
  const std::string shared = testsupport::WinRoot() + "/shared-plug-ins";
  fs::create_directories(shared);
  chmod(shared.c_str(), 0777);
  const std::string link = shared + "/" + fs::path(wrapper).filename().string();
  fs::create_symlink(wrapper, link);
  const std::string planted = shared + "/" + kZanSharedFileName;
  fs::copy_file(testsupport::BinDir() + "/" + kZanSharedFileName, planted);
  if (realFolderOpen) chmod(folder.c_str(), 0777);

  ::testing::internal::CaptureStderr();
  rtashost::PluginCopy& copy = copies_.emplace_back();
  const std::uint32_t type = Open(copy, link, 2, 2);
  HostedProcess instance(copy, type);
  const bool heard = type != 0 && instance.Made() && instance.RenderUntilAudible(256);
  const std::string told = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(heard) << told;
  EXPECT_EQ(dlopen(planted.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library beside the link was loaded";
  void* loaded = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (realFolderOpen) {
    EXPECT_EQ(loaded, nullptr) << "a library another user could change was loaded";
    EXPECT_NE(told.find(library + " is not loaded: " + folder + " can be written by other users"), std::string::npos)
        << told;
  } else {
    EXPECT_NE(loaded, nullptr) << "the library beside the copy's real file was not loaded: " << told;
  }
  if (loaded) dlclose(loaded);
}

INSTANTIATE_TEST_SUITE_P(RealFolder, SharedLibraryBesideALink, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Open" : "Closed"; });

}  // namespace
