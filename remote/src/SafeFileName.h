#pragma once
// Names that come from a server, made safe to save under: only the last component
// survives, and nothing that could name another folder or a device gets through.
#include <wx/string.h>

namespace pelremote {

// The part after the last "/" or "\"; empty when that is empty, "." or "..", or holds a
// control character.
wxString SafeFileName(const wxString& name);

// The file name a Content-Disposition header value gives, quoted or not, as the server
// sent it (still to be made safe); found tells whether the value names one at all.
wxString DispositionFileName(const wxString& header, bool* found);

// Folder and name joined by exactly one separator.
wxString JoinPath(const wxString& folder, const wxString& name);

}  // namespace pelremote
