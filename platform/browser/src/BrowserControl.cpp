#include "BrowserControl.h"

#include <cstdio>
#include <utility>

#include "BrowserTypes.h"
#include "PageText.h"

namespace browser {

using namespace win;

namespace {

constexpr DWORD kMiscStatus = 0x20191;  // set client site first, activate when visible, inside-out, ...
constexpr HRESULT OLEOBJ_S_INVALIDVERB = 0x00040180;
constexpr HRESULT DV_E_DVASPECT = static_cast<HRESULT>(0x8004006Bu);

std::string RectText(const RECT& r) {
  char text[64];
  std::snprintf(text, sizeof text, "%d %d %d %d", r.left, r.top, r.right, r.bottom);
  return text;
}

VARIANT Text(const std::string& text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = BstrFromUtf8(text);
  return v;
}

VARIANT Reference(VARIANT* target) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_VARIANT | VT_BYREF;
  v.pvarVal = target;
  return v;
}

// The optional numeric argument of a call, 0 when absent or not a number.
long NumberOf(const VARIANT* v) {
  if (!v) return 0;
  VARIANT n;
  VariantInit(&n);
  if (FAILED(VariantChangeType(&n, v, 0, VT_I4))) return 0;
  return n.lVal;
}

}  // namespace

BrowserControl::BrowserControl(Backend backend) : kind_(backend) {
  pages_ = backend == Backend::Engine ? MakeEnginePages(*this) : nullptr;
  if (!pages_) {
    kind_ = Backend::Scripted;
    pages_ = MakeScriptedPages(*this);
  }
  events_ = DispatchEventPoint::Create(this, DIID_DWebBrowserEvents2);
  document_ = new BrowserDocument([this](const std::string& html) { pages_->ShowHtml(html); });
}

BrowserControl::~BrowserControl() {
  if (window_) InPlaceDeactivate();
  document_->Detach();
  document_->Release();
  events_->UnadviseAll();
  events_->Release();
  for (const AdviseSinkEntry& e : adviseSinks_) e.sink->Release();
  if (clientSite_) clientSite_->Release();
}

HRESULT BrowserControl::QueryInterface(const IID& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (iid == IID_IUnknown || iid == IID_IOleObject)
    *object = static_cast<IOleObject*>(this);
  else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject)
    *object = static_cast<IOleInPlaceObject*>(this);
  else if (iid == IID_IOleInPlaceActiveObject)
    *object = static_cast<IOleInPlaceActiveObject*>(this);
  else if (iid == IID_IViewObject)
    *object = static_cast<IViewObject*>(this);
  else if (iid == IID_IProvideClassInfo)
    *object = static_cast<IProvideClassInfo*>(this);
  else if (iid == IID_IConnectionPointContainer)
    *object = static_cast<IConnectionPointContainer*>(this);
  else if (iid == IID_IDispatch || iid == IID_IWebBrowser2)
    *object = static_cast<IWebBrowser2*>(this);
  else if (iid == IID_IScriptedBrowser && kind_ == Backend::Scripted)
    *object = static_cast<IScriptedBrowser*>(this);
  if (!*object) return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ULONG BrowserControl::Release() {
  ULONG left = --count_;
  if (left == 0) delete this;
  return left;
}

void BrowserControl::Record(std::string call) { calls_.push_back(std::move(call)); }

// ---- IOleObject

HRESULT BrowserControl::SetClientSite(IOleClientSite* site) {
  Record(site ? "SetClientSite site" : "SetClientSite none");
  if (site) site->AddRef();
  if (clientSite_) clientSite_->Release();
  clientSite_ = site;
  return S_OK;
}

HRESULT BrowserControl::GetClientSite(IOleClientSite** site) {
  if (!site) return E_POINTER;
  *site = clientSite_;
  if (clientSite_) clientSite_->AddRef();
  return S_OK;
}

HRESULT BrowserControl::SetHostNames(const OLECHAR* app, const OLECHAR* object) {
  auto length = [](const OLECHAR* t) {
    UINT n = 0;
    while (t && t[n]) ++n;
    return n;
  };
  Record("SetHostNames " + Utf8FromUnits(app, length(app)) +
         (object ? " " + Utf8FromUnits(object, length(object)) : ""));
  return S_OK;
}

HRESULT BrowserControl::Close(DWORD saveOption) {
  Record("Close " + std::to_string(saveOption));
  AddRef();
  if (window_) InPlaceDeactivate();
  std::vector<AdviseSinkEntry> sinks = adviseSinks_;
  for (const AdviseSinkEntry& e : sinks) e.sink->OnClose();
  Release();
  return S_OK;
}

