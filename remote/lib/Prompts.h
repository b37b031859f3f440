#pragma once
// The questions and choosers the launchers put to the user. Tests replace them to
// answer without a dialog.
#include <wx/string.h>

#include <functional>

class wxWindow;

namespace pelremote {

struct Prompts {
  std::function<bool(wxWindow* parent, const wxString& text, const wxString& caption)> askYesNo;
  std::function<wxString(wxWindow* parent, const wxString& title, const wxString& folder, const wxString& file,
                         const wxString& filter)>
      chooseFile;
  // Empty when nothing was chosen.
  std::function<wxString(wxWindow* parent, const wxString& message, const wxString& folder)> chooseFolder;

  // The prompts in force (the toolkit's dialogs unless replaced).
  static Prompts& Current();
};

}  // namespace pelremote
