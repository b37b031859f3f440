#pragma once
// Replacing a file so that readers see either the old or the complete new contents.
#include <cstddef>

namespace VFoundation {

// Writes the bytes to a temporary file beside path, checks the write and the close,
// then renames it over path. On any failure the temporary file is removed, path is
// left as it was, and the result is false.
bool WriteFileAtomically(const char* path, const char* data, std::size_t size);

}  // namespace VFoundation
