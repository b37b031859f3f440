/*
 * Declares the whole surface through which a hosted control talks back to its container: in-place
 * activation, borders and menus, ambient properties, commands and focus. One override can serve
 * several bases, since the in-place site and the frame both inherit the window methods. wxActiveX
 * creates the site, keeps it by a counted reference and hands it to the control with
 * SetClientSite, after which the control may hold references of its own.
 */
#pragma once
// The container site a wxActiveX gives its control: one object behind nine OLE
// interfaces, whose QueryInterface, AddRef and Release all lead to the same count. The
// count starts at 0; the site deletes itself when it drops back to 0.
#include <atomic>

#include "OleInit.h"
#include "win/ole_objects.h"

namespace pelremote {

class wxActiveX;

// Several of these bases derive from IUnknown separately, so a conversion straight to IUnknown* is
// ambiguous. Name one base first, as wxActiveX does with IOleClientSite.
class FrameSite : public win::IOleClientSite,
                  public win::IOleInPlaceSiteEx,
                  public win::IOleInPlaceFrame,
                  public win::IOleItemContainer,
                  public win::IDispatch,
                  public win::IOleCommandTarget,
                  public win::IOleDocumentSite,
                  public win::IAdviseSink,
                  public win::IOleControlSite {
 public:
  explicit FrameSite(wxActiveX* host);

  // Each successful call adds a reference that the caller must release. The creator has to take
  // the first one this way before any AddRef and Release pair runs, as such a pair on a new site
  // would go 0, 1, 0 and delete it.
  win::HRESULT QueryInterface(const win::IID& iid, void** object) override;
  win::ULONG AddRef() override;
  win::ULONG Release() override;

  // IOleClientSite
  win::HRESULT SaveObject() override;
  win::HRESULT GetMoniker(win::DWORD assign, win::DWORD which, win::IMoniker** moniker) override;
  win::HRESULT GetContainer(win::IOleContainer** container) override;
  win::HRESULT ShowObject() override;
  win::HRESULT OnShowWindow(win::BOOL show) override;
  win::HRESULT RequestNewObjectLayout() override;

  // IOleWindow (of the in-place site and of the frame)
  win::HRESULT GetWindow(win::HWND* hwnd) override;
  win::HRESULT ContextSensitiveHelp(win::BOOL enterMode) override;

  // IOleInPlaceSite, IOleInPlaceSiteEx
  win::HRESULT CanInPlaceActivate() override;
  win::HRESULT OnInPlaceActivate() override;
  win::HRESULT OnUIActivate() override;
  // A control calls this while it activates in place. By COM rules the frame and document pointers
  // it gets carry references that the control releases; a null document tells it that the frame is
  // also its document window.
  win::HRESULT GetWindowContext(win::IOleInPlaceFrame** frame, win::IOleInPlaceUIWindow** document, win::RECT* position,
                                win::RECT* clip, win::OLEINPLACEFRAMEINFO* frameInfo) override;
  win::HRESULT Scroll(win::SIZE extent) override;
  win::HRESULT OnUIDeactivate(win::BOOL undoable) override;
  win::HRESULT OnInPlaceDeactivate() override;
  win::HRESULT DiscardUndoState() override;
  win::HRESULT DeactivateAndUndo() override;
  win::HRESULT OnPosRectChange(const win::RECT* position) override;
  win::HRESULT OnInPlaceActivateEx(win::BOOL* noRedraw, win::DWORD flags) override;
  win::HRESULT OnInPlaceDeactivateEx(win::BOOL noRedraw) override;
  win::HRESULT RequestUIActivate() override;

  // IOleInPlaceUIWindow, IOleInPlaceFrame
  win::HRESULT GetBorder(win::RECT* border) override;
  win::HRESULT RequestBorderSpace(const win::BORDERWIDTHS* widths) override;
  win::HRESULT SetBorderSpace(const win::BORDERWIDTHS* widths) override;
  win::HRESULT SetActiveObject(win::IOleInPlaceActiveObject* object, const win::OLECHAR* name) override;
  win::HRESULT InsertMenus(win::HMENU shared, win::OLEMENUGROUPWIDTHS* widths) override;
  win::HRESULT SetMenu(win::HMENU shared, win::HANDLE descriptor, win::HWND activeObject) override;
  win::HRESULT RemoveMenus(win::HMENU shared) override;
  win::HRESULT SetStatusText(const win::OLECHAR* text) override;
  win::HRESULT EnableModeless(win::BOOL enable) override;
  // Differs from the control site's overload only in the last parameter, WORD here and DWORD
  // there, so a direct call needs an argument of the exact type; a plain int would be ambiguous.
  win::HRESULT TranslateAccelerator(win::MSG* message, win::WORD id) override;

  // IParseDisplayName, IOleContainer, IOleItemContainer
  win::HRESULT ParseDisplayName(win::IBindCtx* context, win::LPOLESTR name, win::ULONG* eaten,
                                win::IMoniker** out) override;
  win::HRESULT EnumObjects(win::DWORD flags, win::IEnumUnknown** objects) override;
  win::HRESULT LockContainer(win::BOOL lock) override;
  win::HRESULT GetObject(win::LPOLESTR item, win::DWORD speed, win::IBindCtx* context, const win::IID& iid,
                         void** object) override;
  win::HRESULT GetObjectStorage(win::LPOLESTR item, win::IBindCtx* context, const win::IID& iid,
                                void** storage) override;
  win::HRESULT IsRunning(win::LPOLESTR item) override;

  // IDispatch: the ambient properties
  win::HRESULT GetTypeInfoCount(win::UINT* count) override;
  win::HRESULT GetTypeInfo(win::UINT index, win::LCID locale, win::ITypeInfo** info) override;
  win::HRESULT GetIDsOfNames(const win::IID& iid, win::LPOLESTR* names, win::UINT count, win::LCID locale,
                             win::DISPID* ids) override;
  // The ambient ids are fixed by the OLE standard, so a control may call this without asking
  // GetIDsOfNames first.
  win::HRESULT Invoke(win::DISPID id, const win::IID& iid, win::LCID locale, win::WORD flags, win::DISPPARAMS* params,
                      win::VARIANT* result, win::EXCEPINFO* exception, win::UINT* argumentError) override;

  // IOleCommandTarget
  win::HRESULT QueryStatus(const win::GUID* group, win::ULONG count, win::OLECMD* commands,
                           win::OLECMDTEXT* text) override;
  win::HRESULT Exec(const win::GUID* group, win::DWORD id, win::DWORD options, win::VARIANT* in,
                    win::VARIANT* out) override;

  // IOleDocumentSite
  win::HRESULT ActivateMe(win::IOleDocumentView* view) override;

  // IAdviseSink
  void OnDataChange(win::FORMATETC* format, win::STGMEDIUM* medium) override;
  void OnViewChange(win::DWORD aspect, win::LONG index) override;
  void OnRename(win::IMoniker* moniker) override;
  void OnSave() override;
  void OnClose() override;

  // IOleControlSite
  win::HRESULT OnControlInfoChanged() override;
  win::HRESULT LockInPlaceActive(win::BOOL lock) override;
  win::HRESULT GetExtendedControl(win::IDispatch** control) override;
  win::HRESULT TransformCoords(win::POINTL* himetric, win::POINTF* container, win::DWORD flags) override;
  win::HRESULT TranslateAccelerator(win::MSG* message, win::DWORD modifiers) override;
  win::HRESULT OnFocus(win::BOOL gotFocus) override;
  win::HRESULT ShowPropertyFrame() override;

 protected:
  // Protected, so that code outside cannot put a site on the stack or delete it; its life ends
  // through Release.
  virtual ~FrameSite() = default;

 private:
  std::atomic<win::LONG> refCount_{0};
  // Keeps OLE initialised as long as the site lives, even if the control's references make it
  // outlive its wxActiveX.
  OleInit oleInit_;
  // Not owned: the defaulted destructor leaves the window alone.
  wxActiveX* window_;
  win::HWND parentHWND_;
  win::LCID ambientLocale_ = 0;
  win::COLORREF ambientForeColor_;
  win::COLORREF ambientBackColor_;
  bool ambientShowHatching_ = true;
  bool ambientShowGrabHandles_ = true;
  bool ambientAppearance_ = true;
};

}  // namespace pelremote
