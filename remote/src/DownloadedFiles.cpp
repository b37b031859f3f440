/*
 * Remembers, for the life of the process, which paths were saved, and recognises one later only if
 * it is still a regular file.
 */
#include "DownloadedFiles.h"

#include <filesystem>
#include <set>
#include <string>
#include <system_error>

namespace pelremote {

namespace {

namespace fs = std::filesystem;

std::set<std::string>& Saved() {
  static std::set<std::string> saved;
  return saved;
}

std::string Key(const wxString& path) { return fs::path(path.utf8_string()).lexically_normal().string(); }

}  // namespace

void DownloadedFiles::Add(const wxString& path) { Saved().insert(Key(path)); }

bool DownloadedFiles::Contains(const wxString& path) {
  if (path.empty() || Saved().count(Key(path)) == 0) return false;
  std::error_code error;
  // symlink_status does not follow links, so a link now standing at a saved path is refused.
  return fs::is_regular_file(fs::symlink_status(fs::path(path.utf8_string()), error));
}

}  // namespace pelremote
