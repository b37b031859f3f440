/*
 * Walks folders into path lists, then filters, sorts and searches those lists. The walk only
 * appends, which lets it recurse into one shared list, while the file listing clears the list
 * first and narrows the result afterwards. Matching of extensions and entries ignores case.
 */
#include "FolderScans.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// "*.fxp;.wav;" becomes "fxp" and "wav": the star goes before the dot, and empty pieces are
// dropped. Null or empty input gives no extensions, which then match no file.
std::vector<std::string> SplitExtensions(const char* extensions) {
  std::vector<std::string> split;
  std::string rest = extensions ? extensions : "";
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = rest.find(';', start);
    if (end == std::string::npos) end = rest.size();
    std::string one = rest.substr(start, end - start);
    if (one.rfind("*", 0) == 0) one.erase(0, 1);
    if (one.rfind(".", 0) == 0) one.erase(0, 1);
    if (!one.empty()) split.push_back(one);
    start = end + 1;
  }
  return split;
}

bool HasExtension(const char* path, const std::vector<std::string>& extensions) {
  // The search for the dot starts at the last slash, so "/a.b/file" has no extension.
  const char* slash = std::strrchr(path, '/');
  const char* dot = std::strrchr(slash ? slash : path, '.');
  if (!dot) return false;
  return std::any_of(extensions.begin(), extensions.end(),
                     [&](const std::string& extension) { return strcasecmp(dot + 1, extension.c_str()) == 0; });
}

}  // namespace

void ListFolder(const char* folder, bool recursive, bool files, bool folders, PathList* list) {
  if (!folder || !list) return;
  DIR* dir = ::opendir(folder);
  if (!dir) return;
  while (dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    const std::string path = std::string(folder) + "/" + entry->d_name;
    PathText text;
    // A folder whose path does not fit is skipped here together with everything below it.
    if (!text.Assign(path.c_str())) continue;
    // stat follows links, so a link to a file counts as a file and a dangling link is passed over.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      if (folders) list->push_back(text);
      // A link to a folder is listed, never descended into: it may lead back up.
      struct stat own {};
      if (recursive && ::lstat(path.c_str(), &own) == 0 && !S_ISLNK(own.st_mode))
        ListFolder(path.c_str(), recursive, files, folders, list);
    } else if (files) {
      list->push_back(text);
    }
  }
  ::closedir(dir);
}

void ListFiles(const char* folder, const char* extensions, bool recursive, bool fullPaths, PathList* list) {
  if (!list) return;
  list->clear();
  if (!folder) return;
  ListFolder(folder, recursive, true, false, list);
  std::sort(list->begin(), list->end());
  const auto wanted = SplitExtensions(extensions);
  std::erase_if(*list, [&](const PathText& path) { return !HasExtension(path.c_str(), wanted); });
  if (fullPaths) return;
  // The extra 1 covers the "/" that ListFolder puts in. With folder "/a", the path "/a/sub/x.fxp"
  // becomes "sub/x.fxp", so files from subfolders keep their relative part.
  const std::size_t cut = std::strlen(folder) + 1;
  for (PathText& path : *list) path.Assign(path.c_str() + cut);
}

int IndexInList(const char* text, const PathList& list) {
  if (!text) return 0;
  const PathText wanted(text);
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == wanted) return static_cast<int>(i) + 1;
  return 0;
}