HRESULT BrowserControl::DoVerb(LONG verb, MSG*, IOleClientSite* site, LONG, HWND parent, const RECT* position) {
  Record("DoVerb " + std::to_string(verb));
  IOleClientSite* using_ = site ? site : clientSite_;
  switch (verb) {
    case OLEIVERB_HIDE:
      if (window_) ShowWindow(window_, SW_HIDE);
      return S_OK;
    case OLEIVERB_INPLACEACTIVATE:
      return ActivateInPlace(using_, parent, position, false);
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_OPEN:
    case OLEIVERB_UIACTIVATE: {
      HRESULT hr = ActivateInPlace(using_, parent, position, true);
      if (SUCCEEDED(hr) && window_) ShowWindow(window_, SW_SHOW);
      return hr;
    }
    default: {
      // Verbs the control does not know act as its primary verb.
      HRESULT hr = ActivateInPlace(using_, parent, position, true);
      return FAILED(hr) ? hr : OLEOBJ_S_INVALIDVERB;
    }
  }
}

HRESULT BrowserControl::ActivateInPlace(IOleClientSite* site, HWND parent, const RECT* position, bool ui) {
  AddRef();
  struct Hold {
    BrowserControl* self;
    ~Hold() { self->Release(); }
  } hold{this};
  if (!inPlaceSite_) {
    if (!site) return E_INVALIDARG;
    IOleInPlaceSite* inPlace = nullptr;
    if (FAILED(site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlace))) || !inPlace)
      return E_NOINTERFACE;
    if (inPlace->CanInPlaceActivate() != S_OK) {
      inPlace->Release();
      return E_FAIL;
    }
    IOleInPlaceSiteEx* ex = nullptr;
    if (SUCCEEDED(inPlace->QueryInterface(IID_IOleInPlaceSiteEx, reinterpret_cast<void**>(&ex))) && ex) {
      BOOL noRedraw = FALSE;
      ex->OnInPlaceActivateEx(&noRedraw, 0);
      ex->Release();
    } else {
      inPlace->OnInPlaceActivate();
    }
    HWND siteWindow = nullptr;
    if (FAILED(inPlace->GetWindow(&siteWindow)) || !siteWindow) siteWindow = parent;
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* document = nullptr;
    RECT where = position ? *position : RECT{0, 0, 0, 0};
    RECT clip = where;
    OLEINPLACEFRAMEINFO info{};
    info.cb = sizeof info;
    if (FAILED(inPlace->GetWindowContext(&frame, &document, &where, &clip, &info))) {
      where = position ? *position : RECT{0, 0, 0, 0};
      frame = nullptr;
      document = nullptr;
    }
    if (document) document->Release();
    window_ = pages_->Open(siteWindow, where);
    if (!window_) {
      if (frame) frame->Release();
      inPlace->OnInPlaceDeactivate();
      inPlace->Release();
      return E_FAIL;
    }
    inPlaceSite_ = inPlace;
    frame_ = frame;
  }
  if (ui && !uiActive_) {
    uiActive_ = true;
    inPlaceSite_->OnUIActivate();
    if (frame_) frame_->SetActiveObject(static_cast<IOleInPlaceActiveObject*>(this), u"WebBrowser");
  }
  return S_OK;
}

HRESULT BrowserControl::SetExtent(DWORD aspect, SIZEL* size) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!size) return E_INVALIDARG;
  Record("SetExtent " + std::to_string(size->cx) + " " + std::to_string(size->cy));
  extent_ = *size;
  return S_OK;
}

HRESULT BrowserControl::GetExtent(DWORD aspect, SIZEL* size) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!size) return E_INVALIDARG;
  *size = extent_;
  return S_OK;
}

HRESULT BrowserControl::Advise(IAdviseSink* sink, DWORD* connection) {
  if (!connection) return E_POINTER;
  *connection = 0;
  if (!sink) return E_INVALIDARG;
  Record("Advise");
  sink->AddRef();
  *connection = nextAdviseCookie_++;
  adviseSinks_.push_back({*connection, sink});
  return S_OK;
}

HRESULT BrowserControl::Unadvise(DWORD connection) {
  Record("Unadvise " + std::to_string(connection));
  for (auto it = adviseSinks_.begin(); it != adviseSinks_.end(); ++it) {
    if (it->cookie != connection) continue;
    IAdviseSink* sink = it->sink;
    adviseSinks_.erase(it);
    sink->Release();
    return S_OK;
  }
  return OLE_E_NOCONNECTION;
}

