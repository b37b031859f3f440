#pragma once
// Reads the small XML documents that web pages hand over (install data, actions) from a
// file. They come from the network, so a file larger than a document can be, or nested
// deeper than one needs, is refused before the toolkit builds a tree.
#include <wx/string.h>

#include <cstddef>

class wxXmlDocument;
class wxXmlNode;

namespace pelremote {

// Far above any real document, far below what would strain memory.
constexpr std::size_t kMaxDocumentBytes = 1 << 20;
constexpr int kMaxDocumentDepth = 64;

// False when the file is missing, too large, too deep or not XML; the toolkit's own
// parse messages are kept quiet (the callers report in their own words).
bool LoadDocumentFile(const wxString& path, wxXmlDocument& document);

// The first element child of parent with the name, or null.
wxXmlNode* FirstElementNamed(const wxXmlNode* parent, const wxString& name);

}  // namespace pelremote
