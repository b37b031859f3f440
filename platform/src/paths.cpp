/*
 * Maps Windows folder names and %NAME% references onto Unix paths. RootPath() picks one root from
 * the environment, RootFolder() places the known folders below it, and a variable that is set to a
 * non-empty value replaces its folder. KnownFolderPath() only computes a name, while WinRoot(),
 * KnownFolder() and the fallbacks of ExpandVariable() also create the folder through
 * EnsureFolder(). No path is cached here, so a changed environment shows at the next call.
 */
#include "win/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

#include "ascii_case.h"
#include "current_directory.h"
#include "win/error.h"

extern char** environ;

namespace win {

namespace {

// The size test keeps "/" from becoming empty; "/a//" gives "/a".
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Tries HOME, then the password entry of the real user id, then /tmp. An empty HOME counts as
// unset.
std::string HomeDir() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

// Hands back the reference it was given, so a temporary argument must be copied within the same
// expression, as the callers do by returning a string by value. The path comes back even when
// creating it fails.
const std::string& EnsureFolder(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  return path;
}

// Variable names compare ignoring case, as on the system being stood in for; an exact
// match wins when several spellings are set.
std::optional<std::string> LookupVariable(std::string_view name) {
  // An entry's name ends at its first '=', so a name holding one can match nothing.
  if (name.empty() || name.find('=') != std::string_view::npos) return std::nullopt;
  if (const char* exact = std::getenv(std::string(name).c_str())) return std::string(exact);
  for (char** env = environ; env && *env; ++env) {
    std::string_view entry(*env);
    std::size_t eq = entry.find('=');
    if (eq != std::string_view::npos && detail::SameNameIgnoringCase(entry.substr(0, eq), name)) {
      return std::string(entry.substr(eq + 1));
    }
  }
  return std::nullopt;
}

// The root's path; WinRoot() makes it.
std::string RootPath() {
  // WIN_ROOT is the root itself; the data folders below get "/pelorin/winroot" appended instead.
  if (const char* env = std::getenv("WIN_ROOT"); env && *env) return WithoutTrailingSlash(env);
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored.
  std::string base = (xdg && xdg[0] == '/') ? std::string(xdg) : HomeDir() + "/.local/share";
  return WithoutTrailingSlash(base) + "/pelorin/winroot";
}

// Below the root; whoever makes the folder makes the root with it.
std::string RootFolder(KnownFolderId id) {
  switch (id) {
    case KnownFolderId::ProgramFiles:
      return RootPath() + "/Program Files";
    case KnownFolderId::CommonProgramFiles:
      return RootPath() + "/Program Files/Common Files";
    case KnownFolderId::Temp:
      break;
  }
  return RootPath() + "/Temp";
}

// The value of a variable, or the known folder below the root that stands in for it.
std::optional<std::string> ExpandVariable(std::string_view name) {
  // A variable set to nothing expands to nothing here, whereas KnownFolderPath() treats it as
  // unset.
  if (auto value = LookupVariable(name)) return value;
  if (detail::SameNameIgnoringCase(name, "ProgramFiles")) return EnsureFolder(RootFolder(KnownFolderId::ProgramFiles));
  if (detail::SameNameIgnoringCase(name, "CommonProgramFiles")) {
    return EnsureFolder(RootFolder(KnownFolderId::CommonProgramFiles));
  }
  if (detail::SameNameIgnoringCase(name, "TEMP") || detail::SameNameIgnoringCase(name, "TMP")) {
    return EnsureFolder(RootFolder(KnownFolderId::Temp));
  }
  return std::nullopt;
}

// Pairs the '%' signs from left to right and never rescans an inserted value, so a '%' inside one
// stays.
std::string Expand(std::string_view src) {
  std::string out;
  while (!src.empty()) {
    std::size_t open = src.find('%');
    // With no opening '%', close becomes npos too, so the one test below covers a missing opening
    // and a missing closing sign.
    std::size_t close = open == std::string_view::npos ? open : src.find('%', open + 1);
    if (close == std::string_view::npos) {
      out += src;
      break;
    }
    out += src.substr(0, open);
    std::string_view name = src.substr(open + 1, close - open - 1);
    if (auto value = ExpandVariable(name)) {
      out += *value;
    } else {
      out += src.substr(open, close - open + 1);  // unknown: kept with both '%'
    }
    src.remove_prefix(close + 1);
  }
  return out;
}

}  // namespace

// Joins a relative path to the current directory, dropping empty and "." segments: "a//./b" in /w
// gives /w/a/b. ".." segments stay, and an absolute path comes back unchanged.
std::string FullPath(const std::string& path) {
  if (path.starts_with('/')) return path;
  std::string result = detail::CurrentDirectory();
  if (result.empty()) return path;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string segment = path.substr(start, end - start);
    if (!segment.empty() && segment != ".") result += (result.ends_with('/') ? "" : "/") + segment;
    start = end + 1;
  }
  return result;
}

std::string WinRoot() {
  const std::string root = RootPath();
  return EnsureFolder(root);
}

std::string KnownFolder(KnownFolderId id) {
  const std::string folder = KnownFolderPath(id);
  return EnsureFolder(folder);
}

std::string KnownFolderPath(KnownFolderId id) {
  std::optional<std::string> set;
  switch (id) {
    case KnownFolderId::ProgramFiles:
      set = LookupVariable("ProgramFiles");
      break;
    case KnownFolderId::CommonProgramFiles:
      set = LookupVariable("CommonProgramFiles");
      break;
    case KnownFolderId::Temp:
      // TEMP is asked only when TMP is not set at all; an empty TMP leads to the folder below the
      // root.
      set = LookupVariable("TMP");
      if (!set) set = LookupVariable("TEMP");
      break;
  }
  return set && !set->empty() ? WithoutTrailingSlash(*set) : RootFolder(id);
}

// Returns the size needed including the terminator, whether or not it fitted; a buffer that is too
// small is left untouched.
DWORD ExpandEnvironmentStrings(const char* src, char* dst, DWORD size) {
  if (!src) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string expanded = Expand(src);
  std::size_t needed = expanded.size() + 1;
  if (dst && needed <= size) std::memcpy(dst, expanded.c_str(), needed);
  return static_cast<DWORD>(needed);
}

// The two results count differently: for "/t/", a size of 4 copies and returns 3 without the
// terminator, while a size of 3 copies nothing and returns 4 with it.
DWORD GetTempPath(DWORD size, char* buffer) {
  std::string path = KnownFolder(KnownFolderId::Temp);
  if (path.back() != '/') path += '/';
  if (!buffer || path.size() + 1 > size) return static_cast<DWORD>(path.size() + 1);
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

}  // namespace win
