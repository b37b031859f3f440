#pragma once
// The store and help windows' browser as their owners see it: a web-browser window that
// opens addresses and shows HTML texts.
#include "wxIEHtmlWin.h"

namespace pelremote {

class TavistoWindowInterface : public wxIEHtmlWin {
 public:
  using wxIEHtmlWin::wxIEHtmlWin;

  virtual void OpenUrl(const wxString& url) = 0;
  virtual bool ShowHtml(const wxString& html) = 0;
};

}  // namespace pelremote
