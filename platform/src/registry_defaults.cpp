/*
 * Works out the built-in plug-in path from the environment and the file system each time it is
 * asked, caching nothing. BuiltInValue accepts one value name in one key folder, gathers the
 * candidate folders and joins those that exist.
 */
#include "registry_defaults.h"

#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "registry_names.h"
#include "win/paths.h"
#include "win/registry.h"

namespace win::regdefaults {

namespace {

constexpr std::string_view kPluginsPathName = "VSTPluginsPath";

bool IsFolder(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> ConventionFolders() {
  const char* path = std::getenv("VST_PATH");
  std::vector<std::string> folders;
  // A set variable replaces the standard folders entirely. "a::b" splits into "a", "" and "b";
  // IsFolder later drops the empty one.
  if (path && *path) {
    const std::string_view text(path);
    for (std::size_t start = 0;;) {
      const std::size_t sep = text.find(':', start);
      folders.emplace_back(text.substr(start, sep == std::string_view::npos ? sep : sep - start));
      if (sep == std::string_view::npos) return folders;
      start = sep + 1;
    }
  }
  const char* home = std::getenv("HOME");
  for (const char* kind : {"vst", "lxvst"}) {
    if (home && *home) folders.push_back(std::string(home) + "/." + kind);
    folders.push_back(std::string("/usr/lib/") + kind);
    folders.push_back(std::string("/usr/local/lib/") + kind);
  }
  return folders;
}

std::string VstKeyDir() {
  return WinRoot() + "/registry/HKEY_LOCAL_MACHINE/" + regnames::KeyEntry("Software") + "/" + regnames::KeyEntry("VST");
}

}  // namespace

bool BuiltInValue(const std::string& keyDir, std::string_view name, regstore::StoredValue& out) {
  // The name is tested first, so other names never cost building the path. The folder must match
  // the key's full path under the current root.
  if (!regnames::SameName(name, kPluginsPathName) || keyDir != VstKeyDir()) return false;
  std::string joined;
  for (const std::string& folder : ConventionFolders()) {
    if (!IsFolder(folder)) continue;
    if (!joined.empty()) joined += ':';
    joined += folder;
  }
  // With no folder found `out` stays untouched, and the reader keeps its not-found error.
  if (joined.empty()) return false;
  out.type = REG_SZ;
  out.name = kPluginsPathName;
  out.data = std::move(joined);
  return true;
}

}  // namespace win::regdefaults
