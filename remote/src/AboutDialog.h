#pragma once
// The about box: the program's name, version and build date, and the copyright.
#include <wx/dialog.h>

namespace pelremote {

enum AboutDialogIds { ID_ABOUT_NAME = 10016, ID_ABOUT_VERSION = 10017, ID_ABOUT_COPYRIGHT = 10018 };

class AboutDialog : public wxDialog {
 public:
  AboutDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
              long style);
  void CreateControls();
  // "1.4.<build date>" as the about box shows it.
  static wxString VersionText();
};

}  // namespace pelremote
