#include "ProgramOnPath.h"

#include <wx/filename.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

namespace pelremote {

wxString ProgramOnPath(const wxString& name) {
  wxString search;
  if (!wxGetEnv("PATH", &search)) return wxString();
  wxStringTokenizer folders(search, ":", wxTOKEN_STRTOK);
  while (folders.HasMoreTokens()) {
    const wxString candidate = folders.GetNextToken() + "/" + name;
    if (wxFileName::FileExists(candidate)) return candidate;
  }
  return wxString();
}

}  // namespace pelremote
