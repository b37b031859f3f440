/*
 * Finds, makes and opens the folder for the probe's log. Path only works out the name, from
 * XDG_STATE_HOME or else the home folder; Open makes what is missing, opens the result and lets
 * WhyNotOwn judge the open descriptor. Making a folder proves nothing about it, so the type, owner
 * and mode found after opening decide.
 */
#include "ProbeLogFolder.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::string HomeFolder() {
  // An unset, empty or relative HOME is passed over for the user database.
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

// A name that already exists counts as made, whatever it is; Open finds out later whether the last
// one is a folder.
bool MakeFolder(const std::string& path) { return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST; }

std::string Octal(mode_t mode) {
  char text[8];
  // The mask drops the file type bits: 040755 becomes "0755".
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

}  // namespace

std::string ProbeLogFolder::Path() {
  const std::string state = StateHome();
  return state.empty() ? std::string() : state + "/pelorin";
}

std::string ProbeLogFolder::WhyNotOwn(const std::string& path, const struct stat& info, uid_t person) {
  if (!S_ISDIR(info.st_mode)) return path + " is not a folder";
  if (info.st_uid != person)
    return path + " belongs to user " + std::to_string(info.st_uid) + ", not to you (user " + std::to_string(person) +
           ")";
  // Any right for group or others is refused: 0750 & 077 leaves 050, while 0700 leaves 0.
  if (info.st_mode & 077) return path + " is open to others (mode " + Octal(info.st_mode) + ", not 0700)";
  return {};
}

int ProbeLogFolder::Open(std::string& why) {
  // For "/home/ann/.local/state/pelorin" the loop makes "/home", "/home/ann", "/home/ann/.local"
  // and "/home/ann/.local/state"; it starts at index 1 to pass the leading slash. The last folder
  // follows on its own.
  const std::string folder = Path();
  if (folder.empty()) {
    why = "there is no home folder to keep it in";
    return -1;
  }
  // Each missing folder on the way, as the base-directory rules make them.
  for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
    if (const std::string above = folder.substr(0, slash); !MakeFolder(above)) {
      why = above + " cannot be made: " + std::strerror(errno);
      return -1;
    }
  if (!MakeFolder(folder)) {
    why = folder + " cannot be made: " + std::strerror(errno);
    return -1;
  }
  // Whatever lies at the name now is what is judged and used: a link is not followed, and
  // a pipe or device put there does not hold the open.
  const int opened = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (opened < 0) {
    const int error = errno;
    struct stat found {};
    if (lstat(folder.c_str(), &found) == 0 && S_ISLNK(found.st_mode))
      why = folder + " is a link";
    else if (error == ENOTDIR)
      why = folder + " is not a folder";
    else
      why = folder + " cannot be opened: " + std::strerror(error);
    return -1;
  }
  struct stat info {};
  if (fstat(opened, &info) != 0) {
    why = folder + " cannot be looked at: " + std::strerror(errno);
  } else {
    why = WhyNotOwn(folder, info, geteuid());
  }
  // From here the caller owns the descriptor; a refused one is closed below.
  if (why.empty()) return opened;
  close(opened);
  return -1;
}
