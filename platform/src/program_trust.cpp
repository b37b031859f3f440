#include "win/program_trust.h"

#include <acl/libacl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <vector>

namespace win {

namespace {

// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;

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

bool Writes(acl_entry_t entry) {
  acl_permset_t permissions = nullptr;
  return acl_get_permset(entry, &permissions) == 0 && acl_get_perm(permissions, ACL_WRITE) == 1;
}

// The id an entry of a named user or group is for.
template <typename Id>
Id Qualifier(acl_entry_t entry) {
  void* qualifier = acl_get_qualifier(entry);
  if (!qualifier) return static_cast<Id>(-1);
  const Id id = *static_cast<Id*>(qualifier);
  acl_free(qualifier);
  return id;
}

// Who other than the person and their own group the access list of `path` lets write it
// (mode bits show only its mask); empty when nobody. A file system without access lists
// has only the mode bits.
std::string WhoElseWritesByList(const std::string& path, const struct stat& info) {
  acl_t list = acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
  if (!list) return errno == ENOTSUP || errno == ENOSYS ? std::string() : "its access list cannot be read";
  bool maskWrites = true;
  std::vector<std::string> writers;
  acl_entry_t entry = nullptr;
  for (int got = acl_get_entry(list, ACL_FIRST_ENTRY, &entry); got == 1;
       got = acl_get_entry(list, ACL_NEXT_ENTRY, &entry)) {
    acl_tag_t tag = ACL_UNDEFINED_TAG;
    if (acl_get_tag_type(entry, &tag) != 0) continue;
    const bool writes = Writes(entry);
    switch (tag) {
      case ACL_MASK:
        maskWrites = writes;
        break;
      case ACL_USER:
        if (const uid_t user = Qualifier<uid_t>(entry); writes && user != getuid() && user != 0)
          writers.push_back("user " + std::to_string(user));
        break;
      case ACL_GROUP:
        if (const gid_t group = Qualifier<gid_t>(entry); writes && !IsPersonalGroup(group))
          writers.push_back("group " + std::to_string(group));
        break;
      case ACL_GROUP_OBJ:
        if (writes && !IsPersonalGroup(info.st_gid)) writers.push_back("group " + std::to_string(info.st_gid));
        break;
      case ACL_OTHER:
        if (writes) writers.push_back("everyone");
        break;
      default:
        break;
    }
  }
  acl_free(list);
  // The mask bounds every entry but the owner's and everyone's.
  std::string who;
  for (const std::string& writer : writers)
    if (maskWrites || writer == "everyone") who += (who.empty() ? "" : ", ") + writer;
  return who;
}

// Why `path` (already looked at, not followed) could be changed by another user; empty
// when it cannot. A link cannot be written, only replaced by its owner or in its folder.
std::string WhyOpen(const std::string& path, const struct stat& info) {
  const uid_t person = getuid();
  if (info.st_uid != person && info.st_uid != 0)
    return path + " belongs to user " + std::to_string(info.st_uid) + ", neither you nor root";
  if (S_ISLNK(info.st_mode)) return {};
  // In a sticky folder others may add names but not replace ours.
  if (S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX)) return {};
  if ((info.st_mode & S_IWOTH) || ((info.st_mode & S_IWGRP) && !IsPersonalGroup(info.st_gid)))
    return path + " can be written by other users";
  if (std::string who = WhoElseWritesByList(path, info); !who.empty())
    return path + " can be written by other users (its access list lets " + who + " write)";
  return {};
}

std::deque<std::string> Names(const std::string& path) {
  std::deque<std::string> names;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) names.emplace_back(path, start, slash - start);
    start = slash + 1;
  }
  return names;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string Parent(const std::string& folder) {
  const std::size_t slash = folder.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : folder.substr(0, slash);
}

// Every name the system reads to reach `path`, as it reads them: / and each folder down,
// each link on the way (its own owner) and then where it leads, then the file itself. The
// folders reached are real ones, so ".." after a link leads to one already looked at.
std::string WhyOpenAlong(const std::string& path) {
  struct stat info {};
  if (lstat("/", &info) != 0) return std::string("/ cannot be looked at: ") + std::strerror(errno);
  if (std::string why = WhyOpen("/", info); !why.empty()) return why;
  std::string folder = "/";
  std::deque<std::string> names = Names(path);
  int links = 0;
  while (!names.empty()) {
    const std::string name = names.front();
    names.pop_front();
    if (name == ".") continue;
    if (name == "..") {
      folder = Parent(folder);
      continue;
    }
    const std::string step = Join(folder, name);
    if (lstat(step.c_str(), &info) != 0) return step + " cannot be looked at: " + std::strerror(errno);
    if (std::string why = WhyOpen(step, info); !why.empty()) return why;
    if (!S_ISLNK(info.st_mode)) {
      folder = step;
      continue;
    }
    if (++links > kMaxLinks) return step + " leads through too many links";
    std::vector<char> target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
    const ssize_t length = readlink(step.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size())
      return step + " cannot be read: " + (length < 0 ? std::strerror(errno) : "it changed");
    const std::string leads(target.data(), static_cast<std::size_t>(length));
    if (leads.empty()) return step + " leads nowhere";
    std::deque<std::string> next = Names(leads);
    names.insert(names.begin(), next.begin(), next.end());
    if (leads.front() == '/') folder = "/";
  }
  return {};
}

}  // namespace

std::string WhyNotTrusted(const std::string& path) {
  if (path.empty() || path.front() != '/') return "\"" + path + "\" is not an absolute path";
  return WhyOpenAlong(path);
}

}  // namespace win
