/*
 * Declares the abstract COM classes, records and constants through which a container and an
 * embedded object drive each other; apart from the three running-state functions at the end, these
 * are types and values only. The container gives the object its site with SetClientSite and
 * activates it with DoVerb. The object then calls back through the in-place site for its frame,
 * window and rectangles, and publishes an IOleInPlaceActiveObject to the frame. Document objects
 * take a second route, in which IOleDocumentSite::ActivateMe receives a view. Every interface
 * derives from IUnknown, so lifetime is by reference count, and the order of virtual members is
 * part of the contract.
 */
#pragma once
// OLE embedding: the interfaces between a container (its client site, in-place site,
// frame and document site) and an embedded object (the object, its in-place parts, its
// view and document), streams, and the running-state calls. Container-side interfaces
// carry their full published member lists; object-side interfaces declare the members
// that this layer's objects offer and hosts call, in their published relative order.
#include <cstdint>

#include "win/api.h"
#include "win/com.h"
#include "win/dragdrop.h"
#include "win/gdi.h"
#include "win/message.h"
#include "win/oleauto.h"
#include "win/registry.h"
#include "win/window.h"

namespace PELORIN_PLATFORM_API win {

// Each code has its top bit set, which is what marks an HRESULT as a failure. The literals are
// unsigned because such values do not fit a signed 32-bit integer, hence the explicit cast.
inline constexpr HRESULT OLECMDERR_E_NOTSUPPORTED = static_cast<HRESULT>(0x80040100u);
inline constexpr HRESULT OLE_E_NOCONNECTION = static_cast<HRESULT>(0x80040004u);
inline constexpr HRESULT INPLACE_E_NOTOOLSPACE = static_cast<HRESULT>(0x800401A1u);
inline constexpr HRESULT MK_E_NOOBJECT = static_cast<HRESULT>(0x800401E5u);
inline constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001u);

