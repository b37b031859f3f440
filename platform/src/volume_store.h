#pragma once
// The drive table under $WIN_ROOT: $WIN_ROOT/drives/<letter>/ is a drive's root folder
// (the disc's contents while one is in) and $WIN_ROOT/volumes/<letter>/ its state: "type",
// "label" (present while a disc is in), "in-use" (present while the disc is used) and
// "steps" (one volume control step a line). Files are replaced by rename, so another
// process never reads half a value.
#include <optional>
#include <string>
#include <vector>

#include "win/types.h"

namespace win::detail {

// Drive letters in order, upper case.
std::vector<char> DriveLetters();
// The letter of the drive whose root is `root` (trailing "/" optional), if any.
std::optional<char> DriveOfRoot(const std::string& root);
// The letter of the drive whose root holds `path`, if any.
std::optional<char> DriveOfPath(const std::string& path);

std::string DriveRoot(char letter);  // ends in "/"
std::string VolumeStateFolder(char letter);
UINT StoredDriveType(char letter);
// The label while a disc is in.
std::optional<std::string> DiscLabel(char letter);
bool DiscInUse(char letter);
void RecordVolumeStep(char letter, const std::string& step);
// Takes the disc out: the root folder is emptied and the label forgotten.
void RemoveDisc(char letter);
// Writes `text` to `path` through a temporary file and a rename.
bool WriteStateFile(const std::string& path, const std::string& text);

}  // namespace win::detail
