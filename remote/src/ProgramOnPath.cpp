// The layer's header first: the toolkit's GTK headers define TRUE and FALSE as macros.
#include "win/program_search.h"
#include "win/program_trust.h"

#include "ProgramOnPath.h"

#include <wx/filename.h>

namespace pelremote {

wxString ProgramOnPath(const wxString& name) {
  for (const std::string& folder : win::SearchPathFolders()) {
    const wxString candidate = wxString::FromUTF8(folder) + "/" + name;
    if (wxFileName::FileExists(candidate) && win::WhyNotTrusted(candidate.utf8_string()).empty()) return candidate;
  }
  return wxString();
}

}  // namespace pelremote
