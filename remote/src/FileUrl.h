#pragma once
// Local files as "file:" addresses and back: the one codec for local pages, downloaded
// files handed to the windows that own them, and the paths those windows read back.
// Paths are native; "%", "#", "?", spaces, control characters and non-ASCII bytes are
// percent-encoded.
#include <wx/string.h>

namespace pelremote {

// "file://" followed by the encoded absolute path ("/tmp/a b.xml" gives
// "file:///tmp/a%20b.xml").
wxString FileUrlFromPath(const wxString& path);
// The decoded path of a "file:" address (any case of the scheme, an empty or "localhost"
// authority); empty for any other address or a path holding a NUL.
wxString PathFromFileUrl(const wxString& url);

}  // namespace pelremote
