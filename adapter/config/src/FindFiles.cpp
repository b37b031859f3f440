#include "FindFiles.h"

#include <dirent.h>
#include <sys/stat.h>

namespace {

// Paths were built in 260-byte buffers; longer ones are passed over rather than cut
// into a path that names some other file.
constexpr std::size_t kMaxPathLength = 259;

}  // namespace

void FindFiles(const std::string& folder, bool descend, bool collectFiles, bool collectFolders,
               std::vector<std::string>& list) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string path = folder + "/" + name;
    if (path.size() > kMaxPathLength) continue;
    struct stat own {};
    if (::lstat(path.c_str(), &own) != 0) continue;
    bool isFolder = S_ISDIR(own.st_mode);
    bool isFile = S_ISREG(own.st_mode);
    if (S_ISLNK(own.st_mode)) {
      struct stat target {};
      isFile = ::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode);
    }
    if (isFolder) {
      if (collectFolders) list.push_back(path);
      if (descend) FindFiles(path, descend, collectFiles, collectFolders, list);
    } else if (isFile && collectFiles) {
      list.push_back(path);
    }
  }
  ::closedir(dir);
}