HRESULT BrowserControl::GetMiscStatus(DWORD aspect, DWORD* status) {
  if (!status) return E_POINTER;
  *status = aspect == DVASPECT_CONTENT ? kMiscStatus : 0;
  return S_OK;
}

// ---- In-place object

HRESULT BrowserControl::GetWindow(HWND* hwnd) {
  if (!hwnd) return E_POINTER;
  *hwnd = window_;
  return window_ ? S_OK : E_FAIL;
}

// There is no context help to enter: the answer is that nothing needs doing.
HRESULT BrowserControl::ContextSensitiveHelp(BOOL) { return S_OK; }

HRESULT BrowserControl::InPlaceDeactivate() {
  Record("InPlaceDeactivate");
  if (!inPlaceSite_) return S_OK;
  AddRef();
  if (uiActive_) UIDeactivate();
  pages_->Close();
  window_ = nullptr;
  IOleInPlaceSite* site = inPlaceSite_;
  inPlaceSite_ = nullptr;
  if (frame_) {
    frame_->Release();
    frame_ = nullptr;
  }
  IOleInPlaceSiteEx* ex = nullptr;
  if (SUCCEEDED(site->QueryInterface(IID_IOleInPlaceSiteEx, reinterpret_cast<void**>(&ex))) && ex) {
    ex->OnInPlaceDeactivateEx(TRUE);
    ex->Release();
  } else {
    site->OnInPlaceDeactivate();
  }
  site->Release();
  Release();
  return S_OK;
}

HRESULT BrowserControl::UIDeactivate() {
  Record("UIDeactivate");
  if (!uiActive_) return S_OK;
  uiActive_ = false;
  if (frame_) frame_->SetActiveObject(nullptr, nullptr);
  if (inPlaceSite_) inPlaceSite_->OnUIDeactivate(FALSE);
  return S_OK;
}

HRESULT BrowserControl::SetObjectRects(const RECT* position, const RECT* clip) {
  if (!position || !clip) return E_INVALIDARG;
  Record("SetObjectRects " + RectText(*position));
  pages_->Move(*position);
  return S_OK;
}

HRESULT BrowserControl::TranslateAccelerator(MSG* message) {
  if (!message) return E_INVALIDARG;
  char text[48];
  std::snprintf(text, sizeof text, "TranslateAccelerator 0x%x", message->message);
  Record(text);
  return S_FALSE;  // the control has no accelerators of its own
}

HRESULT BrowserControl::OnFrameWindowActivate(BOOL activate) {
  Record("OnFrameWindowActivate " + std::to_string(activate));
  return S_OK;
}

HRESULT BrowserControl::Draw(DWORD aspect, LONG, void*, void*, HDC, HDC drawDc, const RECT* bounds, const RECT*,
                             BOOL (*)(std::uintptr_t), std::uintptr_t) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!drawDc || !bounds) return E_INVALIDARG;
  Record("Draw " + RectText(*bounds));
  pages_->Draw(drawDc, *bounds);
  return S_OK;
}

// ---- Class information and events

HRESULT BrowserControl::GetClassInfo(ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = BrowserClassInfo();
  (*info)->AddRef();
  return S_OK;
}

HRESULT BrowserControl::FindConnectionPoint(const IID& iid, IConnectionPoint** point) {
  if (!point) return E_POINTER;
  *point = nullptr;
  if (!(iid == DIID_DWebBrowserEvents2)) return CONNECT_E_NOCONNECTION;
  *point = events_;
  events_->AddRef();
  return S_OK;
}

bool BrowserControl::FireBeforeNavigate(const std::string& url, long flags, const std::string& origin) {
  AddRef();
  // A sink may navigate, or run the event loop, which may ask about another navigation.
  std::optional<std::string> outer = std::exchange(origin_, origin);
  VARIANT address = Text(url);
  VARIANT flagValue;
  VariantInit(&flagValue);
  flagValue.vt = VT_I4;
  flagValue.lVal = flags;
  VARIANT frame = Text("");
  VARIANT postData;
  VariantInit(&postData);
  VARIANT headers = Text("");
  VARIANT_BOOL cancel = VARIANT_FALSE;
  VARIANT args[7];
  VariantInit(&args[0]);
  args[0].vt = VT_BOOL | VT_BYREF;
  args[0].pboolVal = &cancel;
  args[1] = Reference(&headers);
  args[2] = Reference(&postData);
  args[3] = Reference(&frame);
  args[4] = Reference(&flagValue);
  args[5] = Reference(&address);
  VariantInit(&args[6]);
  args[6].vt = VT_DISPATCH;
  args[6].pdispVal = static_cast<IWebBrowser2*>(this);
  DISPPARAMS params{args, nullptr, 7, 0};
  events_->Fire(DISPID_BEFORENAVIGATE2, &params);
  VariantClear(&address);
  VariantClear(&frame);
  VariantClear(&headers);
  const bool go = cancel == VARIANT_FALSE;
  origin_ = std::move(outer);
  Release();
  return go;
}

