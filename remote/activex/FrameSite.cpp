/*
 * Acts as the container side for one embedded OLE control: the control queries this object for its
 * site, frame, container and ambient-property interfaces. The site works on state kept in the
 * wxActiveX window, storing the active object and document view there and reading its window
 * handles and user mode. Activation runs either through the in-place calls, which lock the control
 * as running, or through ActivateMe for document objects, which gives the view its site and then
 * activates it. Menus, toolbars, named items and commands are not offered, so those methods return
 * fixed answers. Lifetime follows the COM reference count, and the last Release deletes the
 * object.
 */
#include "FrameSite.h"

#include "wxActiveX.h"

namespace pelremote {

using namespace win;

namespace {

// These are the standard ids under which a control asks its container for ambient properties. They
// are part of the OLE contract, so Invoke has to match them exactly.
constexpr DISPID kAmbientBackColor = -701;
constexpr DISPID kAmbientForeColor = -704;
constexpr DISPID kAmbientLocaleId = -705;
constexpr DISPID kAmbientMessageReflect = -706;
constexpr DISPID kAmbientUserMode = -709;
constexpr DISPID kAmbientShowGrabHandles = -711;
constexpr DISPID kAmbientShowHatching = -712;
constexpr DISPID kAmbientDisplayAsDefault = -713;
constexpr DISPID kAmbientAppearance = -716;
constexpr DISPID kAmbientOfflineIfNotConnected = -5501;
constexpr DISPID kAmbientSilent = -5502;

}  // namespace

// The parent handle is fetched once, so the host window must already exist when the site is built.
// The two system colours are also read here, and Invoke answers from the members.
FrameSite::FrameSite(wxActiveX* host)
    : window_(host),
      parentHWND_(host->GetHWND()),
      ambientForeColor_(GetSysColor(COLOR_WINDOWTEXT)),
      ambientBackColor_(GetSysColor(COLOR_WINDOW)) {}

// Each branch casts to a particular base because with several interfaces the same object has
// several addresses, and the caller needs the one with the right method table. Related ids share
// the most derived interface, which begins with its bases' methods. IUnknown has to give the same
// pointer each time, since COM compares that pointer to tell whether two interfaces belong to one
// object.
HRESULT FrameSite::QueryInterface(const IID& iid, void** object) {
  if (!object) return E_FAIL;
  *object = nullptr;
  if (iid == IID_IUnknown || iid == IID_IOleClientSite)
    *object = static_cast<IOleClientSite*>(this);
  else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite || iid == IID_IOleInPlaceSiteEx)
    *object = static_cast<IOleInPlaceSiteEx*>(this);
  else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame)
    *object = static_cast<IOleInPlaceFrame*>(this);
  else if (iid == IID_IParseDisplayName || iid == IID_IOleContainer || iid == IID_IOleItemContainer)
    *object = static_cast<IOleItemContainer*>(this);
  else if (iid == IID_IDispatch)
    *object = static_cast<IDispatch*>(this);
  else if (iid == IID_IOleCommandTarget)
    *object = static_cast<IOleCommandTarget*>(this);
  else if (iid == IID_IOleDocumentSite)
    *object = static_cast<IOleDocumentSite*>(this);
  else if (iid == IID_IAdviseSink)
    *object = static_cast<IAdviseSink*>(this);
  else if (iid == IID_IOleControlSite)
    *object = static_cast<IOleControlSite*>(this);
  if (!*object) return E_NOINTERFACE;
  // The reference is counted only on success and belongs to the caller, who has to release it.
  AddRef();
  return S_OK;
}

ULONG FrameSite::AddRef() { return static_cast<ULONG>(++refCount_); }

ULONG FrameSite::Release() {
  if (refCount_ <= 0) return 0;
  // The count is kept in a local because the member is gone once the object has deleted itself,
  // and the return value is still needed.
  const LONG left = --refCount_;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

// ---- IOleClientSite

HRESULT FrameSite::SaveObject() { return S_OK; }

HRESULT FrameSite::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
  // The output is cleared as well, so a caller that overlooks the failure finds null and not a
  // stray pointer.
  if (moniker) *moniker = nullptr;
  return E_FAIL;
}

HRESULT FrameSite::GetContainer(IOleContainer** container) {
  if (!container) return E_INVALIDARG;
  // The query adds the reference that the caller of GetContainer has to release.
  return QueryInterface(IID_IOleContainer, reinterpret_cast<void**>(container));
}

