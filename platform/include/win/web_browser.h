#pragma once
// The web-browser control: an in-process module of this layer (libpelorin-browser.so),
// found through its class key like any registered class, or beside the layer's library
// when no key names it. The value "Backend" under the class key picks how pages are
// shown: "engine" (default) shows them in a real page engine inside the host's toolkit
// window (without a toolkit application there is none, and the scripted pages serve);
// "scripted" reads file URLs itself, records other addresses without fetching them and
// draws the address and title through GDI, for tests. Both fire the browser events in the same order: BeforeNavigate2
// (a host that sets Cancel stops the navigation), then NavigateComplete2, TitleChange and DocumentComplete, or
// NavigateError.
//
// The control is an embedded object (win/ole_objects.h); its class information names
// IWebBrowser2 as its default interface and DWebBrowserEvents2 as its default source.
#include <string>

#include "win/api.h"
#include "win/oleauto.h"

namespace PELORIN_PLATFORM_API win {

inline constexpr CLSID CLSID_WebBrowser{0x8856F961, 0x340A, 0x11D0, {0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2}};
inline constexpr IID IID_IWebBrowser2{0xD30C1661, 0xCDAF, 0x11D0, {0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E}};
inline constexpr IID DIID_DWebBrowserEvents2{
    0x34A715A0, 0x6587, 0x11D0, {0x92, 0x4A, 0x00, 0x20, 0xAF, 0xC7, 0xAC, 0x4D}};

// Event members of DWebBrowserEvents2.
inline constexpr DISPID DISPID_TITLECHANGE = 113;
inline constexpr DISPID DISPID_BEFORENAVIGATE2 = 250;
inline constexpr DISPID DISPID_NAVIGATECOMPLETE2 = 252;
inline constexpr DISPID DISPID_DOCUMENTCOMPLETE = 259;
inline constexpr DISPID DISPID_NAVIGATEERROR = 271;

// Status codes NavigateError reports.
inline constexpr LONG INET_E_RESOURCE_NOT_FOUND = static_cast<LONG>(0x800C0005u);
inline constexpr LONG INET_E_UNKNOWN_PROTOCOL = static_cast<LONG>(0x800C000Du);
inline constexpr LONG INET_E_DOWNLOAD_FAILURE = static_cast<LONG>(0x800C0008u);

// Navigate flags. BeforeNavigate2 carries navHyperlink when a person's click or key on a
// link of the page shown (not of a frame in it) started the navigation: the page engine
// reports a link click with a person's gesture, to the link that person's click hit, and
// nothing else was asked about in between. Scripts, forms, history steps, reloads,
// redirects and refreshes never carry it, whatever was clicked before.
// While BeforeNavigate2 asks about a navigation a page started, LocationURL names that
// page, as a browser that has not left it yet does, whatever the view shows by then.
inline constexpr LONG navNoReadFromCache = 0x4;
inline constexpr LONG navHyperlink = 0x40;

// The members this layer's control offers, in their published relative order. Navigate
// fires BeforeNavigate2 before it returns; the bar switches change nothing that a host
// of this layer can see (there are no bars).
class IWebBrowser2 : public IDispatch {
 public:
  virtual HRESULT Navigate(BSTR url, VARIANT* flags, VARIANT* targetFrame, VARIANT* postData, VARIANT* headers) = 0;
  // The current page's document: an IDispatch that also offers IPersistStreamInit.
  virtual HRESULT get_Document(IDispatch** document) = 0;
  virtual HRESULT get_LocationURL(BSTR* url) = 0;
  virtual HRESULT put_StatusBar(VARIANT_BOOL on) = 0;
  virtual HRESULT put_ToolBar(int on) = 0;
  virtual HRESULT put_MenuBar(VARIANT_BOOL on) = 0;
  virtual HRESULT put_RegisterAsBrowser(VARIANT_BOOL on) = 0;
  virtual HRESULT put_RegisterAsDropTarget(VARIANT_BOOL on) = 0;
  virtual HRESULT put_AddressBar(VARIANT_BOOL on) = 0;

 protected:
  ~IWebBrowser2() = default;
};

// Registers the module at `modulePath` as the web-browser class for the current user,
// with `backend` ("engine" or "scripted"): what a program's setup and each test do.
// Answers the registry's error code.
LONG RegisterWebBrowser(const std::string& modulePath, const char* backend);

}  // namespace win
