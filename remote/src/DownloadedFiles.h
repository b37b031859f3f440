#pragma once
// The files this run of the program downloaded and saved. A store page may name only
// these (or a file on the installation disc) as something to copy to the unit: any
// other path it names is a file of the PC the page has no business with. GUI thread only.
#include <wx/string.h>

namespace pelremote {

class DownloadedFiles {
 public:
  // Recorded by the downloads when a file has been saved under `path`.
  static void Add(const wxString& path);
  // True when `path` names, lexically, a file recorded by this run that is still a file
  // of its own (not since replaced by a link).
  static bool Contains(const wxString& path);
};

}  // namespace pelremote
