#pragma once
// An install-data document: what the store hands over to describe one plug-in
// installation (the product, its installer, extra "fixer" files for the unit) or a
// validation (the plug-ins to check). The same file goes to the unit, which reads it too.
#include <wx/string.h>

#include <memory>
#include <vector>

class wxXmlDocument;
class wxXmlNode;

namespace pelremote {

class InstallData {
 public:
  InstallData();
  ~InstallData();
  InstallData(const InstallData&) = delete;
  InstallData& operator=(const InstallData&) = delete;

  // Replaces whatever was loaded. A file that is no install-data document is reported
  // through the error log as "Not a valid install data file: " and its path.
  bool Load(const wxString& path);

  const wxString& GetProduct() const { return product_; }
  bool HasInstall() const { return install_ != nullptr; }
  bool HasValidate() const { return validate_ != nullptr; }
  wxString GetInstallerFileName() const;
  // True without an install element: such a document names no file on the PC.
  bool IsDiscInstaller() const;
  int GetFixerCount() const;
  // The index-th fixer URL, counted from 0, and its target folder on the unit (empty
  // when not given); an empty URL when there is no such fixer.
  wxString GetFixer(int index, wxString& targetFolder) const;

 private:
  void Clear();
  std::vector<wxXmlNode*> Fixers() const;

  std::unique_ptr<wxXmlDocument> document_;
  wxString product_;
  wxXmlNode* install_ = nullptr;
  wxXmlNode* validate_ = nullptr;
  std::vector<wxXmlNode*> plugins_;
};

}  // namespace pelremote