// Identifiers of this family differ only in the first field, so a mistyped digit silently names
// another interface. Nothing ties a constant to its class: each QueryInterface must return the
// pointer type that belongs to the identifier it was asked for.
inline constexpr GUID IID_IAdviseSink{0x0000010F, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IOleClientSite{0x00000118, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IOleObject{0x00000112, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IOleWindow{0x00000114, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IOleInPlaceUIWindow{0x00000115, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IOleInPlaceFrame{0x00000116, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IOleInPlaceActiveObject{0x00000117, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IOleInPlaceSite{0x00000119, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IOleInPlaceObject{0x00000113, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IParseDisplayName{0x0000011A, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IOleContainer{0x0000011B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IOleItemContainer{0x0000011C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IViewObject{0x0000010D, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IRunnableObject{0x00000126, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr GUID IID_IStream{0x0000000C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// IStream derives from ISequentialStream but has a separate identifier, so a stream's
// QueryInterface has to answer to both.
inline constexpr GUID IID_ISequentialStream{
    0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
inline constexpr GUID IID_IOleInPlaceSiteEx{
    0x9C2CAD80, 0x3424, 0x11CF, {0xB6, 0x70, 0x00, 0xAA, 0x00, 0x4C, 0xD6, 0xD8}};
inline constexpr GUID IID_IOleCommandTarget{
    0xB722BCCB, 0x4E68, 0x101B, {0xA2, 0xBC, 0x00, 0xAA, 0x00, 0x40, 0x47, 0x70}};
inline constexpr GUID IID_IOleDocumentSite{
    0xB722BCC7, 0x4E68, 0x101B, {0xA2, 0xBC, 0x00, 0xAA, 0x00, 0x40, 0x47, 0x70}};
inline constexpr GUID IID_IOleDocument{0xB722BCC5, 0x4E68, 0x101B, {0xA2, 0xBC, 0x00, 0xAA, 0x00, 0x40, 0x47, 0x70}};
inline constexpr GUID IID_IOleDocumentView{
    0xB722BCC6, 0x4E68, 0x101B, {0xA2, 0xBC, 0x00, 0xAA, 0x00, 0x40, 0x47, 0x70}};
inline constexpr GUID IID_IOleControlSite{0xB196B289, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
inline constexpr GUID IID_IPersistStreamInit{
    0x7FD52380, 0x4E07, 0x101B, {0xAE, 0x2D, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13}};

// Incomplete types suffice because the signatures below use them only through pointers. IStream is
// the one defined later in this header.
class IMoniker;
class IBindCtx;
class IEnumUnknown;
class IStorage;
class IStream;

using SIZEL = SIZE;
using HACCEL = void*;
using BORDERWIDTHS = RECT;

struct POINTF {
  float x;
  float y;
};

struct OLEINPLACEFRAMEINFO {
  UINT cb;  // the record's byte size
  BOOL fMDIApp;
  HWND hwndFrame;
  HACCEL haccel;
  UINT cAccelEntries;
};

// Counts of popup menus in the six groups of a shared menu bar. By OLE convention the container
// fills elements 0, 2 and 4 and the object 1, 3 and 5, so neither may overwrite the other's
// counts.
struct OLEMENUGROUPWIDTHS {
  LONG width[6];
};

// QueryStatus takes an array of these: the caller sets cmdID, and the target answers in cmdf.
struct OLECMD {
  ULONG cmdID;
  DWORD cmdf;
};
// Variable-length record: rgwz is only the first character of a buffer holding cwBuf characters.
// For cwBuf = 32 the caller must allocate room for 31 WCHARs beyond the declared array; a plain
// local variable has space for one.
struct OLECMDTEXT {
  DWORD cmdtextf;
  ULONG cwActual;
  ULONG cwBuf;
  WCHAR rgwz[1];
};

struct STATSTG {
  LPOLESTR pwcsName;
  DWORD type;
  std::uint64_t cbSize;
  FILETIME mtime;
  FILETIME ctime;
  FILETIME atime;
  DWORD grfMode;
  DWORD grfLocksSupported;
  CLSID clsid;
  DWORD grfStateBits;
  DWORD reserved;
};

// Verbs, miscellaneous status bits, close options, aspects.
inline constexpr LONG OLEIVERB_PRIMARY = 0;
// Negative numbers are the predefined verbs; positive ones are left to the object's own, so a new
// object-specific verb must not go below zero.
inline constexpr LONG OLEIVERB_SHOW = -1;
inline constexpr LONG OLEIVERB_OPEN = -2;
inline constexpr LONG OLEIVERB_HIDE = -3;
inline constexpr LONG OLEIVERB_UIACTIVATE = -4;
inline constexpr LONG OLEIVERB_INPLACEACTIVATE = -5;
// Status bits are combined in the DWORD from GetMiscStatus, so test them with a mask, not by
// equality. The OLECLOSE values below are alternatives instead, with 0 a real choice.
inline constexpr DWORD OLEMISC_INVISIBLEATRUNTIME = 0x400;
inline constexpr DWORD OLEMISC_SETCLIENTSITEFIRST = 0x20000;
inline constexpr DWORD OLECLOSE_SAVEIFDIRTY = 0;
inline constexpr DWORD OLECLOSE_NOSAVE = 1;
inline constexpr DWORD OLECLOSE_PROMPTSAVE = 2;
inline constexpr DWORD DVASPECT_THUMBNAIL = 2;
inline constexpr DWORD DVASPECT_ICON = 4;
inline constexpr DWORD DVASPECT_DOCPRINT = 8;
inline constexpr DWORD ACTIVATE_WINDOWLESS = 1;

// The two sides refer to each other, for example SetActiveObject takes an object-side pointer and
// SetClientSite a container-side one, so no order of definitions would avoid forward declarations.
class IOleObject;
class IOleContainer;
class IOleInPlaceActiveObject;
class IOleDocumentView;

// ---- Container side.
class IAdviseSink : public IUnknown {
 public:
  virtual void OnDataChange(FORMATETC* format, STGMEDIUM* medium) = 0;
  virtual void OnViewChange(DWORD aspect, LONG index) = 0;
  virtual void OnRename(IMoniker* moniker) = 0;
  virtual void OnSave() = 0;
  virtual void OnClose() = 0;

 protected:
  // Protected and non-virtual, as in the other interfaces here: deleting through an interface
  // pointer does not compile, which leaves Release as the way to drop it, and the destructor adds
  // no entry among the virtual members.
  ~IAdviseSink() = default;
};

class IOleClientSite : public IUnknown {
 public:
  virtual HRESULT SaveObject() = 0;
  virtual HRESULT GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) = 0;
  virtual HRESULT GetContainer(IOleContainer** container) = 0;
  virtual HRESULT ShowObject() = 0;
  virtual HRESULT OnShowWindow(BOOL show) = 0;
  virtual HRESULT RequestNewObjectLayout() = 0;

 protected:
  ~IOleClientSite() = default;
};

// Inheritance from this class is not virtual. An implementation of both IOleInPlaceObject and
// IOleInPlaceActiveObject holds two IOleWindow bases, so converting it to IOleWindow or IUnknown
// needs a cast through one chosen branch; a single GetWindow override still serves both.
class IOleWindow : public IUnknown {
 public:
  virtual HRESULT GetWindow(HWND* hwnd) = 0;
  virtual HRESULT ContextSensitiveHelp(BOOL enterMode) = 0;

 protected:
  ~IOleWindow() = default;
};

class IOleInPlaceUIWindow : public IOleWindow {
 public:
  virtual HRESULT GetBorder(RECT* border) = 0;
  // BORDERWIDTHS is an alias of RECT, but its fields are thicknesses, not coordinates: {0, 24, 0,
  // 0} asks for 24 pixels along the top edge. Asking reserves nothing; SetBorderSpace does that.
  virtual HRESULT RequestBorderSpace(const BORDERWIDTHS* widths) = 0;
  virtual HRESULT SetBorderSpace(const BORDERWIDTHS* widths) = 0;
  virtual HRESULT SetActiveObject(IOleInPlaceActiveObject* object, const OLECHAR* name) = 0;

 protected:
  ~IOleInPlaceUIWindow() = default;
};

class IOleInPlaceFrame : public IOleInPlaceUIWindow {
 public:
  virtual HRESULT InsertMenus(HMENU shared, OLEMENUGROUPWIDTHS* widths) = 0;
  virtual HRESULT SetMenu(HMENU shared, HANDLE descriptor, HWND activeObject) = 0;
  virtual HRESULT RemoveMenus(HMENU shared) = 0;
  virtual HRESULT SetStatusText(const OLECHAR* text) = 0;
  virtual HRESULT EnableModeless(BOOL enable) = 0;
  // IOleControlSite has a method of this name whose second parameter is DWORD. In a class
  // implementing both, the two are overloads, and a call with a plain int argument is ambiguous.
  virtual HRESULT TranslateAccelerator(MSG* message, WORD id) = 0;

 protected:
  ~IOleInPlaceFrame() = default;
};

class IOleInPlaceSite : public IOleWindow {
 public:
  virtual HRESULT CanInPlaceActivate() = 0;
  // Activation runs from CanInPlaceActivate through this call to OnUIActivate; leaving runs the
  // other way, OnUIDeactivate before OnInPlaceDeactivate.
  virtual HRESULT OnInPlaceActivate() = 0;
  virtual HRESULT OnUIActivate() = 0;
  // The two interface pointers come back with references the object must release. A null document
  // means that the document window is the frame window.
  virtual HRESULT GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, RECT* position, RECT* clip,
                                   OLEINPLACEFRAMEINFO* frameInfo) = 0;
  virtual HRESULT Scroll(SIZE extent) = 0;
  virtual HRESULT OnUIDeactivate(BOOL undoable) = 0;
  virtual HRESULT OnInPlaceDeactivate() = 0;
  virtual HRESULT DiscardUndoState() = 0;
  virtual HRESULT DeactivateAndUndo() = 0;
  virtual HRESULT OnPosRectChange(const RECT* position) = 0;

 protected:
  ~IOleInPlaceSite() = default;
};

class IOleInPlaceSiteEx : public IOleInPlaceSite {
 public:
  // An object that finds this extended interface calls this in place of OnInPlaceActivate, not in
  // addition to it; ACTIVATE_WINDOWLESS goes in flags.
  virtual HRESULT OnInPlaceActivateEx(BOOL* noRedraw, DWORD flags) = 0;
  virtual HRESULT OnInPlaceDeactivateEx(BOOL noRedraw) = 0;
  virtual HRESULT RequestUIActivate() = 0;

 protected:
  ~IOleInPlaceSiteEx() = default;
};

class IParseDisplayName : public IUnknown {
 public:
  virtual HRESULT ParseDisplayName(IBindCtx* context, LPOLESTR name, ULONG* eaten, IMoniker** out) = 0;

 protected:
  ~IParseDisplayName() = default;
};

class IOleContainer : public IParseDisplayName {
 public:
  virtual HRESULT EnumObjects(DWORD flags, IEnumUnknown** objects) = 0;
  virtual HRESULT LockContainer(BOOL lock) = 0;

 protected:
  ~IOleContainer() = default;
};

class IOleItemContainer : public IOleContainer {
 public:
  virtual HRESULT GetObject(LPOLESTR item, DWORD speed, IBindCtx* context, const IID& iid, void** object) = 0;
  virtual HRESULT GetObjectStorage(LPOLESTR item, IBindCtx* context, const IID& iid, void** storage) = 0;
  virtual HRESULT IsRunning(LPOLESTR item) = 0;

 protected:
  ~IOleItemContainer() = default;
};

class IOleCommandTarget : public IUnknown {
 public:
  virtual HRESULT QueryStatus(const GUID* group, ULONG count, OLECMD* commands, OLECMDTEXT* text) = 0;
  virtual HRESULT Exec(const GUID* group, DWORD id, DWORD options, VARIANT* in, VARIANT* out) = 0;

 protected:
  ~IOleCommandTarget() = default;
};

class IOleDocumentSite : public IUnknown {
 public:
  virtual HRESULT ActivateMe(IOleDocumentView* view) = 0;

 protected:
  ~IOleDocumentSite() = default;
};

class IOleControlSite : public IUnknown {
 public:
  virtual HRESULT OnControlInfoChanged() = 0;
  virtual HRESULT LockInPlaceActive(BOOL lock) = 0;
  virtual HRESULT GetExtendedControl(IDispatch** control) = 0;
  // Both pointers are non-const because flags select the direction, so either point can be the
  // output. HIMETRIC units are hundredths of a millimetre: 2540 make one inch.
  virtual HRESULT TransformCoords(POINTL* himetric, POINTF* container, DWORD flags) = 0;
  virtual HRESULT TranslateAccelerator(MSG* message, DWORD modifiers) = 0;
  virtual HRESULT OnFocus(BOOL gotFocus) = 0;
  virtual HRESULT ShowPropertyFrame() = 0;

 protected:
  ~IOleControlSite() = default;
};

// ---- Object side.
class IOleObject : public IUnknown {
 public:
  virtual HRESULT SetClientSite(IOleClientSite* site) = 0;
  virtual HRESULT GetClientSite(IOleClientSite** site) = 0;
  virtual HRESULT SetHostNames(const OLECHAR* containerApp, const OLECHAR* containerObject) = 0;
  virtual HRESULT Close(DWORD saveOption) = 0;
  virtual HRESULT DoVerb(LONG verb, MSG* message, IOleClientSite* site, LONG index, HWND parent,
                         const RECT* position) = 0;
  virtual HRESULT SetExtent(DWORD aspect, SIZEL* size) = 0;
  virtual HRESULT GetExtent(DWORD aspect, SIZEL* size) = 0;
  // The number stored in *connection is the only key to the registration; keep it for Unadvise, or
  // the object goes on holding the sink.
  virtual HRESULT Advise(IAdviseSink* sink, DWORD* connection) = 0;
  virtual HRESULT Unadvise(DWORD connection) = 0;
  virtual HRESULT GetMiscStatus(DWORD aspect, DWORD* status) = 0;

 protected:
  ~IOleObject() = default;
};

class IOleInPlaceObject : public IOleWindow {
 public:
  virtual HRESULT InPlaceDeactivate() = 0;
  virtual HRESULT UIDeactivate() = 0;
  // The container's reply to a size change, including one the object requested through
  // OnPosRectChange. The position gives the full rectangle, the clip the part that may show.
  virtual HRESULT SetObjectRects(const RECT* position, const RECT* clip) = 0;

 protected:
  ~IOleInPlaceObject() = default;
};

class IOleInPlaceActiveObject : public IOleWindow {
 public:
  // S_OK when the object used the message, S_FALSE to let it go on.
  virtual HRESULT TranslateAccelerator(MSG* message) = 0;
  virtual HRESULT OnFrameWindowActivate(BOOL activate) = 0;

 protected:
  ~IOleInPlaceActiveObject() = default;
};

class IViewObject : public IUnknown {
 public:
  // The cont callback may be null; otherwise a long drawing calls it with contArg from time to
  // time and stops when it returns FALSE.
  virtual HRESULT Draw(DWORD aspect, LONG index, void* aspectInfo, void* targetDevice, HDC targetDc, HDC drawDc,
                       const RECT* bounds, const RECT* windowBounds, BOOL (*cont)(std::uintptr_t),
                       std::uintptr_t contArg) = 0;

 protected:
  ~IViewObject() = default;
};

class IOleDocument : public IUnknown {
 public:
  virtual HRESULT CreateView(IOleInPlaceSite* site, IStream* stream, DWORD reserved, IOleDocumentView** view) = 0;

 protected:
  ~IOleDocument() = default;
};

class IOleDocumentView : public IUnknown {
 public:
  virtual HRESULT SetInPlaceSite(IOleInPlaceSite* site) = 0;
  virtual HRESULT UIActivate(BOOL activate) = 0;

 protected:
  ~IOleDocumentView() = default;
};

class IRunnableObject : public IUnknown {
 public:
  virtual HRESULT GetRunningClass(CLSID* clsid) = 0;
  virtual HRESULT Run(IBindCtx* context) = 0;
  // Returns a BOOL, unlike IOleItemContainer::IsRunning, which returns an HRESULT. Here running is
  // non-zero, there it is S_OK, which is 0, so the two results cannot share a test.
  virtual BOOL IsRunning() = 0;
  virtual HRESULT LockRunning(BOOL lock, BOOL lastUnlockCloses) = 0;
  virtual HRESULT SetContainedObject(BOOL contained) = 0;

 protected:
  ~IRunnableObject() = default;
};

// ---- Streams.
class ISequentialStream : public IUnknown {
 public:
  // Fewer bytes than asked for can arrive without a failure code, so callers need *read to know
  // how much of the buffer is valid.
  virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
  virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written) = 0;

 protected:
  ~ISequentialStream() = default;
};

class IStream : public ISequentialStream {
 public:
  // The offset is signed and relative to origin: with a 10-byte stream, a move of -4 from the end
  // lands at 6.
  virtual HRESULT Seek(std::int64_t move, DWORD origin, std::uint64_t* position) = 0;
  virtual HRESULT SetSize(std::uint64_t size) = 0;
  virtual HRESULT CopyTo(IStream* target, std::uint64_t count, std::uint64_t* read, std::uint64_t* written) = 0;
  virtual HRESULT Commit(DWORD flags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT LockRegion(std::uint64_t offset, std::uint64_t count, DWORD type) = 0;
  virtual HRESULT UnlockRegion(std::uint64_t offset, std::uint64_t count, DWORD type) = 0;
  virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
  // The copy shares the stream's bytes but has its own seek position, so writes through one are
  // seen by the other while seeks are not.
  virtual HRESULT Clone(IStream** copy) = 0;

 protected:
  ~IStream() = default;
};

class IPersistStreamInit : public IUnknown {
 public:
  virtual HRESULT GetClassID(CLSID* clsid) = 0;
  // Reads the stream to its end.
  virtual HRESULT Load(IStream* stream) = 0;
  // Alternative to Load for an object with no saved state; a new object gets one of the two, not
  // both.
  virtual HRESULT InitNew() = 0;

 protected:
  ~IPersistStreamInit() = default;
};

// The object's IRunnableObject when it has one; S_OK for an object that offers nothing
// more, since every object of this layer runs from its creation.
HRESULT OleRun(IUnknown* object);
// Takes a plain IUnknown, so callers holding some other interface of the object need not query for
// IRunnableObject themselves.
HRESULT OleSetContainedObject(IUnknown* object, BOOL contained);
HRESULT OleLockRunning(IUnknown* object, BOOL lock, BOOL lastUnlockCloses);

}  // namespace win
