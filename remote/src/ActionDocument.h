#pragma once
// An action document: what a web page shown by the program hands over to make the
// program do something, an action name and named parameters. The callers decide what
// each action does, and must treat every document as coming from the network.
#include <wx/string.h>

#include <memory>
#include <vector>

class wxXmlDocument;
class wxXmlNode;

namespace pelremote {

class ActionDocument {
 public:
  ActionDocument();
  ~ActionDocument();
  ActionDocument(const ActionDocument&) = delete;
  ActionDocument& operator=(const ActionDocument&) = delete;

  // Replaces what was loaded; false, without a message, when the file holds no action.
  bool Load(const wxString& path);
  const wxString& GetAction() const { return action_; }
  // The value of the first parameter with exactly this name; empty when there is none.
  wxString GetParam(const wxString& name) const;

 private:
  std::unique_ptr<wxXmlDocument> document_;
  wxString action_;
  std::vector<wxXmlNode*> params_;
};

}  // namespace pelremote
