#include "PlaceholderName.h"

namespace pelremote {

bool IsPlaceholderName(const wxString& server) {
  wxString name = server.Lower();
  // "name:port", as the store's setting may give it.
  if (const int colon = name.Find(':'); colon != wxNOT_FOUND) name.Truncate(static_cast<std::size_t>(colon));
  // A fully qualified name's final dot changes nothing.
  if (name.EndsWith(".")) name.RemoveLast();
  for (const char* reserved : {".example", ".invalid", ".test"})
    if (name.EndsWith(reserved) || name == wxString(reserved).Mid(1)) return true;
  return false;
}

}  // namespace pelremote
