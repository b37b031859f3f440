#pragma once
// The machine-state root, the known folders below it and environment expansion.
// Paths are native Linux paths with '/'.
#include <string>

#include "win/api.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {

// $WIN_ROOT, else ${XDG_DATA_HOME:-$HOME/.local/share}/pelorin/winroot, without a
// trailing '/'. The environment is read on every call; the folder is created when missing.
std::string WinRoot();

// An absolute form of `path`: a relative path is taken from the current folder, without
// "." segments and doubled slashes; ".." stays, since through a symbolic link it does not
// simply cancel the segment before it. An absolute path comes back unchanged, and so does
// a relative one when the current folder cannot be read.
std::string FullPath(const std::string& path);

enum class KnownFolderId {
  ProgramFiles,        // %ProgramFiles%, else "<root>/Program Files"
  CommonProgramFiles,  // %CommonProgramFiles%, else "<root>/Program Files/Common Files"
  Temp,                // %TMP%, then %TEMP%, else "<root>/Temp"
};

// The folder's path without a trailing '/'; the folder is created when missing.
std::string KnownFolder(KnownFolderId id);
// The same path, with nothing created: for a text that only names the folder.
std::string KnownFolderPath(KnownFolderId id);

// Replaces every %NAME% by the variable's value (names compared ignoring case);
// %ProgramFiles%, %CommonProgramFiles%, %TEMP% and %TMP% fall back to the folders
// below the root when unset. Unknown names stay as written, "%NAME%" included.
// Returns the size of the result including its NUL. When that exceeds `size`, nothing
// is written to `dst` and the needed size is returned (dst may then be null).
// A null `src` returns 0 with ERROR_INVALID_PARAMETER.
DWORD ExpandEnvironmentStrings(const char* src, char* dst, DWORD size);

// The temporary folder with a trailing '/': %TMP%, then %TEMP%, else "<root>/Temp".
// Returns the length written without the NUL; when the buffer is too small, nothing is
// written and the size needed including the NUL is returned.
DWORD GetTempPath(DWORD size, char* buffer);

}  // namespace win
