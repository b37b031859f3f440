/*
 * Reads an action name and its parameters from an XML file. Load keeps the parsed tree and
 * remembers pointers to its parameter elements, from which GetParam reads values on demand; the
 * pointers are valid only as long as that tree is held.
 */
#include "ActionDocument.h"

#include <wx/xml/xml.h>

#include "DocumentFile.h"

namespace pelremote {

namespace {

// The element's first child when that is text; empty otherwise.
wxString FirstChildText(const wxXmlNode* element) {
  const wxXmlNode* child = element ? element->GetChildren() : nullptr;
  return child && child->GetType() == wxXML_TEXT_NODE ? child->GetContent() : wxString();
}

}  // namespace

ActionDocument::ActionDocument() = default;
// Defined here because destroying the held document needs its complete type, which the header only
// declares.
ActionDocument::~ActionDocument() = default;

bool ActionDocument::Load(const wxString& path) {
  // Everything is cleared first, so a failed load leaves no action or parameters from the previous
  // file.
  document_.reset();
  params_.clear();
  action_.clear();
  auto document = std::make_unique<wxXmlDocument>();
  if (!LoadDocumentFile(path, *document)) return false;
  wxXmlNode* root = document->GetRoot();
  wxString action = FirstChildText(FirstElementNamed(root, "action"));
  if (action.empty()) return false;
  if (wxXmlNode* params = FirstElementNamed(root, "params")) {
    for (wxXmlNode* child = params->GetChildren(); child; child = child->GetNext())
      if (child->GetType() == wxXML_ELEMENT_NODE && child->GetName() == "param") params_.push_back(child);
  }
  action_ = action;
  // Moving the pointer leaves the tree's nodes where they are, so the collected parameters stay
  // valid.
  document_ = std::move(document);
  return true;
}

wxString ActionDocument::GetParam(const wxString& name) const {
  for (const wxXmlNode* param : params_) {
    wxString value;
    // The first match decides, even when its text is empty.
    if (param->GetAttribute("name", &value) && value == name) return FirstChildText(param);
  }
  return wxString();
}

}  // namespace pelremote