HRESULT FrameSite::ShowObject() {
  // The control may not have a window yet, in which case there is nothing to show and the call
  // still succeeds.
  if (window_->oleObjectHWND_) ShowWindow(window_->oleObjectHWND_, SW_SHOW);
  return S_OK;
}

HRESULT FrameSite::OnShowWindow(BOOL) { return S_OK; }

HRESULT FrameSite::RequestNewObjectLayout() { return E_NOTIMPL; }

// ---- IOleWindow

HRESULT FrameSite::GetWindow(HWND* hwnd) {
  if (!hwnd) return E_INVALIDARG;
  *hwnd = parentHWND_;
  return S_OK;
}

HRESULT FrameSite::ContextSensitiveHelp(BOOL) { return S_OK; }

// ---- IOleInPlaceSite, IOleInPlaceSiteEx

HRESULT FrameSite::CanInPlaceActivate() { return S_OK; }
HRESULT FrameSite::OnInPlaceActivate() { return S_OK; }
HRESULT FrameSite::OnUIActivate() { return S_OK; }

HRESULT FrameSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, RECT* position,
                                    RECT* clip, OLEINPLACEFRAMEINFO* frameInfo) {
  // All five outputs are required. On failure the interface pointers that were supplied are
  // nulled, so the caller does not release garbage.
  if (!frame || !document || !position || !clip || !frameInfo) {
    if (frame) *frame = nullptr;
    if (document) *document = nullptr;
    return E_INVALIDARG;
  }
  if (FAILED(QueryInterface(IID_IOleInPlaceFrame, reinterpret_cast<void**>(frame)))) return E_UNEXPECTED;
  // The first query already holds a reference. If the second fails, that reference has to be given
  // back, or the site would never reach a count of zero.
  if (FAILED(QueryInterface(IID_IOleInPlaceUIWindow, reinterpret_cast<void**>(document)))) {
    (*frame)->Release();
    *frame = nullptr;
    return E_UNEXPECTED;
  }
  int w = 0;
  int h = 0;
  // Position and clip both become the whole client area, measured from its own corner: a client
  // size of 300 by 200 gives 0, 0, 300, 200 twice.
  window_->GetClientSize(&w, &h);
  *position = RECT{0, 0, w, h};
  *clip = RECT{0, 0, w, h};
  *frameInfo = OLEINPLACEFRAMEINFO{};
  // The record's byte size: 20 in the 32-bit layout, larger with this machine's handles.
  frameInfo->cb = sizeof(OLEINPLACEFRAMEINFO);
  frameInfo->hwndFrame = parentHWND_;
  return S_OK;
}

HRESULT FrameSite::Scroll(SIZE) { return S_OK; }
HRESULT FrameSite::OnUIDeactivate(BOOL) { return S_OK; }
HRESULT FrameSite::OnInPlaceDeactivate() { return S_OK; }
HRESULT FrameSite::DiscardUndoState() { return S_OK; }
HRESULT FrameSite::DeactivateAndUndo() { return S_OK; }

HRESULT FrameSite::OnPosRectChange(const RECT* position) {
  // The control gets the rectangle it asked for, and the same one serves as the clip. Before
  // in-place activation there is no object to tell, and the request is just accepted.
  if (window_->oleInPlaceObject_ && position) window_->oleInPlaceObject_->SetObjectRects(position, position);
  return S_OK;
}

HRESULT FrameSite::OnInPlaceActivateEx(BOOL* noRedraw, DWORD) {
  // The lock keeps the control running while it is active in place; OnInPlaceDeactivateEx takes it
  // off again, so the two calls must stay balanced. Setting noRedraw to FALSE tells the control
  // that it has to redraw itself.
  OleLockRunning(window_->ActiveX_.Get(), TRUE, FALSE);
  if (noRedraw) *noRedraw = FALSE;
  return S_OK;
}

HRESULT FrameSite::OnInPlaceDeactivateEx(BOOL) {
  // The last FALSE means that releasing the final lock does not close the control, so it can be
  // activated again.
  OleLockRunning(window_->ActiveX_.Get(), FALSE, FALSE);
  return S_OK;
}

HRESULT FrameSite::RequestUIActivate() { return S_OK; }

// ---- IOleInPlaceUIWindow, IOleInPlaceFrame

