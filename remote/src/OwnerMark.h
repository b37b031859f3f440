#pragma once
// Which running program an account or a share belongs to: the text the program writes
// into the object's comment ("... (process <id> started <ticks>)"), so that the start-up
// clean-up of another instance can tell a live instance's object from one a crash left
// behind. The start time (clock ticks after boot) keeps a reused process id from being
// taken for the owner.
#include <wx/string.h>

namespace pelremote {

class OwnerMark {
 public:
  // `text` followed by " (process <id> started <ticks>)" for this process.
  static wxString Append(const wxString& text);
  // Whether `marked` is `text` followed by a process mark (with or without a start time),
  // or is `text` alone: an object of an earlier version, which had no mark.
  static bool Matches(const wxString& marked, const wxString& text);
  // True when `marked` names a process that is still running (this one included) and,
  // when the mark has a start time, that process started then. A mark with an id alone
  // is taken at its word.
  static bool OwnerAlive(const wxString& marked);
  // True when `marked` is `text` marked by this very process.
  static bool IsMine(const wxString& marked, const wxString& text);
};

}  // namespace pelremote
