/*
 * Exercises the registry calls against a store of folders and files under testsupport::WinRoot(),
 * from name rules and buffer sizes to deletion, damaged files and several processes at once. The
 * tests act through the public functions and compare the results with registry_debug listings or
 * with the files on disk. The process tests spawn registry_hammer, release it by writing a go
 * file, and then collect its exit code. Several tests compare the full list of keys in a hive, so
 * they rely on starting with an empty store.
 */
#include "win/registry.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "scoped_variable.h"
#include "test_support.h"
#include "win/error.h"
#include "win/testing/registry.h"

// Passed to posix_spawn in Spawn, so that a child starts with the same environment as the test
// process.
extern char** environ;

using namespace win;
using ::testing::ElementsAre;

namespace {

namespace fs = std::filesystem;

// Opens the key, creating it if needed, and returns a handle the caller must close. A failure is
// recorded but does not stop the test; the handle is then null.
HKEY CreateKey(HKEY root, const char* path, DWORD* disposition = nullptr) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyEx(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, disposition),
            ERROR_SUCCESS)
      << path;
  return key;
}

// Stores exactly the given bytes. No NUL is added for text types, which lets tests tell stored
// bytes from delivered ones.
LONG SetBytes(HKEY key, const char* name, DWORD type, const std::string& bytes) {
  return RegSetValueEx(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                       static_cast<DWORD>(bytes.size()));
}

