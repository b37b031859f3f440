/*
 * Reads a whole XML file into memory, checks its size and nesting there and only then lets
 * wxWidgets parse it; a second helper finds a child element by name.
 */
#include "DocumentFile.h"

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>

#include <fstream>
#include <iterator>
#include <string>

#include "ReplyNesting.h"

namespace pelremote {

bool LoadDocumentFile(const wxString& path, wxXmlDocument& document) {
  std::ifstream in(path.utf8_string(), std::ios::binary);
  if (!in) return false;
  std::string text;
  char block[4096];
  // The last read comes up short and fails but still delivers bytes: a file of 5000 arrives as
  // 4096 and then 904.
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    text.append(block, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxDocumentBytes) return false;
  }
  if (!ReplyNestingWithin(text, kMaxDocumentDepth)) return false;
  wxMemoryInputStream stream(text.data(), text.size());
  wxLogNull quiet;
  return document.Load(stream, "UTF-8") && document.GetRoot();
}

wxXmlNode* FirstElementNamed(const wxXmlNode* parent, const wxString& name) {
  for (wxXmlNode* child = parent->GetChildren(); child; child = child->GetNext())
    if (child->GetType() == wxXML_ELEMENT_NODE && child->GetName() == name) return child;
  return nullptr;
}

}  // namespace pelremote
