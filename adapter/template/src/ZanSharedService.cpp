#include "ZanSharedService.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "testing/ZanSharedServiceOverride.h"
#include "win/module.h"
#include "win/program_trust.h"

namespace {

ZanShared::IZanSharedDLL* g_service = nullptr;
bool g_overridden = false;
ZanShared::IZanSharedDLL* g_override = nullptr;

// By full path from the folder of our own real file: a bare name would be searched from
// the platform library's run path, not ours, and a host may load this copy through a link
// kept in a folder others can write, beside which anyone could put a library of that name.
std::string LibraryPath() {
  char own[4096] = {};
  win::GetModuleFileName(win::ModuleFromAddress(reinterpret_cast<const void*>(&LibraryPath)), own, sizeof own);
  char real[PATH_MAX];
  std::string path(realpath(own, real) ? real : own);
  std::size_t slash = path.rfind('/');
  path = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  return path + kZanSharedFileName;
}

// The file a retry last tried and could not use: the same file is not tried again.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  timespec modified = {};
  bool operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
  }
};
FileIdentity g_refused;

}  // namespace

ZanShared::IZanSharedDLL* RetryZanSharedService() {
  if (g_overridden || g_service) return GetZanSharedService();
  static const std::string path = LibraryPath();
  struct stat status = {};
  if (::stat(path.c_str(), &status) != 0) return nullptr;
  const FileIdentity file{status.st_dev, status.st_ino, status.st_size, status.st_mtim};
  if (file == g_refused) return nullptr;
  ZanShared::IZanSharedDLL* service = GetZanSharedService();
  if (!service) g_refused = file;
  return service;
}

ZanShared::IZanSharedDLL* GetZanSharedService() {
  if (g_overridden) return g_override;
  if (g_service) return g_service;
  // Its code runs as the person, as a program's would: one another user could have put or
  // changed is not loaded.
  const std::string path = LibraryPath();
  struct stat status = {};
  if (::stat(path.c_str(), &status) != 0) return nullptr;
  if (std::string why = win::WhyNotTrusted(path); !why.empty()) {
    std::fprintf(stderr, "%s is not loaded: %s\n", path.c_str(), why.c_str());
    return nullptr;
  }
  // Never freed: the object lives until the process ends.
  win::HMODULE library = win::LoadLibrary(path.c_str());
  if (!library) return nullptr;
  auto entry = reinterpret_cast<GetZanSharedDLLProc>(win::GetProcAddress(library, "GetZanSharedDLL"));
  if (!entry) {
    std::fprintf(stderr, "%s library doesn't have the required entry point.\n", kZanSharedFileName);
    // Nothing of it is used, and a file put in its place later must load anew, not find it.
    win::FreeLibrary(library);
    return nullptr;
  }
  g_service = entry();
  return g_service;
}

void OverrideZanSharedService(ZanShared::IZanSharedDLL* service) {
  g_overridden = true;
  g_override = service;
}

void EndZanSharedServiceOverride() {
  g_overridden = false;
  g_override = nullptr;
}