// Stores the number in the machine's own byte order, four bytes long.
LONG SetDword(HKEY key, const char* name, DWORD value) {
  return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// Reads a value through a size query and a read; the bytes as delivered.
LONG Query(HKEY key, const char* name, std::string& bytes, DWORD* type = nullptr) {
  DWORD size = 0;
  // With a null buffer the call only reports the size needed, and the type if asked.
  LONG err = RegQueryValueEx(key, name, nullptr, type, nullptr, &size);
  if (err != ERROR_SUCCESS) return err;
  bytes.assign(size, '\0');
  err = RegQueryValueEx(key, name, nullptr, type, reinterpret_cast<BYTE*>(bytes.data()), &size);
  // Another process may have rewritten the value between the two calls. If 200000 bytes were
  // announced and 3000 were read, the string shrinks to those 3000; if the value grew instead, the
  // read fails with ERROR_MORE_DATA.
  bytes.resize(size);
  return err;
}

// The folder that holds one hive, named after its predefined key.
std::string HiveDir(const char* hive) { return testsupport::WinRoot() + "/registry/" + hive; }

std::vector<std::string> EnumValueNames(HKEY key) {
  std::vector<std::string> names;
  // Walks the indexes from 0 until the call reports the end. Another error is recorded and also
  // ends the loop, which would otherwise run on.
  for (DWORD i = 0;; ++i) {
    char name[2048];
    // Must be set again for each call: it goes in as the buffer size and comes back as the name
    // length.
    DWORD size = sizeof name;
    LONG err = RegEnumValue(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (err == ERROR_NO_MORE_ITEMS) break;
    EXPECT_EQ(err, ERROR_SUCCESS);
    if (err != ERROR_SUCCESS) break;
    // The returned length leaves out the NUL, so it is the exact length of the name.
    names.emplace_back(name, size);
  }
  return names;
}

// The same walk as EnumValueNames, over the subkeys.
std::vector<std::string> EnumKeyNames(HKEY key) {
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    char name[2048];
    DWORD size = sizeof name;
    LONG err = RegEnumKeyEx(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (err == ERROR_NO_MORE_ITEMS) break;
    EXPECT_EQ(err, ERROR_SUCCESS);
    if (err != ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  return names;
}

// Every file and folder below the machine-state root, apart from the test's temporary folder.
std::vector<std::string> AllPathsUnderRoot() {
  std::vector<std::string> paths;
  std::string tmp = testsupport::WinRoot() + "/tmp";
  for (const auto& entry : fs::recursive_directory_iterator(testsupport::WinRoot())) {
    std::string path = entry.path().string();
    // A match at position 0 means the path begins with the temporary folder and is left out.
    if (path.rfind(tmp, 0) != 0) paths.push_back(path);
  }
  return paths;
}

// --- child processes -------------------------------------------------------------------

pid_t Spawn(const std::vector<std::string>& args, int* stdoutPipe = nullptr) {
  std::string program = testsupport::BinDir() + "/registry_hammer";
  std::vector<char*> argv;
  argv.push_back(program.data());
  // posix_spawn takes non-const pointers but does not change the strings; args outlives the call,
  // so no copies are needed.
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int fds[2] = {-1, -1};
  if (stdoutPipe) {
    // Both ends close on exec, so no other child inherits them by accident. The copy that dup2
    // puts on standard output does not carry that flag and stays open in the child.
    EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  }
  pid_t pid = -1;
  int err = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(err, 0) << program;
  if (stdoutPipe) {
    // The parent must give up its own write end, or ReadAll would never see the end of the output.
    close(fds[1]);
    *stdoutPipe = fds[0];
  }
  return err == 0 ? pid : -1;
}

// The exit code, or -1 when the child did not end normally within the deadline (it is killed).
int WaitExit(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(120)) {
  // A failed Spawn gives -1, which kill and waitpid would take as a whole group of processes
  // instead of one child.
  if (pid <= 0) return -1;
  auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Collects the killed child, so that it does not remain as a zombie.
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Checks without blocking whether the child has ended. A true result has also collected it, so the
// caller must not wait for the same pid again; the reader test keeps done[] for that.
bool Exited(pid_t pid, int& code) {
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) != pid) return false;
  code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

// Reads until every write end of the pipe is closed, which for a spawned child means until it has
// ended, then closes the descriptor. The caller must not use fd afterwards.
std::string ReadAll(int fd) {
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  close(fd);
  return out;
}

// Releases the waiting children. A failed ASSERT leaves only this helper, not the test; the
// children then give up after their own time limit.
void Go(const std::string& goFile) { ASSERT_TRUE(testsupport::WriteFile(goFile, "go")); }

// True when `bytes` is `length` copies of `c`.
bool Uniform(const std::string& bytes, char c, std::size_t length) {
  // The length is compared first, so a cut-off value fails even when its bytes are all the same
  // letter.
  return bytes.size() == length && bytes.find_first_not_of(c) == std::string::npos;
}

}  // namespace

// --- names, types, sizes ------------------------------------------------------------------

TEST(Registry, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
  DWORD disposition = 0;
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Oramel Research\\Quorvin", &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  ASSERT_EQ(SetDword(key, "Latency", 4), ERROR_SUCCESS);

  // Differs from the first path in case alone, so it must open the same key and create nothing.
  HKEY again = CreateKey(HKEY_CURRENT_USER, "SOFTWARE\\oramel research\\QUORVIN", &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  DWORD value = 0;
  DWORD type = 0;
  DWORD size = sizeof value;
  ASSERT_EQ(RegQueryValueEx(again, "LATENCY", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(value, 4u);
  EXPECT_EQ(size, 4u);

  // Rewriting under another spelling keeps the first one.
  ASSERT_EQ(SetDword(again, "latency", 3), ERROR_SUCCESS);
  EXPECT_THAT(EnumValueNames(key), ElementsAre("Latency"));
  // The intermediate keys keep the spelling of the first call as well: opening "software" later
  // does not rename "Software".
  HKEY software = CreateKey(HKEY_CURRENT_USER, "software");
  EXPECT_THAT(EnumKeyNames(software), ElementsAre("Oramel Research"));
  EXPECT_THAT(EnumKeyNames(HKEY_CURRENT_USER), ElementsAre("Software"));
  for (HKEY k : {key, again, software}) EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
}

TEST(Registry, ValuesKeepTheirTypeAndExactBytes) {
  // One value as written and as read back, listed under the name it is stored by.
  struct Case {
    const char* name;
    DWORD type;
    std::string stored;
    std::string delivered;  // what a read gives: texts gain a NUL when stored without one
  };
  // The length is given because the text holds NULs: 3 + 1 + 3 + 1 and the closing NUL make 9
  // bytes. Without it the string would end after "one".
  const std::string multi("one\0two\0\0", 9);
  const Case cases[] = {
      {"text", REG_SZ, "abc", std::string("abc\0", 4)},
      {"text with nul", REG_SZ, std::string("abc\0", 4), std::string("abc\0", 4)},
      {"empty text", REG_SZ, "", std::string("\0", 1)},
      {"expand", REG_EXPAND_SZ, "%TEMP%\\x", std::string("%TEMP%\\x\0", 9)},
      {"multi", REG_MULTI_SZ, multi, multi},
      {"dword", REG_DWORD, std::string("\x2a\0\0\0", 4), std::string("\x2a\0\0\0", 4)},
      {"binary", REG_BINARY, std::string("\0\xff\0\x01", 4), std::string("\0\xff\0\x01", 4)},
      {"empty binary", REG_BINARY, "", ""},
      {"odd type", 0x12345, "xyz", "xyz"},
  };
  HKEY key = CreateKey(HKEY_LOCAL_MACHINE, "software\\Types");
  for (const auto& c : cases) ASSERT_EQ(SetBytes(key, c.name, c.type, c.stored), ERROR_SUCCESS) << c.name;
  for (const auto& c : cases) {
    std::string bytes;
    DWORD type = 0;
    ASSERT_EQ(Query(key, c.name, bytes, &type), ERROR_SUCCESS) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(bytes, c.delivered) << c.name;
  }
  // The store holds exactly the bytes given.
  auto listed = registry_debug::ListValues(HKEY_LOCAL_MACHINE, "software\\Types");
  // The listing must hold these values and no others, so the searches by name below cannot hide an
  // extra entry.
  ASSERT_EQ(listed.size(), std::size(cases));
  for (const auto& c : cases) {
    auto it = std::find_if(listed.begin(), listed.end(), [&](const auto& v) { return v.name == c.name; });
    ASSERT_NE(it, listed.end()) << c.name;
    EXPECT_EQ(it->bytes, c.stored) << c.name;
    EXPECT_EQ(it->type, c.type) << c.name;
  }
  // A string "Latency" reads back as a string, not a number.
  ASSERT_EQ(SetBytes(key, "Latency", REG_SZ, "4"), ERROR_SUCCESS);
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof value;
  // The one stored byte is delivered with a NUL as two, which fits into the four bytes of the
  // number; only the type tells the caller that it is text.
  EXPECT_EQ(RegQueryValueEx(key, "Latency", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  RegCloseKey(key);
}

TEST(Registry, ReadBufferRules) {
  HKEY key = CreateKey(HKEY_LOCAL_MACHINE, "software\\Sizes");
  // Texts into a 255-byte buffer: 254 characters fit with the NUL, 255 and more do not.
  for (std::size_t length : {0, 1, 254, 255, 256, 300, 5000}) {
    SCOPED_TRACE(length);
    const std::string text(length, 'x');
    ASSERT_EQ(SetBytes(key, "text", REG_SZ, text), ERROR_SUCCESS);
    char buffer[255];
    // A known filling, so that a failed read that still wrote something would show.
    std::memset(buffer, '#', sizeof buffer);
    DWORD size = sizeof buffer;
    LONG err = RegQueryValueEx(key, "text", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    // The size always counts the NUL, whether or not the text fitted: a text of 300 characters
    // answers 301.
    EXPECT_EQ(size, length + 1);
    if (length <= 254) {
      EXPECT_EQ(err, ERROR_SUCCESS);
      EXPECT_EQ(std::string(buffer), text);
    } else {
      EXPECT_EQ(err, ERROR_MORE_DATA);
      EXPECT_EQ(buffer[0], '#') << "the buffer stays untouched";
      // The size it answered is enough for the whole text.
      std::string grown(size, '#');
      // size still holds the answer of the failed call, and serves here as the size of the grown
      // buffer.
      EXPECT_EQ(RegQueryValueEx(key, "text", nullptr, nullptr, reinterpret_cast<BYTE*>(grown.data()), &size),
                ERROR_SUCCESS);
      EXPECT_EQ(grown, text + '\0');
    }
  }
  ASSERT_EQ(SetDword(key, "number", 7), ERROR_SUCCESS);
  BYTE small[2] = {0, 0};
  DWORD size = sizeof small;
  // A number is not cut to the buffer either: two bytes offered, four reported as needed.
  EXPECT_EQ(RegQueryValueEx(key, "number", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);
  size = 0;
  DWORD type = 0;
  EXPECT_EQ(RegQueryValueEx(key, "number", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(type, REG_DWORD);
  // With no buffer, type or size, the call is a plain test for existence.
  EXPECT_EQ(RegQueryValueEx(key, "number", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  // A buffer without a size is refused, since the call could not know how much it may write.
  EXPECT_EQ(RegQueryValueEx(key, "number", nullptr, nullptr, small, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueEx(key, "missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // Null data is accepted only together with a length of 0, which stores an empty value.
  EXPECT_EQ(RegSetValueEx(key, "x", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueEx(key, "x", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST(Registry, DefaultValueHasTheEmptyName) {
  HKEY key = CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\pelremote.exe");
  // A null name and an empty one mean the same default value: it is stored here with null, read
  // with "" and deleted with null again.
  ASSERT_EQ(SetBytes(key, nullptr, REG_SZ, "/opt/pelorin/PelorinRemoteControl"), ERROR_SUCCESS);
  ASSERT_EQ(SetBytes(key, "Path", REG_SZ, "/opt/pelorin"), ERROR_SUCCESS);
  std::string bytes;
  ASSERT_EQ(Query(key, "", bytes), ERROR_SUCCESS);
  EXPECT_STREQ(bytes.c_str(), "/opt/pelorin/PelorinRemoteControl");
  // The default value is enumerated too, under its empty name and ahead of the others.
  EXPECT_THAT(EnumValueNames(key), ElementsAre("", "Path"));
  EXPECT_EQ(RegDeleteValue(key, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(Query(key, nullptr, bytes), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST(Registry, OddNamesStayNamesInsideTheirKey) {
  // Names that could go wrong once they become file names: path steps and separators, the store's
  // own markers such as ".key", "@" and ".tmp-", texts that look like escapes ("%41" beside "A"),
  // and names of 1000 characters that differ only in the last one.
  const std::vector<std::string> names = {".",
                                          "..",
                                          "../../escape",
                                          "a/b",
                                          "/abs",
                                          "a\\b",
                                          "\\",
                                          " blank ",
                                          "%41",
                                          "A",
                                          "@x",
                                          ".key",
                                          ".tmp-123456",
                                          "~",
                                          "with\nnewline",
                                          "Gr\xc3\xbc\xc3\x9f"
                                          "e",
                                          "__Temp_Plugin__.pathOnDisk",
                                          std::string(1000, 'L'),
                                          std::string(999, 'L') + "M",
                                          std::string(300, '%'),
                                          std::string(300, '/') + "."};
  HKEY key = CreateKey(HKEY_LOCAL_MACHINE, "software\\Odd");
  // Each value holds its own index, so two names that fell onto the same file would show up as a
  // wrong number in the second loop.
  for (std::size_t i = 0; i < names.size(); ++i) {
    ASSERT_EQ(SetDword(key, names[i].c_str(), static_cast<DWORD>(i)), ERROR_SUCCESS) << names[i];
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    DWORD value = 0;
    DWORD size = sizeof value;
    ASSERT_EQ(RegQueryValueEx(key, names[i].c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS)
        << names[i];
    EXPECT_EQ(value, i) << names[i];
  }
  auto listed = registry_debug::ListValues(HKEY_LOCAL_MACHINE, "software\\Odd");
  std::set<std::string> listedNames;
  for (const auto& v : listed) listedNames.insert(v.name);
  // Compared as sets because the listing has its own order; the names must come back unchanged,
  // however they are encoded on disk.
  EXPECT_EQ(listedNames, std::set<std::string>(names.begin(), names.end()));

  // The same names (those without '\') as key names.
  for (const auto& name : names) {
    // In a key path a backslash separates levels, so these names cannot name a single key.
    if (name.find('\\') != std::string::npos) continue;
    HKEY sub = nullptr;
    ASSERT_EQ(RegCreateKeyEx(key, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_SUCCESS)
        << name;
    ASSERT_EQ(SetDword(sub, "inside", 1), ERROR_SUCCESS);
    RegCloseKey(sub);
  }
  auto subKeys = EnumKeyNames(key);
  // Two of the 21 names contain a backslash, which leaves 19 subkeys.
  EXPECT_EQ(subKeys.size(), names.size() - 2);
  for (const auto& name : subKeys) EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;

  // Nothing was written outside the key's folder.
  const std::string keyDir = HiveDir("HKEY_LOCAL_MACHINE") + "/software/odd";
  for (const auto& path : AllPathsUnderRoot()) {
    // The ".key" files are skipped because each parent folder has one of its own, outside the
    // folder checked here.
    if (fs::is_regular_file(path) && path.find("/.key") == std::string::npos) {
      EXPECT_EQ(path.rfind(keyDir + "/", 0), 0u) << path;
    }
  }
  RegCloseKey(key);
}

TEST(Registry, StorageIsAFolderPerKeyAndAFilePerValue) {
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Oramel Research\\Quorvin");
  ASSERT_EQ(SetDword(key, "Latency", 4), ERROR_SUCCESS);
  // Folder names are in lower case with the blank written as %20; the original spelling is kept in
  // the folder's ".key" file.
  const std::string dir = HiveDir("HKEY_CURRENT_USER") + "/software/oramel%20research/quorvin";
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_EQ(testsupport::ReadFile(dir + "/.key"), "Quorvin");
  std::string file = testsupport::ReadFile(dir + "/@latency");
  // The layout of a value file, with little-endian numbers: the 4-byte mark, type 4, name length
  // 7, data length 4, then the name in its original spelling and the data. That makes 16 + 7 + 4 =
  // 27 bytes. Stores written earlier depend on this layout.
  EXPECT_EQ(file, std::string("WRV1\x04\0\0\0\x07\0\0\0\x04\0\0\0Latency\x04\0\0\0", 27));
  RegCloseKey(key);
}

TEST(Registry, EnumerationIsOrderedAndEndsCleanly) {
  HKEY key = CreateKey(HKEY_LOCAL_MACHINE, "software\\Order");
  // Written out of order and in mixed case, so that the sorted result cannot come from the order
  // of creation.
  for (const char* name : {"delta", "Bravo", "alpha", "Charlie", "a.b", "a b"}) {
    ASSERT_EQ(SetBytes(key, name, REG_SZ, name), ERROR_SUCCESS);
    HKEY sub = nullptr;
    ASSERT_EQ(RegCreateKeyEx(key, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_SUCCESS);
    RegCloseKey(sub);
  }
  // Order ignores case, and the blank sorts before the dot. The index-based checks below depend on
  // it: 3 is "Bravo" and 4 is "Charlie".
  const auto expected = ElementsAre("a b", "a.b", "alpha", "Bravo", "Charlie", "delta");
  EXPECT_THAT(EnumValueNames(key), expected);
  EXPECT_THAT(EnumKeyNames(key), expected);

  char name[6];
  DWORD size = 5;  // "Bravo" needs 6 with the NUL
  EXPECT_EQ(RegEnumValue(key, 3, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  // A name that does not fit leaves the size as it was, unlike value data, where the needed size
  // is reported.
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(RegEnumKeyEx(key, 3, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  size = 6;
  EXPECT_EQ(RegEnumKeyEx(key, 3, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "Bravo");
  // The size went in as 6, with room for the NUL, and comes back as 5, without it.
  EXPECT_EQ(size, 5u);

  // Data through enumeration follows the read rules.
  char longName[16];
  size = sizeof longName;
  BYTE data[3];
  DWORD dataSize = sizeof data;
  DWORD type = 0;
  // The name fits but the data does not: "Charlie" was stored as 7 bytes and needs 8 with its NUL.
  // The name and type are delivered all the same.
  EXPECT_EQ(RegEnumValue(key, 4, longName, &size, nullptr, &type, data, &dataSize), ERROR_MORE_DATA);
  EXPECT_STREQ(longName, "Charlie");
  EXPECT_EQ(dataSize, 8u);
  EXPECT_EQ(type, REG_SZ);
  size = sizeof name;
  // Six entries have the indexes 0 to 5, so 6 is the first one past the end.
  EXPECT_EQ(RegEnumValue(key, 6, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegEnumKeyEx(key, 6, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

  DWORD subKeys = 0, maxSubKey = 0, values = 0, maxValueName = 0, maxValue = 0;
  ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values, &maxValueName,
                            &maxValue, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 6u);
  // The longest names are counted without a NUL, the largest value with one: "Charlie" gives 7 as
  // a name and 8 as text data.
  EXPECT_EQ(maxSubKey, 7u);
  EXPECT_EQ(values, 6u);
  EXPECT_EQ(maxValueName, 7u);
  EXPECT_EQ(maxValue, 8u);
  RegCloseKey(key);
}

TEST(Registry, EnumerationSeesChangesMadeBetweenCalls) {
  HKEY key = CreateKey(HKEY_LOCAL_MACHINE, "software\\Changing");
  // A second handle to the same key, so that changes arrive through a handle other than the one
  // that enumerates.
  HKEY other = CreateKey(HKEY_LOCAL_MACHINE, "software\\Changing");
  for (const char* name : {"b", "d"}) ASSERT_EQ(SetDword(key, name, 1), ERROR_SUCCESS);
  // An old folder time makes the listing trustworthy at once, so a stale one would show.
  const std::string dir = HiveDir("HKEY_LOCAL_MACHINE") + "/software/changing";
  // The access time is left alone and the modification time is set ten seconds back.
  timespec old[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 10, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.c_str(), old, 0), 0);
  EXPECT_THAT(EnumValueNames(key), ElementsAre("b", "d"));
  ASSERT_EQ(SetDword(other, "a", 1), ERROR_SUCCESS);
  EXPECT_THAT(EnumValueNames(key), ElementsAre("a", "b", "d"));
  // Gives the folder the same time it had when only "b" and "d" were listed. A listing trusted by
  // its time alone would then lose "a".
  ASSERT_EQ(utimensat(AT_FDCWD, dir.c_str(), old, 0), 0);
  EXPECT_THAT(EnumValueNames(key), ElementsAre("a", "b", "d"));
  ASSERT_EQ(RegDeleteValue(other, "b"), ERROR_SUCCESS);
  EXPECT_THAT(EnumValueNames(key), ElementsAre("a", "d"));
  // Deleting while walking backwards, the usual way to empty a key.
  for (DWORD i = 2; i-- > 0;) {
    char name[8];
    DWORD size = sizeof name;
    // Index 1 is "d" and index 0 is "a". Going down keeps the remaining indexes valid, since a
    // deletion only moves the entries behind it.
    ASSERT_EQ(RegEnumValue(key, i, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValue(key, name), ERROR_SUCCESS);
  }
  EXPECT_TRUE(EnumValueNames(key).empty());
  RegCloseKey(key);
  RegCloseKey(other);
}

TEST(Registry, SubkeyPathSyntax) {
  HKEY key = nullptr;
  // One backslash at the end is allowed; a leading one or an empty part between two of them is
  // not.
  const std::pair<const char*, LONG> cases[] = {
      {"software\\Paths\\", ERROR_SUCCESS},
      {"\\software\\Paths", ERROR_BAD_PATHNAME},
      {"software\\\\Paths", ERROR_BAD_PATHNAME},
      {"software\\Paths\\\\", ERROR_BAD_PATHNAME},
      {"\\", ERROR_BAD_PATHNAME},
  };
  for (const auto& [path, expected] : cases) {
    // A non-null start value, so that the check below proves that a failed call really clears the
    // handle.
    key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), expected)
        << path;
    if (expected != ERROR_SUCCESS) {
      EXPECT_EQ(key, nullptr) << path;
    }
    RegCloseKey(key);
  }
  // The refused paths must leave nothing behind, not even a part of the key path.
  EXPECT_THAT(registry_debug::ListSubKeys(HKEY_LOCAL_MACHINE, "software"), ElementsAre("Paths"));
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "software\\Missing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  // The handle is cleared by a failed open as well.
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "software\\Paths\\deeper\\still", 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "software\\Paths", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
  // An empty path gives the key itself: the same predefined key, or a new handle.
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(key, HKEY_LOCAL_MACHINE);
  HKEY paths = CreateKey(HKEY_LOCAL_MACHINE, "software\\paths");
  HKEY same = nullptr;
  ASSERT_EQ(RegOpenKeyEx(paths, nullptr, 0, KEY_READ, &same), ERROR_SUCCESS);
  // Both handles refer to one key, yet each has to be closed on its own.
  EXPECT_NE(same, paths);
  ASSERT_EQ(SetDword(same, "v", 1), ERROR_SUCCESS);
  EXPECT_THAT(EnumValueNames(paths), ElementsAre("v"));
  RegCloseKey(same);
  RegCloseKey(paths);
}

TEST(Registry, DeletionFollowsTheSystemRules) {
  // Creates the whole chain of keys, which gives the deletions below a parent that still has
  // children.
  HKEY key = CreateKey(HKEY_LOCAL_MACHINE, "software\\Brantis\\Rendaro20\\PluginDatabase");
  ASSERT_EQ(SetDword(key, "Acme Synth.numOutputs", 2), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValue(key, "ACME SYNTH.NUMOUTPUTS"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValue(key, "Acme Synth.numOutputs"), ERROR_FILE_NOT_FOUND);
  std::string bytes;
  EXPECT_EQ(Query(key, "Acme Synth.numOutputs", bytes), ERROR_FILE_NOT_FOUND);

  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "software\\Brantis"), ERROR_ACCESS_DENIED) << "it has subkeys";
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "software\\Brantis\\Nothing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "software\\Nothing\\Nothing"), ERROR_FILE_NOT_FOUND);
  // An empty path names the hive itself, which cannot be deleted; a null path is refused as a bad
  // argument before that.
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, ""), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, nullptr), ERROR_INVALID_PARAMETER);
  ASSERT_EQ(SetDword(key, "kept until the key goes", 1), ERROR_SUCCESS);
  // Values do not stand in the way of a deletion, only subkeys do, so the chain has to be removed
  // from the inside out.
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\brantis\\rendaro20\\plugindatabase"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "software\\Brantis\\Rendaro20"), ERROR_SUCCESS);

  // The handle to the deleted key now fails cleanly, even once a new key has its name.
  EXPECT_EQ(Query(key, "kept until the key goes", bytes), ERROR_KEY_DELETED);
  // A write must fail too; otherwise it could bring the deleted folder back.
  EXPECT_EQ(SetDword(key, "x", 1), ERROR_KEY_DELETED);
  DWORD disposition = 0;
  // Takes the old name again while the old handle is still open. The old handle must not reach the
  // new key, so a path alone is not enough to identify a key.
  HKEY fresh = CreateKey(HKEY_LOCAL_MACHINE, "software\\Brantis\\Rendaro20\\PluginDatabase", &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  EXPECT_TRUE(registry_debug::ListValues(fresh, nullptr).empty());
  EXPECT_EQ(SetDword(key, "x", 1), ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteValue(key, "x"), ERROR_KEY_DELETED);
  char name[16];
  DWORD size = sizeof name;
  EXPECT_EQ(RegEnumValue(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  HKEY child = nullptr;
  EXPECT_EQ(RegCreateKeyEx(key, "child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr), ERROR_KEY_DELETED);
  // A handle to a deleted key is still a handle and must be closed.
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

  // A key can delete itself through its own handle.
  EXPECT_EQ(RegDeleteKey(fresh, ""), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "software\\Brantis\\Rendaro20\\PluginDatabase", 0, KEY_READ, &child),
            ERROR_FILE_NOT_FOUND);
  RegCloseKey(fresh);
}

TEST(Registry, BadHandlesFailWithoutHarm) {
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Handles");
  // Closed on purpose: the stale value is one of the bad handles below.
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  int local = 0;
  // A null handle, a closed one, an address the registry never gave out, and a number that looks
  // like a predefined key but is not accepted as one.
  const HKEY bad[] = {nullptr, key, reinterpret_cast<HKEY>(&local), reinterpret_cast<HKEY>(0x80000005u)};
  for (HKEY h : bad) {
    SCOPED_TRACE(reinterpret_cast<std::uintptr_t>(h));
    HKEY out = nullptr;
    DWORD size = 4;
    char name[8];
    BYTE data[4];
    EXPECT_EQ(RegCloseKey(h), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyEx(h, "x", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCreateKeyEx(h, "x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out, nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueEx(h, "x", nullptr, nullptr, data, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetDword(h, "x", 1), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteValue(h, "x"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteKey(h, "x"), ERROR_INVALID_HANDLE);
    // The size is set again because it now describes the name buffer and no longer the data
    // buffer.
    size = sizeof name;
    EXPECT_EQ(RegEnumValue(h, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegEnumKeyEx(h, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryInfoKey(h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr),
              ERROR_INVALID_HANDLE);
  }
  for (HKEY predefined : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT}) {
    // Closing a predefined key succeeds without any effect, so a second close succeeds too.
    EXPECT_EQ(RegCloseKey(predefined), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(predefined), ERROR_SUCCESS);
  }
}

TEST(Registry, ClassesRootIsMachineSoftwareClasses) {
  HKEY key = CreateKey(HKEY_CLASSES_ROOT, "CLSID\\{8856F961-340A-11D0-A96B-00C04FD705A2}");
  ASSERT_EQ(SetBytes(key, nullptr, REG_SZ, "Browser"), ERROR_SUCCESS);
  RegCloseKey(key);
  // Looks up through the machine hive, in another case, what was written through
  // HKEY_CLASSES_ROOT: both paths must lead to the same stored key.
  auto values = registry_debug::ListValues(HKEY_LOCAL_MACHINE,
                                           "Software\\Classes\\clsid\\{8856f961-340a-11d0-a96b-00c04fd705a2}");
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].bytes, "Browser");
  // The write also created the parents "Software" and "Classes", spelled this way although the
  // test never named them before.
  EXPECT_THAT(registry_debug::ListSubKeys(HKEY_LOCAL_MACHINE, nullptr), ElementsAre("Software"));
  EXPECT_THAT(registry_debug::ListSubKeys(HKEY_LOCAL_MACHINE, "software"), ElementsAre("Classes"));
  EXPECT_THAT(registry_debug::ListSubKeys(HKEY_CLASSES_ROOT, nullptr), ElementsAre("CLSID"));
}

TEST(Registry, DamagedAndLeftoverFilesAreHandled) {
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Leftovers");
  ASSERT_EQ(SetDword(key, "Good", 1), ERROR_SUCCESS);
  const std::string dir = HiveDir("HKEY_CURRENT_USER") + "/software/leftovers";
  // A damaged value file is reported, not misread, and a new write replaces it.
  ASSERT_TRUE(testsupport::WriteFile(dir + "/@bad", "WRV1\x01\0\0\0\xff"));
  std::string bytes;
  // The file breaks off before its header is complete, so the length fields cannot be read; the
  // call reports that instead of delivering data.
  EXPECT_EQ(Query(key, "bad", bytes), ERROR_BADDB);
  // A write replaces the file whole, so the damage does not block it. The new value also brings
  // its own spelling, "Bad".
  ASSERT_EQ(SetDword(key, "Bad", 2), ERROR_SUCCESS);
  EXPECT_EQ(Query(key, "bad", bytes), ERROR_SUCCESS);

  // Temporaries of killed writers are never values; old ones are removed.
  const std::string oldTemp = dir + "/.tmp-old123";
  const std::string newTemp = dir + "/.tmp-new123";
  ASSERT_TRUE(testsupport::WriteFile(oldTemp, "WRV1"));
  ASSERT_TRUE(testsupport::WriteFile(newTemp, "WRV1"));
  // Keys can be left half built as well: a temporary folder that already has its name file but was
  // never put in place.
  ASSERT_TRUE(fs::create_directory(dir + "/.tmp-olddir"));
  ASSERT_TRUE(testsupport::WriteFile(dir + "/.tmp-olddir/.key", "Half"));
  // An hour old, so these leftovers count as abandoned; newTemp keeps its present time.
  timespec old[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, oldTemp.c_str(), old, 0), 0);
  ASSERT_EQ(utimensat(AT_FDCWD, (dir + "/.tmp-olddir").c_str(), old, 0), 0);
  // The enumeration does two things here: it leaves the temporaries out of the list and removes
  // the old ones from the disk, as checked below.
  EXPECT_THAT(EnumValueNames(key), ElementsAre("Bad", "Good"));
  EXPECT_TRUE(EnumKeyNames(key).empty());
  EXPECT_FALSE(fs::exists(oldTemp));
  EXPECT_FALSE(fs::exists(dir + "/.tmp-olddir"));
  EXPECT_TRUE(fs::exists(newTemp)) << "a young temporary may belong to a live writer";
  RegCloseKey(key);
}

// --- several processes ----------------------------------------------------------------------

TEST(RegistryProcesses, ReadersSeeOnlyWholeValues) {
  const std::string go = testsupport::WinRoot() + "/go";
  // Created before the writers start, so the reader has a valid handle from the beginning and only
  // the value may be missing at first.
  HKEY key = CreateKey(HKEY_CURRENT_USER, "Software\\Hammer");
  // Each writer alternates between a long and a short content, 400 writes in all. Different
  // letters and lengths make a mixture of any two contents recognisable.
  pid_t writers[] = {
      Spawn({"write", go, "Software\\Hammer", "Value", "a", "200000", "b", "3000", "400"}),
      Spawn({"write", go, "SOFTWARE\\HAMMER", "VALUE", "c", "70000", "d", "1", "400"}),
  };
  Go(go);
  int reads = 0;
  int running = 2;
  int codes[2] = {-1, -1};
  bool done[2] = {false, false};
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (running > 0 && std::chrono::steady_clock::now() < deadline) {
    std::string bytes;
    LONG err = Query(key, "value", bytes);
    if (err == ERROR_SUCCESS) {
      ++reads;
      // Exactly one of the four contents must match in full; another length or a foreign letter
      // means that the reader saw parts of two writes.
      ASSERT_TRUE(Uniform(bytes, 'a', 200000) || Uniform(bytes, 'b', 3000) || Uniform(bytes, 'c', 70000) ||
                  Uniform(bytes, 'd', 1))
          << "torn value of " << bytes.size() << " bytes";
    } else {
      // A value rewritten between the size query and the read may have grown.
      ASSERT_TRUE(err == ERROR_FILE_NOT_FOUND || err == ERROR_MORE_DATA) << err;
    }
    for (int i = 0; i < 2; ++i) {
      // done[] is checked first because a child can be collected only once.
      if (!done[i] && Exited(writers[i], codes[i])) {
        done[i] = true;
        --running;
      }
    }
  }
  for (int i = 0; i < 2; ++i) {
    // Reached only when the time ran out. WaitExit then allows one more second, kills the writer
    // and gives -1, which fails the check below.
    if (!done[i]) codes[i] = WaitExit(writers[i], std::chrono::seconds(1));
    EXPECT_EQ(codes[i], 0) << "writer " << i;
  }
  // Guards against a pass in which no read ever succeeded.
  EXPECT_GT(reads, 0);
  // The two spellings "Value" and "VALUE" from two processes must end up as one value.
  EXPECT_EQ(registry_debug::ListValues(key, nullptr).size(), 1u);
  RegCloseKey(key);
}

TEST(RegistryProcesses, KilledWriterLeavesAWholeValue) {
  const std::string go = testsupport::WinRoot() + "/go";
  // A count of 0 makes the writer go on until it is killed, so the signal is sure to find it still
  // running.
  pid_t writer = Spawn({"write", go, "Software\\Killed", "Value", "a", "500000", "b", "300000", "0"});
  Go(go);
  // Let it write for a while, then kill it in the middle of whatever it is doing.
  HKEY key = nullptr;
  int seen = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (seen < 20 && std::chrono::steady_clock::now() < deadline) {
    std::string bytes;
    // The writer creates the key itself, so opening is tried again until the key is there.
    if (!key) RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Killed", 0, KEY_READ, &key);
    if (key && Query(key, "Value", bytes) == ERROR_SUCCESS) ++seen;
  }
  // Twenty successful reads show that the writer is under way before it is killed.
  ASSERT_EQ(seen, 20);
  ASSERT_EQ(kill(writer, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  // The writer must have died from the signal; an exit of its own would mean that it had failed
  // before.
  ASSERT_TRUE(WIFSIGNALED(status));

  std::string bytes;
  ASSERT_EQ(Query(key, "Value", bytes), ERROR_SUCCESS);
  EXPECT_TRUE(Uniform(bytes, 'a', 500000) || Uniform(bytes, 'b', 300000)) << bytes.size();
  auto values = registry_debug::ListValues(key, nullptr);
  // What the killed writer left unfinished must not appear as a second value.
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].name, "Value");
  RegCloseKey(key);
}

TEST(RegistryProcesses, TwoProcessesCreateTheSameKeys) {
  const std::string go = testsupport::WinRoot() + "/go";
  // Both processes walk the same 200 names in the same order, so they compete for each key.
  constexpr int kKeys = 200;
  int out[2] = {-1, -1};
  pid_t creators[] = {
      Spawn({"create", go, "Software\\Race", std::to_string(kKeys)}, &out[0]),
      Spawn({"create", go, "Software\\Race", std::to_string(kKeys)}, &out[1]),
  };
  Go(go);
  int createdTotal = 0;
  for (int i = 0; i < 2; ++i) {
    // Reading to the end of the pipe also waits for the child to finish, so the exit code is then
    // ready at once.
    std::string printed = ReadAll(out[i]);
    EXPECT_EQ(WaitExit(creators[i]), 0) << "creator " << i;
    createdTotal += std::atoi(printed.c_str());
  }
  // Each child counts only the keys reported to it as new. If both were told so for one key, the
  // sum would exceed 200; if neither was, it would fall short.
  EXPECT_EQ(createdTotal, kKeys) << "each key is created exactly once";
  auto names = registry_debug::ListSubKeys(HKEY_CURRENT_USER, "Software\\Race");
  ASSERT_EQ(names.size(), static_cast<std::size_t>(kKeys));
  for (const auto& name : names) EXPECT_THAT(name, ::testing::MatchesRegex("Key[0-9]+"));
  // No half-built key folders stay behind.
  for (const auto& entry : fs::directory_iterator(HiveDir("HKEY_CURRENT_USER") + "/software/race")) {
    // The prefix marks folders still being built; the process that lost the race for a name must
    // have removed its own.
    EXPECT_NE(entry.path().filename().string().rfind(".tmp-", 0), 0u) << entry.path();
  }
}

namespace {

using testsupport::ScopedVariable;

// The text HKEY_LOCAL_MACHINE\software\VST "VSTPluginsPath" reads as, or the error.
std::string ReadPluginsPath(HKEY root = HKEY_LOCAL_MACHINE) {
  // Makes sure that the key exists, but stores no value, so an answer comes either from an earlier
  // write or from the built-in default.
  HKEY key = CreateKey(root, "software\\VST");
  char text[512] = {};
  DWORD size = sizeof text;
  DWORD type = 0;
  LONG err = RegQueryValueEx(key, "vstpluginspath", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  if (err != ERROR_SUCCESS) return "error " + std::to_string(err);
  EXPECT_EQ(type, REG_SZ);
  // The reported size must include the NUL, for the default as for a stored text.
  EXPECT_EQ(size, std::strlen(text) + 1);
  return text;
}

}  // namespace

TEST(RegistryBuiltIn, PluginsPathFollowsTheLinuxConventionUntilOneIsStored) {
  const std::string root = testsupport::WinRoot();
  const std::string home = root + "/home";
  // Only these folders exist below the root; "/missing" is left out on purpose, for the cases that
  // name it.
  for (const char* folder : {"/home/.vst", "/home/.lxvst", "/a", "/b"}) fs::create_directories(root + folder);
  // The system's own folders join when they exist on this machine.
  std::string unset = home + "/.vst";
  // The order is part of the expected text: ".vst" in the home folder comes first, then the others
  // as listed here. The system folders differ from machine to machine, so the expectation is built
  // at run time.
  for (const std::string& folder : {std::string("/usr/lib/vst"), std::string("/usr/local/lib/vst"), home + "/.lxvst",
                                    std::string("/usr/lib/lxvst"), std::string("/usr/local/lib/lxvst")})
    if (fs::is_directory(folder)) unset += ":" + folder;
  // A setting of VST_PATH, or none, and the text that must be read under it. In the first case the
  // missing folder and the empty part between two colons both drop out.
  struct Case {
    const char* what;
    std::optional<std::string> vstPath;
    std::string expected;
  } cases[] = {
      {"$VST_PATH, its existing folders", root + "/a:" + root + "/missing::" + root + "/b", root + "/a:" + root + "/b"},
      {"$VST_PATH of a single folder", root + "/b", root + "/b"},
      {"$VST_PATH unset: the home and system folders", std::nullopt, unset},
      {"no folder exists: no value", root + "/missing", "error " + std::to_string(ERROR_FILE_NOT_FOUND)},
  };
  // Points the home folder into the test root, so that the plugin folders of the real user do not
  // affect the result.
  ScopedVariable homeVariable("HOME", home.c_str());
  for (const Case& c : cases) {
    ScopedVariable vstPath("VST_PATH", c.vstPath ? c.vstPath->c_str() : nullptr);
    EXPECT_EQ(ReadPluginsPath(), c.expected) << c.what;
  }

  // A buffer too small for the folders gets their size, as a stored text would.
  {
    ScopedVariable vstPath("VST_PATH", (root + "/a:" + root + "/b").c_str());
    const std::string folders = root + "/a:" + root + "/b";
    HKEY key = CreateKey(HKEY_LOCAL_MACHINE, "software\\VST");
    // One byte too short: there is room for the folders but not for the NUL.
    std::string buffer(folders.size(), '#');
    DWORD size = static_cast<DWORD>(buffer.size());
    EXPECT_EQ(RegQueryValueEx(key, "VSTPluginsPath", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, folders.size() + 1);
    EXPECT_EQ(buffer, std::string(folders.size(), '#')) << "the buffer stays untouched";
    // Grown to the size the failed call reported, which must be just enough.
    buffer.assign(size, '#');
    EXPECT_EQ(RegQueryValueEx(key, "VSTPluginsPath", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(buffer, folders + '\0');
    RegCloseKey(key);
  }

  // From here on the default would be the folder "/a", which makes it easy to tell from a stored
  // value.
  ScopedVariable vstPath("VST_PATH", (root + "/a").c_str());
  // Only that key of that hive answers.
  EXPECT_EQ(ReadPluginsPath(HKEY_CURRENT_USER), "error " + std::to_string(ERROR_FILE_NOT_FOUND));
  // A stored value is kept, whatever the convention says; deleting it brings the default back.
  HKEY key = CreateKey(HKEY_LOCAL_MACHINE, "Software\\vst");
  const char stored[] = "/stored/plugins";
  // Stored without the NUL; ReadPluginsPath still finds one counted in the size, since reading
  // adds it.
  ASSERT_EQ(RegSetValueEx(key, "VSTPluginsPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(stored), sizeof stored - 1),
            ERROR_SUCCESS);
  EXPECT_EQ(ReadPluginsPath(), stored);
  ASSERT_EQ(RegDeleteValue(key, "VSTPluginsPath"), ERROR_SUCCESS);
  // The default is worked out at the time of reading and was never stored, so it returns once the
  // stored value is gone.
  EXPECT_EQ(ReadPluginsPath(), root + "/a");
  RegCloseKey(key);
}