void BrowserControl::FireWithUrl(DISPID id, const std::string& url) {
  AddRef();
  VARIANT address = Text(url);
  VARIANT args[2];
  args[0] = Reference(&address);
  VariantInit(&args[1]);
  args[1].vt = VT_DISPATCH;
  args[1].pdispVal = static_cast<IWebBrowser2*>(this);
  DISPPARAMS params{args, nullptr, 2, 0};
  events_->Fire(id, &params);
  VariantClear(&address);
  Release();
}

bool BrowserControl::AllowNavigation(const PageNavigation& navigation) {
  return FireBeforeNavigate(navigation.url, navigation.byPerson ? navHyperlink : 0, navigation.origin);
}

void BrowserControl::Navigated(const std::string& url) { FireWithUrl(DISPID_NAVIGATECOMPLETE2, url); }

void BrowserControl::Loaded(const std::string& url) { FireWithUrl(DISPID_DOCUMENTCOMPLETE, url); }

void BrowserControl::TitleChanged(const std::string& title) {
  AddRef();
  VARIANT text = Text(title);
  DISPPARAMS params{&text, nullptr, 1, 0};
  events_->Fire(DISPID_TITLECHANGE, &params);
  VariantClear(&text);
  Release();
}

void BrowserControl::Failed(const std::string& url, long statusCode) {
  AddRef();
  VARIANT address = Text(url);
  VARIANT frame = Text("");
  VARIANT status;
  VariantInit(&status);
  status.vt = VT_I4;
  status.lVal = static_cast<LONG>(statusCode);
  VARIANT_BOOL cancel = VARIANT_FALSE;
  VARIANT args[5];
  VariantInit(&args[0]);
  args[0].vt = VT_BOOL | VT_BYREF;
  args[0].pboolVal = &cancel;
  args[1] = Reference(&status);
  args[2] = Reference(&frame);
  args[3] = Reference(&address);
  VariantInit(&args[4]);
  args[4].vt = VT_DISPATCH;
  args[4].pdispVal = static_cast<IWebBrowser2*>(this);
  DISPPARAMS params{args, nullptr, 5, 0};
  events_->Fire(DISPID_NAVIGATEERROR, &params);
  VariantClear(&address);
  VariantClear(&frame);
  Release();
}

void BrowserControl::WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  char text[80];
  std::snprintf(text, sizeof text, "Message 0x%x %lu %ld", message, static_cast<unsigned long>(wParam),
                static_cast<long>(lParam));
  Record(text);
}

// ---- IWebBrowser2

HRESULT BrowserControl::GetTypeInfoCount(UINT* count) {
  if (!count) return E_INVALIDARG;
  *count = 1;
  return S_OK;
}

HRESULT BrowserControl::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
  if (!info) return E_INVALIDARG;
  *info = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  *info = BrowserInterfaceInfo();
  (*info)->AddRef();
  return S_OK;
}

HRESULT BrowserControl::GetIDsOfNames(const IID&, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  return BrowserInterfaceInfo()->GetIDsOfNames(names, count, ids);
}

