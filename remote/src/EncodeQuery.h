#pragma once
// The encoding of the store page's query text: base64 over the store's own alphabet
// ("*" and "-" in place of "+" and "/"), padded with "=". An encoding, not protection:
// nothing secret belongs in the query.
#include <wx/string.h>

#include <cstddef>

namespace pelremote {

// With line breaks, CR LF follows every 72nd symbol (padding included).
wxString EncodeQuery(const unsigned char* bytes, std::size_t length, bool lineBreaks);

}  // namespace pelremote
