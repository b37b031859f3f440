#pragma once
// Whole-file reads and writes of the configuration program. A file is never rewritten in
// place: the new bytes go to a temporary file beside it, which is renamed over it, so a
// host that has the old file mapped keeps reading it intact.
#include <string>

// False when `path` is not a regular file that can be read whole.
bool ReadWholeFile(const std::string& path, std::string* bytes);
// Puts `bytes` in place of `target` (created when missing); false, leaving no temporary
// file, when that fails.
bool ReplaceWholeFile(const std::string& target, const std::string& bytes);
