/*
 * Reduces names sent by a server to a bare file name and joins it to a folder.
 * DispositionFileName() only extracts, so its result must pass through SafeFileName() before
 * JoinPath().
 */
#include "SafeFileName.h"

namespace pelremote {

wxString SafeFileName(const wxString& name) {
  // Both separators count: "a/b\c.exe" gives "c.exe".
  const size_t cut = name.find_last_of("/\\");
  const wxString base = cut == wxString::npos ? name : name.substr(cut + 1);
  if (base.empty() || base == "." || base == "..") return wxString();
  for (const wxUniChar c : base)
    if (c.GetValue() < 0x20 || c.GetValue() == 0x7f) return wxString();
  return base;
}

wxString DispositionFileName(const wxString& header, bool* found) {
  const int at = header.Find("filename=");
  *found = at != wxNOT_FOUND;
  if (!*found) return wxString();
  // 9 is the length of "filename=".
  wxString rest = header.Mid(static_cast<size_t>(at) + 9);
  if (rest.StartsWith("\"")) {
    rest = rest.Mid(1);
    // A missing closing quote keeps the remainder.
    const size_t quote = rest.find('"');
    return quote == wxString::npos ? rest : rest.Left(quote);
  }
  const size_t semicolon = rest.find(';');
  if (semicolon != wxString::npos) rest = rest.Left(semicolon);
  return rest.Trim();
}

wxString JoinPath(const wxString& folder, const wxString& name) {
  if (folder.empty() || folder.EndsWith("/")) return folder + name;
  return folder + "/" + name;
}

}  // namespace pelremote
