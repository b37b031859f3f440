#pragma once
// Test access to the web-browser control's scripted backend: read what the control was
// asked and shows, and follow a link as a person would (BeforeNavigate2 first, so the host
// may cancel it) or as the page's script would. Only the scripted backend answers this interface.
#include <string>
#include <vector>

#include "win/api.h"
#include "win/com.h"
#include "win/web_browser.h"

namespace PELORIN_PLATFORM_API win {

inline constexpr IID IID_IScriptedBrowser{0x6D2B7E10, 0x51C4, 0x4F0A, {0x8B, 0x3E, 0x2C, 0x95, 0x17, 0xD4, 0x60, 0x31}};

class IScriptedBrowser : public IUnknown {
 public:
  // The page shown: its address and its HTML ("" for about:blank and for addresses that
  // are only recorded).
  virtual std::string Location() = 0;
  virtual std::string Html() = 0;
  // Every call the control received from its host, in order, e.g. "DoVerb -5",
  // "Navigate about:blank", "SetObjectRects 0 0 200 100", "put_MenuBar 0".
  virtual std::vector<std::string> Calls() = 0;
  // Follows the index-th <a href> of the page (counted from 0), resolved against the
  // page's address. E_INVALIDARG when the page has no such link.
  virtual HRESULT ClickLink(int index) = 0;
  // The page's own script sends the view to `url` (BeforeNavigate2 without navHyperlink).
  virtual HRESULT NavigateFromScript(const std::string& url) = 0;

 protected:
  ~IScriptedBrowser() = default;
};

}  // namespace win
