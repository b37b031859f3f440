/*
 * Looks for the remote program's executable and words the hints for a user who lacks it. Find
 * takes a registered path first, then tries the given folders, then those on PATH. The given
 * folders can come from FoldersBesideModules, which asks the dynamic loader where this code and
 * the server list code were loaded from, unless a test has set its own list.
 */
#include "RemoteProgram.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "QuorvinServerList.h"
#include "testing/RemoteProgramFolders.h"
#include "win/program_search.h"
#include "win/program_trust.h"

namespace {

std::vector<std::string> g_testFolders;

// "/usr/bin/x" gives "/usr/bin", "/x" gives "/" and "x" gives "."; the result is never empty,
// which the front() call below relies on.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

void AddModuleFolders(const void* address, std::vector<std::string>& folders) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname || !*info.dli_fname) return;
  const std::string file = info.dli_fname;
  const auto add = [&folders](const std::string& folder) {
    if (folder.front() != '/') return;  // relative to the host's working folder
    // Keeps the first occurrence, so the search order stands and no folder is tried twice.
    for (const std::string& known : folders)
      if (known == folder) return;
    folders.push_back(folder);
  };
  add(FolderOf(file));
  char resolved[PATH_MAX];
  // A module loaded through a symbolic link adds both the link's folder and the real one, the
  // link's first.
  if (realpath(file.c_str(), resolved)) add(FolderOf(resolved));
}

// A program by its file alone, whoever could change it.
bool IsProgramFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

namespace quorvintesting {

// An empty list lifts the override again.
void SetRemoteProgramFolders(const std::vector<std::string>& folders) { g_testFolders = folders; }
const std::vector<std::string>* RemoteProgramFoldersSet() { return g_testFolders.empty() ? nullptr : &g_testFolders; }

}  // namespace quorvintesting

std::vector<std::string> RemoteProgram::FoldersBesideModules() {
  if (const auto* set = quorvintesting::RemoteProgramFoldersSet()) return *set;
  std::vector<std::string> folders;
  AddModuleFolders(reinterpret_cast<const void*>(&RemoteProgram::FoldersBesideModules), folders);
  // The server list may live in a shared library of its own; if it is in the same module, add
  // drops the repeated folder.
  AddModuleFolders(reinterpret_cast<const void*>(&QuorvinServerList::GetNumberOfServers), folders);
  return folders;
}

std::string RemoteProgram::Find(const std::vector<std::string>& folders, std::string* passedOver) {
  // A registered path wins over every folder and is returned without the checks below.
  if (std::string registered = win::AppPathsProgram("pelremote"); !registered.empty()) return registered;
  // All names are tried in one folder before the next folder, so an earlier folder beats an
  // earlier name.
  for (const std::vector<std::string>& list : {folders, win::SearchPathFolders()})
    for (const std::string& folder : list)
      for (const char* name : kNames) {
        const std::string path = folder + "/" + name;
        if (win::IsRunnableFile(path)) return path;
        // Notes a program that exists but was refused, with the reason, so that the caller can
        // tell this from finding nothing. The search goes on after it.
        if (passedOver && IsProgramFile(path))
          if (std::string why = win::WhyNotTrusted(path); !why.empty()) *passedOver += "  " + why + "\n";
      }
  return {};
}

std::string RemoteProgram::ClientLibraryFolder() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<const void*>(&QuorvinServerList::GetNumberOfServers), &info) || !info.dli_fname)
    return {};
  char resolved[PATH_MAX];
  // Only the resolved path counts here; an empty string means the folder is unknown, and HowToGet
  // then leaves it out of its text.
  return realpath(info.dli_fname, resolved) ? FolderOf(resolved) : std::string();
}

std::string RemoteProgram::HowToGet(const std::string& libraryFolder) {
  const std::size_t slash = libraryFolder.rfind('/');
  // Compares the whole last path component, so a folder whose name merely starts the same way gets
  // the build hint.
  if (slash != std::string::npos && libraryFolder.compare(slash + 1, std::string::npos, "pelorin") == 0)
    return "It comes in the package pelorin-remote: sudo apt install pelorin-remote";
  return "These plug-ins come from a build: build its program there (scripts/setup VARIANT\n"
         "PelorinRemoteControl), which puts it beside them" +
         (libraryFolder.empty() ? std::string() : " in\n  " + libraryFolder) + ".";
}

std::string RemoteProgram::Places(const std::vector<std::string>& folders) {
  std::string text;
  for (const std::string& folder : folders) text += "  " + folder + "\n";
  return text + "and on PATH";
}
