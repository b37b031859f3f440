#pragma once
// Whether a program found beside a plug-in, in a registered place or on a path is one the
// person's own system put there. A plug-in may lie in a studio's shared folder, and what
// another user can put or change on the way to a program runs as the person when started.
#include <string>

#include "win/api.h"

namespace PELORIN_PLATFORM_API win {

// Empty when `path` is absolute and neither the file nor any folder from / down to it, as
// written and as its links lead, can be changed by anyone but the person (the process's
// real uid) and root; else why not, for a person ("/shared/vst can be written by other
// users", "... belongs to user 1234, neither you nor root"). A sticky folder such as /tmp
// counts as closed: others cannot replace what they do not own in it, and what lies
// below it is checked in turn. A folder or file writable by the group counts as open,
// except in the person's own private group, which Debian makes for each user.
std::string WhyNotTrusted(const std::string& path);

}  // namespace win
