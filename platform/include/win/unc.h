#pragma once
// Network paths "\\host\share\rest". Shares are folders (or links to folders) under
// $WIN_ROOT/unc/<host>/<share>; nothing here reaches a real file server.
#include <string>

#include "win/api.h"

namespace PELORIN_PLATFORM_API win {

// True for a text that starts with two backslashes.
bool IsUncPath(const std::string& path);

// The local path a network path stands for: the share's folder followed by the rest,
// its backslashes turned into '/'. Host and share compare ignoring case; repeated
// separators are tolerated. Empty, with the last error set, when the path is not a
// network path, a component holds '/', NUL or a control character or is "." or ".."
// (ERROR_BAD_PATHNAME), or the share is unknown (ERROR_PATH_NOT_FOUND).
std::string UncToLocalPath(const std::string& unc);

// Makes `folder` the share \\host\share (a link in the share table, replacing an older
// one). False, with the last error set, for a host or share name that is not a plain
// component or a folder that does not exist.
bool RegisterUncShare(const std::string& host, const std::string& share, const std::string& folder);

}  // namespace win
