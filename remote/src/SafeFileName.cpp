#include "SafeFileName.h"

namespace pelremote {

wxString SafeFileName(const wxString& name) {
  const size_t cut = name.find_last_of("/\\");
  const wxString base = cut == wxString::npos ? name : name.substr(cut + 1);
  if (base.empty() || base == "." || base == "..") return wxString();
  for (const wxUniChar c : base)
    if (c.GetValue() < 0x20 || c.GetValue() == 0x7f) return wxString();
  return base;
}

wxString JoinPath(const wxString& folder, const wxString& name) {
  if (folder.empty() || folder.EndsWith("/")) return folder + name;
  return folder + "/" + name;
}

}  // namespace pelremote
