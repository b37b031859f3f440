/*
 * Turns Windows library names into shared object names, and offers lookup and load calls that
 * convert the name before passing it on.
 */
#include "win/module_aliases.h"

#include <cctype>
#include <cstring>

namespace win {

std::string SharedObjectName(const char* dllName) {
  if (!dllName) return {};
  std::string name = dllName;
  std::size_t slash = name.rfind('/');
  std::size_t baseStart = slash == std::string::npos ? 0 : slash + 1;
  static constexpr char kSuffix[] = ".dll";
  constexpr std::size_t kSuffixLength = sizeof kSuffix - 1;
  // A bare ".dll" has no stem to build a name from and stays as it is.
  if (name.size() - baseStart <= kSuffixLength) return name;
  std::size_t dot = name.size() - kSuffixLength;
  for (std::size_t i = 0; i < kSuffixLength; ++i) {
    if (std::tolower(static_cast<unsigned char>(name[dot + i])) != kSuffix[i]) return name;
  }
  return name.substr(0, baseStart) + "lib" + name.substr(baseStart, dot - baseStart) + ".so";
}

HMODULE GetModuleHandleA(const char* moduleName) {
  // Null is passed on unconverted because it asks for the program itself.
  if (!moduleName) return GetModuleHandle(nullptr);
  return GetModuleHandle(SharedObjectName(moduleName).c_str());
}

HMODULE LoadLibraryA(const char* fileName) {
  if (!fileName) return LoadLibrary(nullptr);
  return LoadLibrary(SharedObjectName(fileName).c_str());
}

}  // namespace win
