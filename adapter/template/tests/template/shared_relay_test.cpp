// Two wrappers Tolvane wrote into one folder, loaded by one RTAS host: a block-size change
// that one instance's render sees reaches both instances' plug-ins at once, through the
// shared-services library Tolvane put beside the wrappers.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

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

}  // namespace
