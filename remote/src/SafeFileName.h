#pragma once
// Names that come from a server, made safe to save under: only the last component
// survives, and nothing that could name another folder or a device gets through.
#include <wx/string.h>

namespace pelremote {

// The part after the last "/" or "\"; empty when that is empty, "." or "..", or holds a
// control character.
wxString SafeFileName(const wxString& name);

// Folder and name joined by exactly one separator.
wxString JoinPath(const wxString& folder, const wxString& name);

}  // namespace pelremote
