#include "ProbeLogFolder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return {};
}

// The state folder itself, e.g. "/home/ann/.local/state"; empty without a home.
std::string StateHome() {
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') return state;
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/.local/state";
}

bool MakeFolder(const std::string& path) { return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST; }

}  // namespace

std::string ProbeLogFolder::Path() {
  const std::string state = StateHome();
  return state.empty() ? std::string() : state + "/pelorin";
}

std::string ProbeLogFolder::Make() {
  const std::string folder = Path();
  if (folder.empty()) return {};
  // Each missing folder on the way, as the base-directory rules make them.
  for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
    if (!MakeFolder(folder.substr(0, slash))) return {};
  return MakeFolder(folder) ? folder : std::string();
}
