#pragma once
// Which running program an account or a share belongs to: the text the program writes
// into the object's comment ("... process <id>"), so that the start-up clean-up of
// another instance can tell a live instance's object from one a crash left behind.
#include <wx/string.h>

namespace pelremote {

class OwnerMark {
 public:
  // `text` followed by " (process <id>)" with this process's id.
  static wxString Append(const wxString& text);
  // Whether `marked` is `text` followed by a process mark (or is `text` alone: an object
  // of an earlier version, which had no mark).
  static bool Matches(const wxString& marked, const wxString& text);
  // True when `marked` names a process that is still running (this one included).
  static bool OwnerAlive(const wxString& marked);
};

}  // namespace pelremote
