/*
 * Finds the executable behind a bare program name, in the folders of PATH or through the App Paths
 * keys of the registry. Both searches return the first candidate IsRunnableFile() accepts; a
 * rejected one does not end the search, and an empty string means none was found.
 */
#include "win/program_search.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "win/error.h"
#include "win/program_trust.h"
#include "win/registry.h"

namespace win {

namespace {

// The default value of `name`'s App Paths entry under `root`, or empty.
std::string AppPathsValue(HKEY root, const std::string& name) {
  std::string key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + name;
  // "tool" becomes "tool.exe", while "tool.EXE" stays as it is.
  if (key.size() < 4 || strcasecmp(key.c_str() + key.size() - 4, ".exe") != 0) key += ".exe";
  HKEY opened = nullptr;
  if (RegOpenKeyEx(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return {};
  char data[4096] = {};
  // The spare byte keeps the zeroed buffer terminated. The call takes size as capacity and returns
  // the stored length in it.
  DWORD size = sizeof data - 1;
  DWORD type = 0;
  std::string path;
  if (RegQueryValueEx(opened, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ))
    path.assign(data, strnlen(data, size));
  RegCloseKey(opened);
  // Installers often write the path quoted.
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
  return path;
}

}  // namespace

bool IsRunnableFile(const std::string& path) {
  if (path.empty() || path.front() != '/') return false;
  struct stat info {};
  // stat follows links, so a link to a program counts. Folders can pass X_OK too, hence the test
  // for a regular file.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0 &&
         WhyNotTrusted(path).empty();
}

std::vector<std::string> SearchPathFolders() {
  std::vector<std::string> folders;
  const char* search = std::getenv("PATH");
  std::string_view rest = search ? search : "";
  while (true) {
    const std::size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    // Empty and relative entries are skipped, since they would depend on the current directory.
    if (!folder.empty() && folder.front() == '/') folders.emplace_back(folder);
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return folders;
}

std::string FindOnSearchPath(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return {};
  for (const std::string& folder : SearchPathFolders())
    if (std::string candidate = folder + "/" + name; IsRunnableFile(candidate)) return candidate;
  return {};
}

std::string AppPathsProgram(const std::string& name) {
  if (name.empty()) return {};
  // The user's own entry comes before the machine's.
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
    if (std::string path = AppPathsValue(root, name); IsRunnableFile(path)) return path;
  return {};
}

}  // namespace win
