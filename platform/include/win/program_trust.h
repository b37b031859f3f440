#pragma once
// Whether a program found beside a plug-in, in a registered place or on a path is one the
// person's own system put there. A plug-in may lie in a studio's shared folder, and what
// another user can put or change on the way to a program runs as the person when started.
#include <string>

#include "win/api.h"

namespace PELORIN_PLATFORM_API win {

// Empty when `path` is absolute and no name the system reads to reach it can be changed
// by anyone but the person (the process's real uid) and root: / and every folder down,
// every link on the way (by its own owner, then where it leads, folder by folder) and the
// file. Else why not, for a person ("/shared/vst can be written by other users", "...
// belongs to user 1234, neither you nor root"). Writable counts by the mode bits and by
// the access list (a list may let a user or group write while the mode bits look closed).
// So a program started by `path` after the check is the one checked: nobody else can swap
// a link or a file on the way in between. A sticky folder such as /tmp counts as closed:
// others cannot replace what they do not own in it, and what lies below it is checked in
// turn. A folder or file writable by the group counts as open, except in the person's own
// private group, which Debian makes for each user.
std::string WhyNotTrusted(const std::string& path);

}  // namespace win