HRESULT FrameSite::GetBorder(RECT* border) { return border ? INPLACE_E_NOTOOLSPACE : E_INVALIDARG; }

HRESULT FrameSite::RequestBorderSpace(const BORDERWIDTHS* widths) {
  // Tells the control that there is no room for its toolbars; only a missing argument is treated
  // as an error.
  return widths ? INPLACE_E_NOTOOLSPACE : E_INVALIDARG;
}

HRESULT FrameSite::SetBorderSpace(const BORDERWIDTHS*) { return S_OK; }

HRESULT FrameSite::SetActiveObject(IOleInPlaceActiveObject* object, const OLECHAR*) {
  // The object may be null when the control gives up its active role, which is why
  // TranslateAccelerator tests the stored pointer before using it.
  window_->oleInPlaceActiveObject_.Share(object);
  return S_OK;
}

HRESULT FrameSite::InsertMenus(HMENU, OLEMENUGROUPWIDTHS*) { return S_OK; }
HRESULT FrameSite::SetMenu(HMENU, HANDLE, HWND) { return S_OK; }
HRESULT FrameSite::RemoveMenus(HMENU) { return S_OK; }
HRESULT FrameSite::SetStatusText(const OLECHAR*) { return S_OK; }
HRESULT FrameSite::EnableModeless(BOOL) { return S_OK; }

HRESULT FrameSite::TranslateAccelerator(MSG* message, WORD) {
  // The active object sees the key message, but its result is not passed on. The caller gets
  // S_FALSE either way, meaning that the frame itself did not use the keystroke.
  if (window_->oleInPlaceActiveObject_ && message) window_->oleInPlaceActiveObject_->TranslateAccelerator(message);
  return S_FALSE;
}

// ---- IOleItemContainer

HRESULT FrameSite::ParseDisplayName(IBindCtx*, LPOLESTR, ULONG*, IMoniker**) { return E_NOTIMPL; }
HRESULT FrameSite::EnumObjects(DWORD, IEnumUnknown**) { return E_NOTIMPL; }
HRESULT FrameSite::LockContainer(BOOL) { return S_OK; }

// The container has no named items, so any valid name ends in MK_E_NOOBJECT. GetObjectStorage and
// IsRunning answer the same way, and the output is nulled first for callers that ignore the
// result.
HRESULT FrameSite::GetObject(LPOLESTR item, DWORD, IBindCtx*, const IID&, void** object) {
  if (!item || !object) return E_INVALIDARG;
  *object = nullptr;
  return MK_E_NOOBJECT;
}

HRESULT FrameSite::GetObjectStorage(LPOLESTR item, IBindCtx*, const IID&, void** storage) {
  if (!item || !storage) return E_INVALIDARG;
  *storage = nullptr;
  return MK_E_NOOBJECT;
}

HRESULT FrameSite::IsRunning(LPOLESTR item) { return item ? MK_E_NOOBJECT : E_INVALIDARG; }

// ---- IDispatch: ambient properties

