#pragma once
// The process's current folder, read afresh on every call.
#include <string>

namespace win::detail {

// Empty when the folder cannot be read (removed, or no permission on a parent).
std::string CurrentDirectory();

}  // namespace win::detail
