#include "win/program_trust.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace win {

namespace {

// The group holds the person alone: named as the person, with no members listed.
bool IsPersonalGroup(gid_t gid) {
  if (gid != getgid()) return false;
  std::vector<char> buffer(16384);
  passwd user{};
  passwd* userFound = nullptr;
  group entry{};
  group* groupFound = nullptr;
  if (getpwuid_r(getuid(), &user, buffer.data(), buffer.size() / 2, &userFound) != 0 || !userFound) return false;
  if (getgrgid_r(gid, &entry, buffer.data() + buffer.size() / 2, buffer.size() / 2, &groupFound) != 0 || !groupFound)
    return false;
  return std::strcmp(user.pw_name, entry.gr_name) == 0 && (!entry.gr_mem || !entry.gr_mem[0]);
}

// Why `path` (already looked at) could be changed by another user; empty when it cannot.
std::string WhyOpen(const std::string& path, const struct stat& info) {
  const uid_t person = getuid();
  if (info.st_uid != person && info.st_uid != 0)
    return path + " belongs to user " + std::to_string(info.st_uid) + ", neither you nor root";
  // In a sticky folder others may add names but not replace ours.
  if (S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX)) return {};
  if ((info.st_mode & S_IWOTH) || ((info.st_mode & S_IWGRP) && !IsPersonalGroup(info.st_gid)))
    return path + " can be written by other users";
  return {};
}

// Every folder from / down to `path`'s own, then `path` itself, each as the loader reaches
// it (links followed).
std::string WhyOpenAlong(const std::string& path) {
  std::vector<std::string> steps{"/"};
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    steps.push_back(path.substr(0, slash));
    if (slash == std::string::npos) break;
  }
  for (const std::string& step : steps) {
    struct stat info {};
    if (stat(step.c_str(), &info) != 0) return step + " cannot be looked at: " + std::strerror(errno);
    if (std::string why = WhyOpen(step, info); !why.empty()) return why;
  }
  return {};
}

}  // namespace

std::string WhyNotTrusted(const std::string& path) {
  if (path.empty() || path.front() != '/') return "\"" + path + "\" is not an absolute path";
  if (std::string why = WhyOpenAlong(path); !why.empty()) return why;
  char resolved[PATH_MAX];
  if (!realpath(path.c_str(), resolved)) return path + " cannot be resolved: " + std::strerror(errno);
  // Where its links lead: the folders there are what the file's name finally depends on.
  return resolved == path ? std::string() : WhyOpenAlong(resolved);
}

}  // namespace win
