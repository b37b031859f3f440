#include "DownloadFolder.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filename.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "SafeFileName.h"

namespace pelremote {

namespace {

// Removes the folder when the program ends, whichever way it leaves its main.
struct RunFolder {
  std::string path;
  ~RunFolder() { Clear(); }
  void Clear() {
    if (path.empty()) return;
    std::error_code error;
    // Links inside are removed, never followed.
    std::filesystem::remove_all(path, error);
    path.clear();
  }
};

RunFolder& Folder() {
  static RunFolder folder;
  return folder;
}

// Still the folder this run made: ours, a folder, and closed to everyone else.
bool StillPrivate(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
         (status.st_mode & 07777) == S_IRWXU;
}

}  // namespace

wxString DownloadFolder::Path() {
  RunFolder& folder = Folder();
  if (!folder.path.empty() && !StillPrivate(folder.path)) folder.path.clear();
  if (folder.path.empty()) {
    std::string pattern = JoinPath(wxFileName::GetTempDir(), "pelremote-XXXXXX").utf8_string();
    // mkdtemp makes a new folder (0700) under a name that did not exist.
    if (::mkdtemp(pattern.data()) == nullptr) return wxString();
    folder.path = pattern;
  }
  return wxString::FromUTF8(folder.path);
}

void DownloadFolder::Remove() { Folder().Clear(); }

}  // namespace pelremote
