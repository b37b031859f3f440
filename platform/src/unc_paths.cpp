/*
 * Maps UNC names such as \\host\share\dir to local paths through a table of folders under
 * WinRoot()/unc: one folder per host, holding an entry per share. RegisterUncShare adds a share as
 * a symbolic link to a local folder, and UncToLocalPath follows host and share to build the local
 * path. Both check components with PlainComponent and look entries up with FindEntry, so host and
 * share match regardless of ASCII case. Failures are reported through the last error.
 */
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "win/error.h"
#include "win/paths.h"
#include "win/unc.h"

namespace win {

namespace {

namespace fs = std::filesystem;

// Folds ASCII letters alone; bytes of other characters must match exactly.
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

// A component names one entry inside its parent and nothing else: names from the
// network must not lead out of the share table or the share.
bool PlainComponent(std::string_view part) {
  if (part.empty() || part == "." || part == "..") return false;
  for (const char c : part)
    if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  return true;
}

std::vector<std::string> SplitOnBackslashes(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\\', start);
    const std::string_view part = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
    if (!part.empty()) parts.emplace_back(part);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

fs::path ShareTable() { return fs::path(WinRoot()) / "unc"; }

// The entry of `folder` named `name`: the exact spelling first, else any spelling.
std::optional<fs::path> FindEntry(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  // symlink_status looks at the link itself, so a link whose target is gone still counts as an
  // entry.
  if (fs::exists(fs::symlink_status(folder / name, ec))) return folder / name;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (SameIgnoringCase(it->path().filename().string(), name)) return it->path();
  }
  return std::nullopt;
}

}  // namespace

bool IsUncPath(const std::string& path) { return path.size() >= 2 && path[0] == '\\' && path[1] == '\\'; }

std::string UncToLocalPath(const std::string& unc) {
  if (!IsUncPath(unc)) {
    SetLastError(ERROR_BAD_PATHNAME);
    return {};
  }
  if (unc.find('\0') != std::string::npos) {
    SetLastError(ERROR_BAD_PATHNAME);
    return {};
  }
  const std::vector<std::string> parts = SplitOnBackslashes(std::string_view(unc).substr(2));
  // Host and share are both required; a bare \\host names no folder.
  if (parts.size() < 2) {
    SetLastError(ERROR_BAD_PATHNAME);
    return {};
  }
  for (const auto& part : parts) {
    if (!PlainComponent(part)) {
      SetLastError(ERROR_BAD_PATHNAME);
      return {};
    }
  }
  const auto host = FindEntry(ShareTable(), parts[0]);
  const auto share = host ? FindEntry(*host, parts[1]) : std::nullopt;
  std::error_code ec;
  // is_directory follows the link, so a share whose target has disappeared is reported as not
  // found.
  if (!share || !fs::is_directory(*share, ec)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return {};
  }
  std::string local = share->string();
  // Parts after the share are appended as spelled, without checking that they exist, so the result
  // can name a file yet to be created.
  for (std::size_t i = 2; i < parts.size(); ++i) local += "/" + parts[i];
  // A trailing separator keeps its meaning: the path names a folder.
  if (unc.back() == '\\' && parts.size() > 2) local += "/";
  return local;
}

bool RegisterUncShare(const std::string& host, const std::string& share, const std::string& folder) {
  std::error_code ec;
  // PlainComponent lets a backslash through, but UncToLocalPath splits on it, so a name containing
  // one could not be looked up again.
  if (!PlainComponent(host) || !PlainComponent(share) || host.find('\\') != std::string::npos ||
      share.find('\\') != std::string::npos) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  if (!fs::is_directory(folder, ec)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  // A relative link target would be resolved from the host folder rather than the current
  // directory.
  const fs::path target = fs::absolute(folder, ec);
  const fs::path hostFolder = FindEntry(ShareTable(), host).value_or(ShareTable() / host);
  fs::create_directories(hostFolder, ec);
  fs::path link = hostFolder / share;
  if (const auto existing = FindEntry(hostFolder, share)) {
    // Only a link is ours to replace; a real folder there holds someone's files.
    if (!fs::is_symlink(fs::symlink_status(*existing, ec))) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return false;
    }
    // Reusing the existing spelling replaces that link instead of adding a second one that differs
    // in case.
    link = *existing;
  }
  // The link is made under a temporary name and renamed over the old one, so a lookup sees either
  // the old link or the new one.
  const fs::path temp = hostFolder / (".link-" + std::to_string(::getpid()));
  fs::remove(temp, ec);
  fs::create_directory_symlink(target, temp, ec);
  if (!ec) fs::rename(temp, link, ec);
  if (ec) {
    // Saved first, because the cleanup below overwrites ec.
    const int err = ec.value();
    fs::remove(temp, ec);
    SetLastErrorFromErrno(err);
    return false;
  }
  return true;
}

}  // namespace win
