#pragma once
// The help desk: a dialog showing the local help pages in a TavistoWindow. Its pages may
// hand over one kind of action document, "refresh-ip", which releases and renews the
// PC's address; installers are refused. Closing the window destroys it (each press of
// Help makes a new one).
#include <wx/dialog.h>

#include "TavistoNavigateEvent.h"

class wxBoxSizer;
class wxStatusBar;

namespace pelremote {

class TavistoWindow;

class HelpDeskBrowser : public wxDialog {
 public:
  static constexpr long kStyle =
      wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER;

  HelpDeskBrowser(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = kStyle);

  void RenewIpAddress();
  TavistoWindow* Browser() const { return browser_; }

 private:
  void CreateControls();
  void OnNavigate(TavistoNavigateEvent& event);
  void OnClose(wxCloseEvent& event);
  void Tell(const wxString& text);

  wxBoxSizer* sizer_ = nullptr;
  TavistoWindow* browser_ = nullptr;
  wxStatusBar* statusBar_ = nullptr;
};

}  // namespace pelremote
