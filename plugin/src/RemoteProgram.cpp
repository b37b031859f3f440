#include "RemoteProgram.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string_view>

#include "QuorvinServerList.h"
#include "testing/RemoteProgramFolders.h"

namespace {

std::vector<std::string> g_testFolders;

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

void AddModuleFolders(const void* address, std::vector<std::string>& folders) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname || !*info.dli_fname) return;
  const std::string file = info.dli_fname;
  const auto add = [&folders](const std::string& folder) {
    for (const std::string& known : folders)
      if (known == folder) return;
    folders.push_back(folder);
  };
  add(FolderOf(file));
  char resolved[PATH_MAX];
  if (realpath(file.c_str(), resolved)) add(FolderOf(resolved));
}

bool Runs(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

std::vector<std::string> PathFolders() {
  std::vector<std::string> folders;
  const char* search = std::getenv("PATH");
  std::string_view rest = search ? search : "";
  while (true) {
    const std::size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    if (!folder.empty()) folders.emplace_back(folder);
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return folders;
}

}  // namespace

namespace quorvintesting {

void SetRemoteProgramFolders(const std::vector<std::string>& folders) { g_testFolders = folders; }
const std::vector<std::string>* RemoteProgramFoldersSet() { return g_testFolders.empty() ? nullptr : &g_testFolders; }

}  // namespace quorvintesting

std::vector<std::string> RemoteProgram::FoldersBesideModules() {
  if (const auto* set = quorvintesting::RemoteProgramFoldersSet()) return *set;
  std::vector<std::string> folders;
  AddModuleFolders(reinterpret_cast<const void*>(&RemoteProgram::FoldersBesideModules), folders);
  AddModuleFolders(reinterpret_cast<const void*>(&QuorvinServerList::GetNumberOfServers), folders);
  return folders;
}

std::string RemoteProgram::Find(const std::vector<std::string>& folders) {
  for (const std::vector<std::string>& list : {folders, PathFolders()})
    for (const std::string& folder : list)
      for (const char* name : kNames)
        if (const std::string path = folder + "/" + name; Runs(path)) return path;
  return {};
}

std::string RemoteProgram::Places(const std::vector<std::string>& folders) {
  std::string text;
  for (const std::string& folder : folders) text += "  " + folder + "\n";
  return text + "and on PATH";
}
