/*
 * Patches a copy held in memory, so a source that cannot be read leaves the target untouched.
 */
#include "PatchCopyFile.h"

#include "MessageBoxes.h"
#include "PlaceholderConfig.h"
#include "WholeFiles.h"

bool PatchCopyFile(const std::string& source, const std::string& target, std::string_view placeholder,
                   std::string_view replacement) {
  std::string bytes;
  if (!ReadWholeFile(source, &bytes)) {
    AlertBox("Error opening source file: " + source);
    return false;
  }
  // Patch keeps the length, so offsets inside the file stay valid.
  placeholder::Patch(bytes, placeholder, replacement);
  if (!ReplaceWholeFile(target, bytes)) {
    AlertBox("Error opening target file: " + target);
    return false;
  }
  return true;
}
