#pragma once
// The program's embedded web browser: a wxActiveX hosting the platform's web-browser
// control without its bars. It navigates to addresses and shows HTML texts held in
// memory, handed to the browser's document through a stream that puts "<html>" in front.
// Windows built on it bind the browser's events by name (wxActiveXEvent.h).
#include "OleInterfacePtr.h"
#include "wxActiveX.h"
#include "win/web_browser.h"

#include <wx/stream.h>

namespace pelremote {

class IStreamAdaptorBase;

class wxIEHtmlWin : public wxActiveX {
 public:
  wxIEHtmlWin(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = wxPanelNameStr);
  ~wxIEHtmlWin() override;

  // The outcome is not reported.
  void Navigate(const wxString& url);
  bool LoadHtmlString(const wxString& html);
  // Takes ownership of `stream`.
  bool LoadHtmlStream(wxInputStream* stream);
  // Takes the caller's reference to `adaptor`.
  bool LoadHtmlStream(IStreamAdaptorBase* adaptor);

 protected:
  void PrepareBrowser();

  OleInterfacePtr<win::IWebBrowser2> webBrowser_;
};

}  // namespace pelremote
