#pragma once
// The questions and choosers the launchers put to the user. Tests replace them to
// answer without a dialog.
#include <wx/string.h>

#include <functional>

class wxWindow;

namespace pelremote {

// A message box as the toolkit's message dialog: its buttons, icon and default button
// as the dialog's style, and labels for buttons that are not the toolkit's own (empty
// keeps the toolkit's label).
struct MessageRequest {
  wxWindow* parent = nullptr;
  wxString text;
  wxString caption;
  long style = 0;
  wxString yes, no, ok, cancel;
};

struct Prompts {
  std::function<bool(wxWindow* parent, const wxString& text, const wxString& caption)> askYesNo;
  // Answers wxID_YES, wxID_NO, wxID_OK or wxID_CANCEL.
  std::function<int(const MessageRequest& request)> message;
  // An existing file to open; `extension` is the default extension. Empty when nothing
  // was chosen.
  std::function<wxString(wxWindow* parent, const wxString& title, const wxString& folder, const wxString& file,
                         const wxString& extension, const wxString& filter)>
      chooseFile;
  // Empty when nothing was chosen.
  std::function<wxString(wxWindow* parent, const wxString& message, const wxString& folder)> chooseFolder;
  // A file to write, the extension given as default and as filter; asks before
  // overwriting. Empty when nothing was chosen.
  std::function<wxString(wxWindow* parent, const wxString& title, const wxString& folder, const wxString& file,
                         const wxString& extension)>
      chooseSaveFile;

  // The prompts in force (the toolkit's dialogs unless replaced).
  static Prompts& Current();
};

}  // namespace pelremote
