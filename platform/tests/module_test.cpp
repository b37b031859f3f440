/*
 * Drives the Windows module calls against real shared objects: a probe library in the tests'
 * binary directory, the test program itself, and small broken files written under the test root.
 * Handles from loading, lookup and address search are compared with each other, then used to fetch
 * entry points and file names. Loads are counted, so a test that checks for unloading must balance
 * each successful load with a release. Failures are checked through both the return value and the
 * last error, with the module error text added to messages.
 */
#include "win/module.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "test_support.h"
#include "win/error.h"

using namespace win;

namespace {

const char* const kProbeName = "libmodule_probe_lib.so";

std::string ProbePath() { return testsupport::BinDir() + "/" + kProbeName; }

// The string is built from the returned length, so a call that fails with 0 gives an empty string
// and the uninitialised buffer is not read.
std::string ModulePath(HMODULE module) {
  char buffer[MAX_PATH];
  DWORD n = GetModuleFileName(module, buffer, sizeof buffer);
  return std::string(buffer, n);
}

// The cast checks nothing, so the caller must name the entry's real signature. A missing entry
// stays null through the cast and can be tested before it is called.
template <class Fn>
Fn Entry(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(GetProcAddress(module, name));
}

// The kernel's link gives the expected path without going through the module calls under test. The
// function's own address also serves below as an address inside the program.
std::string ProgramPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

}  // namespace