HRESULT BrowserControl::Invoke(DISPID id, const IID&, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                               UINT*) {
  const UINT argc = params ? params->cArgs : 0;
  auto arg = [&](UINT fromFirst) { return &params->rgvarg[argc - 1 - fromFirst]; };
  auto boolArg = [&](VARIANT_BOOL& out) {
    if (argc < 1) return false;
    VARIANT b;
    VariantInit(&b);
    if (FAILED(VariantChangeType(&b, arg(0), 0, VT_BOOL))) return false;
    out = b.boolVal;
    return true;
  };
  switch (id) {
    case kNavigate: {
      if (!(flags & DISPATCH_METHOD) || argc < 1) return DISP_E_MEMBERNOTFOUND;
      VARIANT url;
      VariantInit(&url);
      if (FAILED(VariantChangeType(&url, arg(0), 0, VT_BSTR))) return DISP_E_TYPEMISMATCH;
      VARIANT* optional[4] = {};
      for (UINT i = 1; i < argc && i < 5; ++i) optional[i - 1] = arg(i);
      HRESULT hr = Navigate(url.bstrVal, optional[0], optional[1], optional[2], optional[3]);
      VariantClear(&url);
      return hr;
    }
    case kDocument:
    case kLocationURL: {
      if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
      if (!result) return E_INVALIDARG;
      VariantInit(result);
      if (id == kDocument) {
        result->vt = VT_DISPATCH;
        return get_Document(&result->pdispVal);
      }
      result->vt = VT_BSTR;
      return get_LocationURL(&result->bstrVal);
    }
    case kStatusBar:
    case kToolBar:
    case kMenuBar:
    case kRegisterAsBrowser:
    case kRegisterAsDropTarget:
    case kAddressBar: {
      VARIANT_BOOL on = VARIANT_FALSE;
      if (!(flags & DISPATCH_PROPERTYPUT)) return DISP_E_MEMBERNOTFOUND;
      if (!boolArg(on)) return DISP_E_TYPEMISMATCH;
      if (id == kStatusBar) return put_StatusBar(on);
      if (id == kToolBar) return put_ToolBar(on);
      if (id == kMenuBar) return put_MenuBar(on);
      if (id == kRegisterAsBrowser) return put_RegisterAsBrowser(on);
      if (id == kRegisterAsDropTarget) return put_RegisterAsDropTarget(on);
      return put_AddressBar(on);
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

HRESULT BrowserControl::Navigate(BSTR url, VARIANT* flags, VARIANT*, VARIANT*, VARIANT*) {
  if (!url) return E_INVALIDARG;
  const std::string address = Utf8FromBstr(url);
  const long flagValue = NumberOf(flags);
  Record("Navigate " + address + " flags " + std::to_string(flagValue));
  AddRef();
  if (FireBeforeNavigate(address, flagValue, pages_->Location())) pages_->Load(address);
  Release();
  return S_OK;
}

HRESULT BrowserControl::get_Document(IDispatch** document) {
  if (!document) return E_POINTER;
  *document = document_;
  document_->AddRef();
  return S_OK;
}

HRESULT BrowserControl::get_LocationURL(BSTR* url) {
  if (!url) return E_POINTER;
  *url = BstrFromUtf8(origin_ ? *origin_ : pages_->Location());
  return S_OK;
}

HRESULT BrowserControl::put_StatusBar(VARIANT_BOOL on) {
  Record("put_StatusBar " + std::to_string(on));
  return S_OK;
}
HRESULT BrowserControl::put_ToolBar(int on) {
  Record("put_ToolBar " + std::to_string(on));
  return S_OK;
}
HRESULT BrowserControl::put_MenuBar(VARIANT_BOOL on) {
  Record("put_MenuBar " + std::to_string(on));
  return S_OK;
}
HRESULT BrowserControl::put_RegisterAsBrowser(VARIANT_BOOL on) {
  Record("put_RegisterAsBrowser " + std::to_string(on));
  return S_OK;
}
HRESULT BrowserControl::put_RegisterAsDropTarget(VARIANT_BOOL on) {
  Record("put_RegisterAsDropTarget " + std::to_string(on));
  return S_OK;
}
HRESULT BrowserControl::put_AddressBar(VARIANT_BOOL on) {
  Record("put_AddressBar " + std::to_string(on));
  return S_OK;
}

// ---- IScriptedBrowser

std::string BrowserControl::Location() { return pages_->Location(); }
std::string BrowserControl::Html() { return pages_->Html(); }
std::vector<std::string> BrowserControl::Calls() { return calls_; }

HRESULT BrowserControl::ClickLink(int index) {
  const std::vector<std::string> links = LinkTargets(pages_->Html());
  if (index < 0 || static_cast<std::size_t>(index) >= links.size()) return E_INVALIDARG;
  const std::string target = ResolveLink(pages_->Location(), links[static_cast<std::size_t>(index)]);
  Record("ClickLink " + target);
  AddRef();
  if (AllowNavigation({target, true, pages_->Location()})) pages_->Load(target);
  Release();
  return S_OK;
}

HRESULT BrowserControl::NavigateFromScript(const std::string& url) {
  const std::string target = ResolveLink(pages_->Location(), url);
  Record("NavigateFromScript " + target);
  AddRef();
  if (AllowNavigation({target, false, pages_->Location()})) pages_->Load(target);
  Release();
  return S_OK;
}

}  // namespace browser
