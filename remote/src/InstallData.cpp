/*
 * Parses an install-data document once and answers later questions from the XML tree it keeps.
 * Load stores the product name and pointers to the install and validate elements, and the getters
 * look up their values below install on each call. Those pointers belong to the tree in document_,
 * so Clear resets them together with it, and Load clears before it reads.
 */
#include "InstallData.h"

#include <wx/log.h>
#include <wx/translation.h>
#include <wx/xml/xml.h>

#include "DocumentFile.h"

namespace pelremote {

namespace {

// The content of the element's first text or character-data child; empty without one.
wxString TextOf(const wxXmlNode* element) {
  if (!element) return wxString();
  for (const wxXmlNode* child = element->GetChildren(); child; child = child->GetNext())
    if (child->GetType() == wxXML_TEXT_NODE || child->GetType() == wxXML_CDATA_SECTION_NODE) return child->GetContent();
  return wxString();
}

}  // namespace

// Defined here, where wxXmlDocument is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete the tree.
InstallData::InstallData() = default;
InstallData::~InstallData() = default;

void InstallData::Clear() {
  document_.reset();
  product_.clear();
  install_ = nullptr;
  validate_ = nullptr;
  plugins_.clear();
}

bool InstallData::Load(const wxString& path) {
  Clear();
  auto document = std::make_unique<wxXmlDocument>();
  bool accepted = false;
  if (LoadDocumentFile(path, *document)) {
    wxXmlNode* root = document->GetRoot();
    wxString product = TextOf(FirstElementNamed(root, "product"));
    // Both the root name and a non-empty product are required; install and validate may each be
    // missing.
    if (!product.empty() && root->GetName() == "install-data") {
      product_ = product;
      install_ = FirstElementNamed(root, "install");
      validate_ = FirstElementNamed(root, "validate");
      if (validate_) {
        for (wxXmlNode* child = validate_->GetChildren(); child; child = child->GetNext())
          if (child->GetType() == wxXML_ELEMENT_NODE && child->GetName() == "plugin") plugins_.push_back(child);
      }
      accepted = true;
    }
  }
  if (!accepted) {
    Clear();
    wxLogError("%s", wxGetTranslation("Not a valid install data file: ") + path);
    return false;
  }
  // Moving the unique_ptr hands over the tree without moving its nodes, so the element pointers
  // taken above stay valid.
  document_ = std::move(document);
  return true;
}

wxString InstallData::GetInstallerFileName() const {
  return install_ ? TextOf(FirstElementNamed(install_, "installer-file-name")) : wxString();
}

bool InstallData::IsDiscInstaller() const {
  // With an install element, just the exact text "1" counts; a missing disc-installer gives false.
  return !install_ || TextOf(FirstElementNamed(install_, "disc-installer")) == "1";
}

std::vector<wxXmlNode*> InstallData::Fixers() const {
  std::vector<wxXmlNode*> fixers;
  if (!install_) return fixers;
  for (wxXmlNode* child = install_->GetChildren(); child; child = child->GetNext())
    if (child->GetType() == wxXML_ELEMENT_NODE && child->GetName() == "fixer-file-url") fixers.push_back(child);
  return fixers;
}

int InstallData::GetFixerCount() const { return static_cast<int>(Fixers().size()); }

wxString InstallData::GetFixer(int index, wxString& targetFolder) const {
  targetFolder.clear();
  const auto fixers = Fixers();
  // With two fixers, indexes 0 and 1 pass; 2 returns an empty URL and leaves targetFolder empty.
  if (index < 0 || static_cast<std::size_t>(index) >= fixers.size()) return wxString();
  targetFolder = fixers[static_cast<std::size_t>(index)]->GetAttribute("target-dir", wxString());
  return TextOf(fixers[static_cast<std::size_t>(index)]);
}

}  // namespace pelremote
