// Windows module names on Linux: library names and the program's own file name.
#include <strings.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "win/module.h"

namespace win {

namespace {

// The name less a trailing ".exe" in any case; a bare ".exe" stays as it is.
std::string_view WithoutExeSuffix(std::string_view name) {
  constexpr std::string_view kSuffix = ".exe";
  if (name.size() <= kSuffix.size()) return name;
  std::string_view tail = name.substr(name.size() - kSuffix.size());
  // The view has no terminator of its own at the suffix length, so the comparison is bounded to 4
  // characters.
  if (strncasecmp(tail.data(), kSuffix.data(), kSuffix.size()) != 0) return name;
  return name.substr(0, name.size() - kSuffix.size());
}

std::string ProgramFileName() {
  std::vector<char> path(256);
  for (;;) {
    DWORD n = GetModuleFileName(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // A result equal to the buffer size means the path was cut, so the buffer is doubled and the
    // call repeated.
    if (n < path.size()) break;
    path.resize(path.size() * 2);
  }
  std::string full = path.data();
  std::size_t slash = full.rfind('/');
  return slash == std::string::npos ? full : full.substr(slash + 1);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  // Comparing the sizes first keeps the bounded comparison inside both views.
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

std::string SharedObjectName(const char* dllName) {
  if (!dllName) return {};
  std::string name = dllName;
  std::size_t slash = name.rfind('/');
  // Only the part after the last slash is renamed; the folder is kept.
  std::size_t baseStart = slash == std::string::npos ? 0 : slash + 1;
  static constexpr char kSuffix[] = ".dll";
  constexpr std::size_t kSuffixLength = sizeof kSuffix - 1;
  if (name.size() - baseStart <= kSuffixLength) return name;
  std::size_t dot = name.size() - kSuffixLength;
  for (std::size_t i = 0; i < kSuffixLength; ++i) {
    if (std::tolower(static_cast<unsigned char>(name[dot + i])) != kSuffix[i]) return name;
  }
  // For "dir/Foo.DLL" baseStart is 4 and dot is 7, which gives "dir/libFoo.so".
  return name.substr(0, baseStart) + "lib" + name.substr(baseStart, dot - baseStart) + ".so";
}

// Both sides lose their ".exe", so for a program file "tool" the names "tool" and "TOOL.EXE" both
// match. A name with a slash never does.
bool IsProgramFileName(const char* name) {
  if (!name || !*name) return false;
  std::string_view given = name;
  if (given.find('/') != std::string_view::npos) return false;
  std::string program = ProgramFileName();
  if (program.empty()) return false;
  return EqualNoCase(WithoutExeSuffix(given), WithoutExeSuffix(program));
}

}  // namespace win