TEST(Module, OneLibraryGivesOneHandleWhateverFindsIt) {
  HMODULE byPath = LoadLibrary(ProbePath().c_str());
  ASSERT_NE(byPath, nullptr) << LastModuleErrorText();
  HMODULE byName = LoadLibrary(kProbeName);
  EXPECT_EQ(byName, byPath) << LastModuleErrorText();

  // The link has another file name in another directory, so equal handles show that a library is
  // known by the file it resolves to and not by the text it was asked for.
  std::string link = testsupport::WinRoot() + "/linked-probe.so";
  std::filesystem::create_symlink(ProbePath(), link);
  HMODULE byLink = LoadLibrary(link.c_str());
  EXPECT_EQ(byLink, byPath) << LastModuleErrorText();

  EXPECT_EQ(GetModuleHandle(kProbeName), byPath);
  EXPECT_EQ(GetModuleHandle(ProbePath().c_str()), byPath);
  EXPECT_EQ(ModulePath(byPath), ProbePath());

  // The library reports its handle from inside its own code, which must be the one the loader of
  // the library was given.
  auto ownModule = Entry<HMODULE (*)()>(byPath, "ProbeOwnModule");
  ASSERT_NE(ownModule, nullptr);
  EXPECT_EQ(ownModule(), byPath);

  // Three loads, three releases; the lookups above took no reference.
  EXPECT_TRUE(FreeLibrary(byLink));
  EXPECT_TRUE(FreeLibrary(byName));
  // Two of the three loads are released by now, so one reference still holds the library; the next
  // release drops the last one and the lookup then fails.
  EXPECT_EQ(GetModuleHandle(kProbeName), byPath);
  EXPECT_TRUE(FreeLibrary(byPath));
  EXPECT_EQ(GetModuleHandle(kProbeName), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

// Both calls read a name alike: paths as given, the built-in stand-ins, the program by its
// Windows file name, and Windows library names as their shared objects.
TEST(Module, LoadAndLookupReadNamesAlike) {
  HMODULE probe = LoadLibrary(ProbePath().c_str());
  ASSERT_NE(probe, nullptr) << LastModuleErrorText();
  const HMODULE program = GetModuleHandle(nullptr);
  // The layer's handle is taken from the address of one of its own functions, so the test needs no
  // file name for it.
  const HMODULE layer = ModuleFromAddress(reinterpret_cast<const void*>(&LoadLibrary));
  ASSERT_NE(layer, nullptr);
  const std::string programName = std::filesystem::path(ProgramPath()).filename().string();
  // Names are translated when they come without a directory. The probe's .dll name finds the
  // loaded library, but the same name behind a directory is a literal path to a file that isn't
  // there, and msimg32 without its suffix isn't a built-in name.
  struct Case {
    std::string name;
    HMODULE module;  // null: neither call finds it
  } const cases[] = {
      {"msimg32.dll", layer},
      {"MsImg32.DLL", layer},
      {programName, program},
      {programName + ".EXE", program},
      {"module_probe_lib.dll", probe},
      {"module_probe_lib.DLL", probe},
      {kProbeName, probe},
      {ProbePath(), probe},
      {testsupport::BinDir() + "/module_probe_lib.dll", nullptr},
      {"/msimg32.dll", nullptr},
      {"msimg32", nullptr},
      {"no-such-library.dll", nullptr},
  };
  for (const Case& c : cases) {
    // Clearing the error first keeps one left by an earlier case from passing the check below.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetModuleHandle(c.name.c_str()), c.module) << c.name;
    if (!c.module) {
      EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND) << c.name;
    }
    HMODULE loaded = LoadLibrary(c.name.c_str());
    EXPECT_EQ(loaded, c.module) << c.name << ": " << LastModuleErrorText();
    if (loaded) {
      EXPECT_TRUE(FreeLibrary(loaded)) << c.name;
    }
  }
  EXPECT_EQ(GetModuleHandle(kProbeName), probe);  // every load above was released again
  EXPECT_TRUE(FreeLibrary(probe));
}

// The image library is served by the layer, with its blits as entry points.
TEST(Module, BuiltInImageLibraryHasTheBlits) {
  HMODULE library = LoadLibrary("msimg32.dll");
  ASSERT_NE(library, nullptr) << LastModuleErrorText();
  EXPECT_NE(GetProcAddress(library, "AlphaBlend"), nullptr);
  EXPECT_NE(GetProcAddress(library, "TransparentBlt"), nullptr);
  EXPECT_TRUE(FreeLibrary(library));
  // The one load was released just above, yet the name still resolves, because it stands for the
  // layer, which stays in the process.
  EXPECT_NE(GetProcAddress(GetModuleHandle("msimg32.dll"), "AlphaBlend"), nullptr);
}

TEST(Module, EntryPointsByPlainAndDecoratedName) {
  HMODULE module = LoadLibrary(ProbePath().c_str());
  ASSERT_NE(module, nullptr) << LastModuleErrorText();

  // A decorated name is an underscore, the plain name, and @ with the size of the arguments in
  // bytes. No arguments give @0, and two 4-byte ints give @8.
  auto answer = Entry<int (*)()>(module, "ProbeAnswer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(Entry<int (*)()>(module, "_ProbeAnswer@0"), answer);
  auto add = Entry<int (*)(int, int)>(module, "_ProbeAdd@8");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);

  struct Missing {
    const char* name;
    const char* why;
  } const missing[] = {
      {"NoSuchEntry", "absent"},
      {"_NoSuchEntry@4", "absent, decorated"},
      {"_ProbeAnswer@x", "not a decoration"},
      {"ProbeAnswer@", "not a decoration"},
      {"strlen", "exported by a dependency, not by the module"},
      {"", "empty"},
  };
  // The dynamic linker's search by handle also covers the library's dependencies, where strlen
  // would be found. A result must therefore belong to the module itself, as it does on Windows,
  // and each kind of miss reports the same error.
  for (const Missing& entry : missing) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetProcAddress(module, entry.name), nullptr) << entry.name << ": " << entry.why;
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND) << entry.name;
  }
  // This is the dynamic linker's own wording, so the error text has to carry its message through.
  EXPECT_NE(LastModuleErrorText().find("undefined symbol"), std::string::npos);
  EXPECT_EQ(GetProcAddress(module, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_TRUE(FreeLibrary(module));
}

TEST(Module, LoadFailuresSayWhy) {
  std::string root = testsupport::WinRoot();
  testsupport::WriteFile(root + "/text.so", "this is not a library\n");
  testsupport::WriteFile(root + "/empty.so", "");
  // The start of a 32-bit ELF shared object: a well-formed file for another machine.
  std::string elf32(
      "\x7f"
      "ELF\x01\x01\x01",
      7);
  // A 32-bit ELF header is 52 bytes long, so the file has a whole header and isn't refused merely
  // for being cut short. The fields set below are 16 and 32 bits wide in little-endian order, so
  // writing the low byte over zeros is enough.
  elf32.resize(52, '\0');
  elf32[16] = 3;  // ET_DYN
  elf32[18] = 3;  // EM_386
  elf32[20] = 1;  // EV_CURRENT
  testsupport::WriteFile(root + "/elf32.so", elf32);

  // The error separates a file that can't be found from one that exists but can't be loaded,
  // whether it is text, empty or built for another machine.
  struct Case {
    std::string path;
    DWORD error;
  } const cases[] = {
      {root + "/missing.so", ERROR_MOD_NOT_FOUND}, {"libno-such-library-anywhere.so", ERROR_MOD_NOT_FOUND},
      {root + "/text.so", ERROR_BAD_FORMAT},       {root + "/empty.so", ERROR_BAD_FORMAT},
      {root + "/elf32.so", ERROR_BAD_FORMAT},
  };
  for (const Case& c : cases) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(LoadLibrary(c.path.c_str()), nullptr) << c.path;
    EXPECT_EQ(GetLastError(), c.error) << c.path << ": " << LastModuleErrorText();
    EXPECT_FALSE(LastModuleErrorText().empty()) << c.path;
  }
  EXPECT_EQ(LoadLibrary(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(LoadLibrary(""), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Module, RelativePathGivesFullFileName) {
  // The "./" name below resolves against the working directory, so that has to be the probe's
  // directory before the load.
  ASSERT_EQ(chdir(testsupport::BinDir().c_str()), 0);
  std::string relative = std::string("./") + kProbeName;
  HMODULE module = LoadLibrary(relative.c_str());
  ASSERT_NE(module, nullptr) << LastModuleErrorText();
  EXPECT_EQ(ModulePath(module), ProbePath());
  FreeLibrary(module);
}

TEST(Module, ProgramIsItsOwnModule) {
  HMODULE program = GetModuleHandle(nullptr);
  ASSERT_NE(program, nullptr);
  // ProgramPath is compiled into the test program, so its address must lead back to the program's
  // handle.
  EXPECT_EQ(ModuleFromAddress(reinterpret_cast<const void*>(&ProgramPath)), program);
  EXPECT_EQ(ModulePath(nullptr), ProgramPath());
  EXPECT_EQ(ModulePath(program), ProgramPath());
  EXPECT_TRUE(FreeLibrary(program));  // never unloaded, and harmless
  EXPECT_EQ(GetModuleHandle(nullptr), program);
}

TEST(Module, FileNameFollowsTheTruncationContract) {
  const std::string path = ProgramPath();
  const DWORD length = static_cast<DWORD>(path.size());
  // The size includes the terminator, so a path of length n fits from n + 1 upwards. A smaller
  // buffer gets size - 1 characters and a terminator, and the call returns the size itself: size 5
  // gives 4 characters and the result 5. At size n the result is n as well, so the error alone
  // tells a cut path from a whole one.
  struct Case {
    DWORD size;
    DWORD result;
    std::string text;
    DWORD error;
  } const cases[] = {
      {length + 10, length, path, ERROR_SUCCESS},
      {length + 1, length, path, ERROR_SUCCESS},
      {length, length, path.substr(0, length - 1), ERROR_INSUFFICIENT_BUFFER},
      {5, 5, path.substr(0, 4), ERROR_INSUFFICIENT_BUFFER},
      {1, 1, "", ERROR_INSUFFICIENT_BUFFER},
  };
  for (const Case& c : cases) {
    // Eight spare bytes follow the size the call is told about; the first of them must still hold
    // its mark afterwards.
    std::string buffer(c.size + 8, '#');
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetModuleFileName(nullptr, buffer.data(), c.size), c.result) << c.size;
    EXPECT_EQ(std::string(buffer.c_str()), c.text) << c.size;
    EXPECT_EQ(buffer[c.size], '#') << "wrote past the buffer of " << c.size;
    EXPECT_EQ(GetLastError(), c.error) << c.size;
  }
  // With size 0 there is no room even for a terminator, so the byte must stay as it was.
  char untouched = '#';
  EXPECT_EQ(GetModuleFileName(nullptr, &untouched, 0), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(untouched, '#');
}

TEST(Module, LibraryFindsItsOwnPath) {
  HMODULE module = LoadLibrary(ProbePath().c_str());
  ASSERT_NE(module, nullptr) << LastModuleErrorText();
  auto ownPath = Entry<DWORD (*)(char*, DWORD)>(module, "ProbeOwnPath");
  ASSERT_NE(ownPath, nullptr);
  char buffer[MAX_PATH];
  // The call runs inside the library, which has to find its own handle before it can ask for its
  // file name.
  DWORD n = ownPath(buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, n), ProbePath());
  FreeLibrary(module);
}

TEST(Module, BadHandlesAndAddressesAreRefused) {
  // A stack address lies in no loaded module, so it serves both as a handle that was not given out
  // and as an address without an owner.
  int onStack = 0;
  auto* bogus = reinterpret_cast<HMODULE>(&onStack);
  EXPECT_FALSE(FreeLibrary(bogus));
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_FALSE(FreeLibrary(nullptr));
  EXPECT_EQ(GetProcAddress(bogus, "ProbeAnswer"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  char buffer[16];
  EXPECT_EQ(GetModuleFileName(bogus, buffer, sizeof buffer), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(ModuleFromAddress(&onStack), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(ModuleFromAddress(nullptr), nullptr);
  EXPECT_EQ(GetModuleHandle(""), nullptr);

  // A handle released to unloading is refused afterwards.
  HMODULE module = LoadLibrary(ProbePath().c_str());
  ASSERT_NE(module, nullptr);
  ASSERT_TRUE(FreeLibrary(module));
  EXPECT_FALSE(FreeLibrary(module));
  EXPECT_EQ(GetProcAddress(module, "ProbeAnswer"), nullptr);
}
