/*
 * Keeps the state of simulated drives in plain files under WinRoot(). A drive's contents are in
 * drives/X/, and its state files (type, label, in-use, steps) are in volumes/X/. The functions
 * read the files afresh on each call and cache nothing, so changes made by another process show up
 * at once. The presence of label means that a disc is inserted, and that of in-use that it is
 * busy.
 */
#include "volume_store.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "win/paths.h"

namespace win::detail {

namespace {

namespace fs = std::filesystem;

// A missing file reads as empty text, the same as an empty file.
std::string ReadState(char letter, const char* name) {
  std::ifstream in(VolumeStateFolder(letter) + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A lone "/" is kept, so the root folder does not turn into an empty path.
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string DriveRoot(char letter) {
  return WinRoot() + "/drives/" + static_cast<char>(std::toupper(static_cast<unsigned char>(letter))) + "/";
}

std::string VolumeStateFolder(char letter) {
  return WinRoot() + "/volumes/" + static_cast<char>(std::toupper(static_cast<unsigned char>(letter))) + "/";
}

std::vector<char> DriveLetters() {
  std::vector<char> letters;
  std::error_code error;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    // A drive needs both its type file and its contents folder; with one of them missing it is not
    // listed.
    if (fs::is_regular_file(VolumeStateFolder(letter) + "type", error) && fs::is_directory(DriveRoot(letter), error))
      letters.push_back(letter);
  }
  return letters;
}

std::optional<char> DriveOfRoot(const std::string& root) {
  if (root.empty()) return std::nullopt;
  const std::string wanted = WithoutTrailingSlashes(root);
  for (char letter : DriveLetters()) {
    if (WithoutTrailingSlashes(DriveRoot(letter)) == wanted) return letter;
  }
  return std::nullopt;
}

std::optional<char> DriveOfPath(const std::string& path) {
  if (path.empty()) return std::nullopt;
  // Resolves "." and ".." in the text alone, without touching the disk, so a path that climbs from
  // drive D into E counts as E.
  const std::string normal = fs::path(path).lexically_normal().string();
  for (char letter : DriveLetters()) {
    const std::string root = DriveRoot(letter);
    // root ends in a slash, so a sibling folder such as drives/DX does not match drive D. The
    // first test covers the root written without that slash.
    if (normal == WithoutTrailingSlashes(root) || normal.compare(0, root.size(), root) == 0) return letter;
  }
  return std::nullopt;
}

UINT StoredDriveType(char letter) {
  try {
    // stoul throws on empty or non-numeric text, so a missing type file ends up as 0. Text after
    // the digits, such as a newline, is ignored.
    return static_cast<UINT>(std::stoul(ReadState(letter, "type")));
  } catch (const std::exception&) {
    return 0;
  }
}

// An empty label still means a disc is present; nullopt means there is none.
std::optional<std::string> DiscLabel(char letter) {
  std::error_code error;
  if (!fs::is_regular_file(VolumeStateFolder(letter) + "label", error)) return std::nullopt;
  return ReadState(letter, "label");
}

bool DiscInUse(char letter) {
  std::error_code error;
  return fs::exists(VolumeStateFolder(letter) + "in-use", error);
}

void RecordVolumeStep(char letter, const std::string& step) {
  std::ofstream out(VolumeStateFolder(letter) + "steps", std::ios::app | std::ios::binary);
  out << step << '\n';
}

void RemoveDisc(char letter) {
  std::error_code error;
  // The label goes first, so the drive already counts as empty while its files are being deleted.
  fs::remove(VolumeStateFolder(letter) + "label", error);
  // Paths are collected before deleting, so the folder is not changed while it is being iterated.
  // The folder itself stays, because DriveLetters needs it.
  std::vector<fs::path> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(DriveRoot(letter), error))
    entries.push_back(entry.path());
  for (const fs::path& entry : entries) fs::remove_all(entry, error);
}

bool WriteStateFile(const std::string& path, const std::string& text) {
  // Written beside the target, so the rename stays on one file system and readers see the old text
  // or the new, not a part of it.
  const std::string temporary = path + ".new" + std::to_string(::getpid());
  {
    // The inner scope closes the stream, and so flushes it, before the rename.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!(out << text)) return false;
  }
  std::error_code error;
  fs::rename(temporary, path, error);
  return !error;
}

}  // namespace win::detail
