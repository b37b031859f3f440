/*
 * Test helpers that keep drives and discs as folders and small state files reached through the
 * functions of volume_store.h, with no state in memory here. AddDrive has to come first, because
 * InsertDisc refuses a letter with no stored type. An inserted disc is a copy of a folder plus a
 * label file, and the volume control steps recorded for the drive are read back from its "steps"
 * file.
 */
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "volume_store.h"
#include "win/testing/autoplay.h"
#include "win/testing/volumes.h"
#include "win/volume.h"

namespace win::testing {

namespace fs = std::filesystem;

// Wipes both folders first, so a letter used before starts with no disc, marker or steps.
std::string AddDrive(char letter, UINT type) {
  std::error_code error;
  const std::string root = detail::DriveRoot(letter);
  const std::string state = detail::VolumeStateFolder(letter);
  fs::remove_all(root, error);
  fs::remove_all(state, error);
  fs::create_directories(root, error);
  fs::create_directories(state, error);
  detail::WriteStateFile(state + "type", std::to_string(type));
  return root;
}

BOOL InsertDisc(char letter, const std::string& contents, const std::string& label) {
  std::error_code error;
  if (detail::StoredDriveType(letter) == DRIVE_UNKNOWN || !fs::is_directory(contents, error)) return FALSE;
  // The former disc goes first, or its files would mix with the new ones.
  detail::RemoveDisc(letter);
  fs::copy(contents, detail::DriveRoot(letter), fs::copy_options::recursive, error);
  if (error) return FALSE;
  // The label is written after the copy, so a disc counts as present only once its contents are
  // there.
  if (!detail::WriteStateFile(detail::VolumeStateFolder(letter) + "label", label)) return FALSE;
  // The shell asks whether to play every disc that arrives.
  QueryAutoPlay(letter);
  return TRUE;
}

void SetDiscInUse(char letter, bool inUse) {
  const std::string marker = detail::VolumeStateFolder(letter) + "in-use";
  if (inUse) {
    detail::WriteStateFile(marker, "");
  } else {
    std::error_code error;
    fs::remove(marker, error);
  }
}

std::vector<std::string> VolumeSteps(char letter) {
  std::vector<std::string> steps;
  std::ifstream in(detail::VolumeStateFolder(letter) + "steps");
  for (std::string line; std::getline(in, line);) steps.push_back(line);
  return steps;
}

}  // namespace win::testing
