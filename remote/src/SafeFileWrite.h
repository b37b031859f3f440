#pragma once
// Writing a file into a folder others may write too (the temporary folder): the bytes go
// into a fresh file of our own beside the target, private to the user (0600), which then
// takes the target's name in one step. A link planted at the name is replaced, never
// followed; a file already there is replaced whole, never opened or cut short; a reader
// sees the old file or the new one, never half of one.
#include <wx/string.h>

#include <cstddef>

namespace pelremote {

// False when the file could not be written or could not take the name (a folder there,
// or another user's file in a sticky folder); errno tells why, and nothing is left behind.
bool WriteFileSafely(const wxString& path, const char* data, std::size_t size);

}  // namespace pelremote
