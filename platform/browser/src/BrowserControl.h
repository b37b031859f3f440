/*
 * Declares one COM object that serves a host through OLE embedding, in-place activation, drawing,
 * type information, events and IWebBrowser2, with one reference count behind them. Pages live in
 * the PageBackend it owns, which reports back through the privately inherited PageEvents, so calls
 * arrive from the host on the public interfaces and from the pages on the private overrides.
 * AllowNavigation is the event with an answer: the engine backend keeps a navigation waiting until
 * it returns. Both directions share the private fields.
 */
#pragma once
// The web-browser control: an embedded object that activates in place in its host's
// window, navigates and fires the browser events to the sinks its host advised. How
// pages are shown is its backend's business (PageBackend.h).
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BrowserDocument.h"
#include "PageBackend.h"
#include "win/ole_objects.h"
#include "win/testing/web_browser.h"
#include "win/type_info.h"
#include "win/web_browser.h"

namespace browser {

// The single QueryInterface, AddRef and Release override those of the interface bases, so a
// reference taken through one interface keeps the whole object alive. PageEvents is a private
// base: outside code cannot convert a control to it and raise page events itself.
class BrowserControl final : public win::IOleObject,
                             public win::IOleInPlaceObject,
                             public win::IOleInPlaceActiveObject,
                             public win::IViewObject,
                             public win::IProvideClassInfo,
                             public win::IConnectionPointContainer,
                             public win::IWebBrowser2,
                             public win::IScriptedBrowser,
                             private PageEvents {
 public:
  // The class factory picks Scripted only when the registry value reads "scripted" in any letter
  // case; other text, or no value, gives Engine.
  enum class Backend { Scripted, Engine };
  // One reference, owned by the caller.
  explicit BrowserControl(Backend backend);

  // IUnknown
  win::HRESULT QueryInterface(const win::IID& iid, void** object) override;
  win::ULONG AddRef() override { return ++count_; }
  win::ULONG Release() override;

  // IOleObject
  win::HRESULT SetClientSite(win::IOleClientSite* site) override;
  win::HRESULT GetClientSite(win::IOleClientSite** site) override;
  win::HRESULT SetHostNames(const win::OLECHAR* app, const win::OLECHAR* object) override;
  win::HRESULT Close(win::DWORD saveOption) override;
  win::HRESULT DoVerb(win::LONG verb, win::MSG* message, win::IOleClientSite* site, win::LONG index, win::HWND parent,
                      const win::RECT* position) override;
  win::HRESULT SetExtent(win::DWORD aspect, win::SIZEL* size) override;
  win::HRESULT GetExtent(win::DWORD aspect, win::SIZEL* size) override;
  win::HRESULT Advise(win::IAdviseSink* sink, win::DWORD* connection) override;
  win::HRESULT Unadvise(win::DWORD connection) override;
  win::HRESULT GetMiscStatus(win::DWORD aspect, win::DWORD* status) override;

  // IOleWindow, IOleInPlaceObject, IOleInPlaceActiveObject
  win::HRESULT GetWindow(win::HWND* hwnd) override;
  win::HRESULT ContextSensitiveHelp(win::BOOL enterMode) override;
  win::HRESULT InPlaceDeactivate() override;
  win::HRESULT UIDeactivate() override;
  win::HRESULT SetObjectRects(const win::RECT* position, const win::RECT* clip) override;
  win::HRESULT TranslateAccelerator(win::MSG* message) override;
  win::HRESULT OnFrameWindowActivate(win::BOOL activate) override;

  // IViewObject
  win::HRESULT Draw(win::DWORD aspect, win::LONG index, void* aspectInfo, void* targetDevice, win::HDC targetDc,
                    win::HDC drawDc, const win::RECT* bounds, const win::RECT* windowBounds,
                    win::BOOL (*cont)(std::uintptr_t), std::uintptr_t contArg) override;

  // IProvideClassInfo, IConnectionPointContainer
  win::HRESULT GetClassInfo(win::ITypeInfo** info) override;
  win::HRESULT FindConnectionPoint(const win::IID& iid, win::IConnectionPoint** point) override;

  // IDispatch of IWebBrowser2
  win::HRESULT GetTypeInfoCount(win::UINT* count) override;
  win::HRESULT GetTypeInfo(win::UINT index, win::LCID locale, win::ITypeInfo** info) override;
  win::HRESULT GetIDsOfNames(const win::IID& iid, win::LPOLESTR* names, win::UINT count, win::LCID locale,
                             win::DISPID* ids) override;
  // BrowserInterfaceInfo publishes the ids for these calls, for example 104 for Navigate and 211
  // for LocationURL.
  win::HRESULT Invoke(win::DISPID id, const win::IID& iid, win::LCID locale, win::WORD flags, win::DISPPARAMS* params,
                      win::VARIANT* result, win::EXCEPINFO* exception, win::UINT* argumentError) override;

  // IWebBrowser2
  win::HRESULT Navigate(win::BSTR url, win::VARIANT* flags, win::VARIANT* targetFrame, win::VARIANT* postData,
                        win::VARIANT* headers) override;
  win::HRESULT get_Document(win::IDispatch** document) override;
  win::HRESULT get_LocationURL(win::BSTR* url) override;
  win::HRESULT put_StatusBar(win::VARIANT_BOOL on) override;
  // Takes an int where the neighbouring setters take a VARIANT_BOOL. BrowserInterfaceInfo declares
  // the parameter as VT_INT to match, so the two have to change together.
  win::HRESULT put_ToolBar(int on) override;
  win::HRESULT put_MenuBar(win::VARIANT_BOOL on) override;
  win::HRESULT put_RegisterAsBrowser(win::VARIANT_BOOL on) override;
  win::HRESULT put_RegisterAsDropTarget(win::VARIANT_BOOL on) override;
  win::HRESULT put_AddressBar(win::VARIANT_BOOL on) override;

  // IScriptedBrowser
  std::string Location() override;
  std::string Html() override;
  std::vector<std::string> Calls() override;
  win::HRESULT ClickLink(int index) override;
  win::HRESULT NavigateFromScript(const std::string& url) override;

 private:
  // Private, so outside code can neither delete a control nor put one on the stack; holders give
  // up their reference with Release.
  ~BrowserControl();

  // PageEvents
  bool AllowNavigation(const PageNavigation& navigation) override;
  // The engine backend passes the page the event belongs to, which can differ from the view's
  // address once another page has been asked for.
  void Navigated(const std::string& url) override;
  void TitleChanged(const std::string& title) override;
  void Loaded(const std::string& url) override;
  // From the engine backend, statusCode is INET_E_RESOURCE_NOT_FOUND for a missing page and
  // INET_E_DOWNLOAD_FAILURE for other errors.
  void Failed(const std::string& url, long statusCode) override;
  void WindowMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;

  void Record(std::string call);
  win::HRESULT ActivateInPlace(win::IOleClientSite* site, win::HWND parent, const win::RECT* position, bool ui);
  // BeforeNavigate2 for a navigation away from `origin`: true when no sink cancelled.
  // While the sinks are asked, LocationURL names `origin`, as a browser that has not left
  // its page yet does.
  bool FireBeforeNavigate(const std::string& url, long flags, const std::string& origin);
  // In BrowserEventsInfo, NavigateComplete2 and DocumentComplete take just the browser and an
  // address; NavigateError also carries a frame, a status code and a cancel flag.
  void FireWithUrl(win::DISPID id, const std::string& url);

  // Starts at 1 for the creator. In the factory a successful QueryInterface makes it 2 and the
  // Release after it leaves 1 for the caller.
  std::atomic<win::ULONG> count_{1};
  Backend kind_;
  // The engine backend keeps a plain reference to this object's PageEvents side, so it must not
  // outlive the control. MakeEnginePages returns null when the process has no wxTheApp.
  std::unique_ptr<PageBackend> pages_;
  win::DispatchEventPoint* events_;
  // Counted apart from the control, so a host can still hold the document after the control is
  // gone; BrowserDocument::Detach cuts its callback for that case.
  BrowserDocument* document_;
  // This and the two pointers below are raw, so a reference held through them has to be released
  // by hand.
  win::IOleClientSite* clientSite_ = nullptr;
  win::IOleInPlaceSite* inPlaceSite_ = nullptr;
  win::IOleInPlaceFrame* frame_ = nullptr;
  // OLE treats in-place active and UI active as two states, the second built on the first; this
  // flag is for the second.
  bool uiActive_ = false;
  win::HWND window_ = nullptr;
  win::SIZEL extent_{0, 0};
  struct AdviseSinkEntry {
    win::DWORD cookie;
    win::IAdviseSink* sink;
  };
  std::vector<AdviseSinkEntry> adviseSinks_;
  // Starts at 1 because OLE uses 0 to mean no connection.
  win::DWORD nextAdviseCookie_ = 1;
  std::vector<std::string> calls_;
  // The page a navigation comes from, while BeforeNavigate2 asks about it.
  std::optional<std::string> origin_;
};

}  // namespace browser