HRESULT FrameSite::GetTypeInfoCount(UINT*) { return E_NOTIMPL; }
HRESULT FrameSite::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
// Names cannot be looked up, so a control reaches the ambient properties only through their fixed
// ids in Invoke.
HRESULT FrameSite::GetIDsOfNames(const IID&, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

HRESULT FrameSite::Invoke(DISPID id, const IID&, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) {
  // Tests the bit and not the whole word, because a caller may combine a method call with a
  // property read: flags of 3 contain the read bit 2 and go on. Pure method calls and property
  // writes are accepted without effect.
  if (!(flags & DISPATCH_PROPERTYGET)) return S_OK;
  if (!result) return E_INVALIDARG;
  // The type word and the matching union member are set together in these helpers, since a result
  // with only one of them would be misread.
  auto boolean = [&](bool value) {
    result->vt = VT_BOOL;
    result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  };
  auto integer = [&](LONG value) {
    result->vt = VT_I4;
    result->lVal = value;
    return S_OK;
  };
  switch (id) {
    case kAmbientSilent:
    case kAmbientOfflineIfNotConnected:
    case kAmbientDisplayAsDefault:
      return boolean(true);
    case kAmbientAppearance:
      return boolean(ambientAppearance_);
    case kAmbientShowHatching:
      return boolean(ambientShowHatching_);
    case kAmbientShowGrabHandles:
      return boolean(ambientShowGrabHandles_);
    case kAmbientUserMode:
      // Read from the window at each request, so a change of mode there shows the next time the
      // control asks.
      return boolean(window_->ambientUserMode_);
    case kAmbientMessageReflect:
      return boolean(false);
    case kAmbientLocaleId:
      return integer(static_cast<LONG>(ambientLocale_));
    case kAmbientForeColor:
      return integer(static_cast<LONG>(ambientForeColor_));
    case kAmbientBackColor:
      return integer(static_cast<LONG>(ambientBackColor_));
    default:
      // The result is left untouched, and the error tells the control that this container has no
      // such property.
      return DISP_E_MEMBERNOTFOUND;
  }
}

// ---- IOleCommandTarget

HRESULT FrameSite::QueryStatus(const GUID*, ULONG count, OLECMD* commands, OLECMDTEXT*) {
  if (!commands) return E_INVALIDARG;
  // Zero flags mark each command as neither supported nor enabled, which agrees with Exec refusing
  // whatever it is given.
  for (ULONG i = 0; i < count; ++i) commands[i].cmdf = 0;
  return S_OK;
}

HRESULT FrameSite::Exec(const GUID*, DWORD, DWORD, VARIANT*, VARIANT*) { return OLECMDERR_E_NOTSUPPORTED; }

// ---- IOleDocumentSite

HRESULT FrameSite::ActivateMe(IOleDocumentView* view) {
  OleInterfacePtr<IOleInPlaceSite> inPlaceSite;
  // The cast picks one base, because the site reaches IUnknown by several paths and a plain
  // conversion would be ambiguous. The smart pointer holds the site reference for the length of
  // this call.
  if (FAILED(inPlaceSite.QueryInterface(IID_IOleInPlaceSite, static_cast<IOleClientSite*>(this)))) return E_FAIL;
  // A document object may hand over its own view. Without one, the view is created from the
  // control's IOleDocument, and a control lacking that interface fails here. CreateView returns a
  // reference that is ours to keep, so it is assigned directly, while the caller's view goes
  // through Share.
  if (view) {
    window_->docView_.Share(view);
    view->SetInPlaceSite(inPlaceSite.Get());
  } else {
    OleInterfacePtr<IOleDocument> document;
    if (FAILED(document.QueryInterface(IID_IOleDocument, window_->oleObject_.Get()))) return E_FAIL;
    IOleDocumentView* made = nullptr;
    // The pointer is checked besides the result code, since the view is used right after it is
    // stored.
    if (FAILED(document->CreateView(inPlaceSite.Get(), nullptr, 0, &made)) || !made) return E_FAIL;
    window_->docView_ = made;
    window_->docView_->SetInPlaceSite(inPlaceSite.Get());
  }
  // Has to come after SetInPlaceSite on both paths: the view needs its site to get a window and a
  // frame before it can become active.
  window_->docView_->UIActivate(TRUE);
  return S_OK;
}

// ---- IAdviseSink: the host has nothing to update.

void FrameSite::OnDataChange(FORMATETC*, STGMEDIUM*) {}
void FrameSite::OnViewChange(DWORD, LONG) {}
void FrameSite::OnRename(IMoniker*) {}
void FrameSite::OnSave() {}
void FrameSite::OnClose() {}

// ---- IOleControlSite

HRESULT FrameSite::OnControlInfoChanged() { return S_OK; }
HRESULT FrameSite::LockInPlaceActive(BOOL) { return S_OK; }
HRESULT FrameSite::GetExtendedControl(IDispatch**) { return E_NOTIMPL; }

HRESULT FrameSite::TransformCoords(POINTL* himetric, POINTF* container, DWORD) {
  // Arguments are checked first, so a missing pointer is reported as such and a valid call learns
  // that no conversion is offered.
  return himetric && container ? E_NOTIMPL : E_INVALIDARG;
}

// This is the control site's overload, told apart from the frame's by its DWORD modifiers in place
// of a WORD. It does not forward the message to the active object.
HRESULT FrameSite::TranslateAccelerator(MSG*, DWORD) { return E_NOTIMPL; }
HRESULT FrameSite::OnFocus(BOOL) { return S_OK; }
HRESULT FrameSite::ShowPropertyFrame() { return E_NOTIMPL; }

}  // namespace pelremote
