/*
 * Hosts an ActiveX control inside a wxWidgets window. The constructor makes a native window, then
 * CreateControl creates the control, connects its default event interface, gives it a FrameSite
 * and activates it in place. From then on size, paint, mouse, focus and key events of the toolkit
 * are turned into OLE calls or window messages for the control. A control need not offer every
 * interface, so the pointers to them may be null and the handlers test them before use. The
 * destructor takes things down in order: events, the control, the references and last the native
 * window.
 */
#include "wxActiveX.h"

#include <cstring>

#include "FrameSite.h"
#include "wxActiveXEvents.h"
#include "win/dragdrop.h"
#include "win/gdi.h"
#include "win/hosted_window.h"
#include "win/message.h"

#include <wx/dcclient.h>
#include <wx/image.h>

namespace pelremote {

using namespace win;

wxBEGIN_EVENT_TABLE(wxActiveX, wxWindow) EVT_SIZE(wxActiveX::OnSize) EVT_PAINT(wxActiveX::OnPaint)
    EVT_MOUSE_EVENTS(wxActiveX::OnMouse) EVT_SET_FOCUS(wxActiveX::OnSetFocus) EVT_KILL_FOCUS(wxActiveX::OnKillFocus)
        EVT_KEY_DOWN(wxActiveX::OnKeyDown) EVT_KEY_UP(wxActiveX::OnKeyUp) EVT_CHAR(wxActiveX::OnChar)
            wxEND_EVENT_TABLE()

                wxIMPLEMENT_CLASS(wxActiveX, wxWindow);

namespace {

constexpr DWORD kSetClientSiteFirst = OLEMISC_SETCLIENTSITEFIRST;
constexpr DWORD kInvisibleAtRuntime = OLEMISC_INVISIBLEATRUNTIME;

// The description of one parameter or return element.
ParamDesc Describe(const ELEMDESC& element) {
  ParamDesc p;
  p.flags = element.paramdesc.wParamFlags;
  p.vt = element.tdesc.vt;
  // lptdesc is a union member that holds a pointer only for these two types, hence the test of vt
  // first. One level is unwrapped: a BSTR* comes as VT_PTR and leaves as VT_BSTR with isPtr set.
  if ((p.vt == VT_PTR || p.vt == VT_SAFEARRAY) && element.tdesc.lptdesc) {
    p.isPtr = p.vt == VT_PTR;
    p.isSafeArray = p.vt == VT_SAFEARRAY;
    p.vt = element.tdesc.lptdesc->vt;
  }
  return p;
}

// The virtual-key code of a toolkit key, 0 for keys the control has no code for.
WPARAM VirtualKey(int key) {
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return static_cast<WPARAM>(key);
  if (key >= 'a' && key <= 'z') return static_cast<WPARAM>(key - 'a' + 'A');
  if (key >= WXK_F1 && key <= WXK_F24) return static_cast<WPARAM>(0x70 + (key - WXK_F1));
  switch (key) {
    case WXK_BACK:
      return 0x08;
    case WXK_TAB:
      return 0x09;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      return 0x0D;
    case WXK_SHIFT:
      return 0x10;
    case WXK_CONTROL:
      return 0x11;
    case WXK_ALT:
      return 0x12;
    case WXK_ESCAPE:
      return 0x1B;
    case WXK_SPACE:
      return 0x20;
    case WXK_PAGEUP:
      return 0x21;
    case WXK_PAGEDOWN:
      return 0x22;
    case WXK_END:
      return 0x23;
    case WXK_HOME:
      return 0x24;
    case WXK_LEFT:
      return 0x25;
    case WXK_UP:
      return 0x26;
    case WXK_RIGHT:
      return 0x27;
    case WXK_DOWN:
      return 0x28;
    case WXK_INSERT:
      return 0x2D;
    case WXK_DELETE:
      return 0x2E;
    default:
      return 0;
  }
}

}  // namespace

wxActiveX::wxActiveX(wxWindow* parent, const CLSID& clsid, wxWindowID id, const wxPoint& pos, const wxSize& size,
                     long style, const wxString& name)
    : wxWindow(parent, id, pos, size, style, name) {
  hwnd_ = CreateHostedWindow(this);
  ambientUserMode_ = true;
  docAdviseCookie_ = 0;
  CreateControl(clsid);
}

wxActiveX::~wxActiveX() {
  // Events are cut off first, so none can reach a window that is half destroyed.
  for (auto& connection : connections_) connection.first->Unadvise(connection.second);
  connections_.clear();
  if (oleInPlaceObject_) {
    oleInPlaceObject_->InPlaceDeactivate();
    oleInPlaceObject_->UIDeactivate();
  }
  if (oleObject_) {
    if (docAdviseCookie_ != 0) oleObject_->Unadvise(docAdviseCookie_);
    oleObject_->DoVerb(OLEIVERB_HIDE, nullptr, clientSite_.Get(), 0, hwnd_, nullptr);
    oleObject_->Close(OLECLOSE_NOSAVE);
    // Makes the control drop its reference to the site, without which the site's count could not
    // reach 0 when clientSite_ lets go.
    oleObject_->SetClientSite(nullptr);
  }
  Dispatch_.Release();
  clientSite_.Release();
  ActiveX_.Release();
  oleObject_.Release();
  oleInPlaceObject_.Release();
  oleInPlaceActiveObject_.Release();
  docView_.Release();
  viewObject_.Release();
  if (hwnd_) DestroyWindow(hwnd_);
}

int wxActiveX::EventIndex(DISPID id) const {
  auto found = eventMemberIds_.find(id);
  if (found == eventMemberIds_.end() || found->second < 0 || static_cast<std::size_t>(found->second) >= events_.size())
    return -1;
  return found->second;
}

void wxActiveX::CreateControl(const CLSID& clsid) {
  auto* site = new FrameSite(this);
  // A new FrameSite counts 0, so this query takes the first reference; the site then lives as long
  // as clientSite_ or another holder keeps it. The advise sink below is a second view of the same
  // object.
  clientSite_.QueryInterface(IID_IOleClientSite, static_cast<IOleClientSite*>(site));
  OleInterfacePtr<IAdviseSink> adviseSink;
  adviseSink.QueryInterface(IID_IAdviseSink, static_cast<IOleClientSite*>(site));

  ActiveX_.CreateInstance(clsid, IID_IUnknown);
  if (!ActiveX_) return;  // nothing to host; every later step needs the control
  Dispatch_.QueryInterface(IID_IDispatch, ActiveX_.Get());

  // Done before the control is sited and activated, so events it raises in the later steps find
  // the sink already connected.
  ReadClassInfo();

  oleObject_.QueryInterface(IID_IOleObject, ActiveX_.Get());
  viewObject_.QueryInterface(IID_IViewObject, ActiveX_.Get());

  docAdviseCookie_ = 0;
  if (oleObject_) {
    oleObject_->Advise(adviseSink.Get(), &docAdviseCookie_);
    oleObject_->SetHostNames(u"wxActiveXContainer", nullptr);
  }
  OleSetContainedObject(oleObject_.Get() ? static_cast<IUnknown*>(oleObject_.Get()) : ActiveX_.Get(), TRUE);
  OleRun(oleObject_.Get() ? static_cast<IUnknown*>(oleObject_.Get()) : ActiveX_.Get());

  oleInPlaceObject_.QueryInterface(IID_IOleInPlaceObject, ActiveX_.Get());
  DWORD status = 0;
  if (oleObject_) oleObject_->GetMiscStatus(DVASPECT_CONTENT, &status);

  // Controls with this flag want the site before InitNew, for instance to read ambient properties
  // while they initialise; the others get it afterwards. The two tests are complementary, so
  // SetClientSite runs once.
  if ((status & kSetClientSiteFirst) && oleObject_) oleObject_->SetClientSite(clientSite_.Get());

  OleInterfacePtr<IPersistStreamInit> persist;
  if (SUCCEEDED(persist.QueryInterface(IID_IPersistStreamInit, ActiveX_.Get())) && persist) persist->InitNew();

  if (!(status & kSetClientSiteFirst) && oleObject_) oleObject_->SetClientSite(clientSite_.Get());

  int w = 0;
  int h = 0;
  GetClientSize(&w, &h);
  RECT position{0, 0, w, h};
  oleObjectHWND_ = nullptr;
  if (oleInPlaceObject_ && SUCCEEDED(oleInPlaceObject_->GetWindow(&oleObjectHWND_)) && oleObjectHWND_)
    SetActiveWindow(oleObjectHWND_);

  if (!(status & kInvisibleAtRuntime)) {
    if (w > 0 && h > 0 && oleInPlaceObject_) oleInPlaceObject_->SetObjectRects(&position, &position);
    if (oleObject_) {
      oleObject_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, clientSite_.Get(), 0, hwnd_, &position);
      oleObject_->DoVerb(OLEIVERB_SHOW, nullptr, clientSite_.Get(), 0, hwnd_, &position);
    }
  }

  // A control may create its window only when activated, so the early query can have found none
  // and is repeated here.
  if (!oleObjectHWND_ && oleInPlaceObject_) {
    if (FAILED(oleInPlaceObject_->GetWindow(&oleObjectHWND_))) oleObjectHWND_ = nullptr;
  }

  if (oleObjectHWND_) {
    SetActiveWindow(oleObjectHWND_);
    ShowWindow(oleObjectHWND_, SW_SHOW);
    wxSizeEvent resize(wxSize(w, h), GetId());
    resize.SetEventObject(this);
    // Queued rather than handled at once: OnSize runs later from the event loop and brings the
    // control's extent and rectangles into line with the window.
    AddPendingEvent(resize);
  }
}

void wxActiveX::ReadClassInfo() {
  OleInterfacePtr<IProvideClassInfo> provider;
  if (FAILED(provider.QueryInterface(IID_IProvideClassInfo, ActiveX_.Get())) || !provider) return;
  ITypeInfo* classInfo = nullptr;
  if (FAILED(provider->GetClassInfo(&classInfo)) || !classInfo) return;
  OleInterfacePtr<ITypeInfo> info(classInfo);
  TYPEATTR* attributes = nullptr;
  if (FAILED(info->GetTypeAttr(&attributes)) || !attributes) return;
  for (int i = 0; i < attributes->cImplTypes; ++i) {
    HREFTYPE reference = 0;
    if (FAILED(info->GetRefTypeOfImplType(static_cast<UINT>(i), &reference))) continue;
    ITypeInfo* implemented = nullptr;
    if (FAILED(info->GetRefTypeInfo(reference, &implemented)) || !implemented) continue;
    OleInterfacePtr<ITypeInfo> typeInfo(implemented);
    INT flags = 0;
    if (FAILED(info->GetImplTypeFlags(static_cast<UINT>(i), &flags))) continue;
    // Picks the outgoing interface the control fires by default. Flags of default and source (1 |
    // 2 = 3) pass; default alone (1) is an interface the control implements itself and fails, and
    // so does 3 with the vtable bit (8) added, as the sink is reached through IDispatch.
    const bool defaultEventSink =
        (flags & IMPLTYPEFLAG_FDEFAULT) && (flags & IMPLTYPEFLAG_FSOURCE) && !(flags & IMPLTYPEFLAG_FDEFAULTVTABLE);
    ReadTypeInfo(typeInfo.Get(), defaultEventSink);
  }
  info->ReleaseTypeAttr(attributes);
}

void wxActiveX::ReadTypeInfo(ITypeInfo* info, bool defaultEventSink) {
  TYPEATTR* attributes = nullptr;
  if (FAILED(info->GetTypeAttr(&attributes)) || !attributes) return;
  if (attributes->typekind != TKIND_DISPATCH || !defaultEventSink) {
    info->ReleaseTypeAttr(attributes);
    return;
  }
  // The reference held across the call keeps the sink alive until the connection point has taken
  // its own. After Release the connection is what holds it, until the destructor's Unadvise.
  auto* sink = new wxActiveXEvents(this, attributes->guid);
  sink->AddRef();
  AdviseEventSink(attributes->guid, static_cast<IDispatch*>(sink));
  sink->Release();

  for (int i = 0; i < attributes->cFuncs; ++i) {
    FUNCDESC* function = nullptr;
    if (FAILED(info->GetFuncDesc(static_cast<UINT>(i), &function)) || !function) continue;
    BSTR nameText = nullptr;
    UINT got = 0;
    if (FAILED(info->GetNames(function->memid, &nameText, 1, &got)) || got == 0) {
      info->ReleaseFuncDesc(function);
      continue;
    }
    FunctionDesc desc;
    desc.name = Utf8FromBstr(nameText);
    SysFreeString(nameText);
    desc.memid = function->memid;
    desc.hasOut = false;

    // One slot more than the parameters, because GetNames lists the function's own name first: for
    // two parameters and three names, first is 1 and parameter 0 takes names[1].
    const UINT wanted = static_cast<UINT>(function->cParams) + 1;
    std::vector<BSTR> names(wanted, nullptr);
    UINT count = 0;
    info->GetNames(function->memid, names.data(), wanted, &count);
    std::size_t first = 0;
    if (count > static_cast<UINT>(function->cParams)) first = 1;  // the function's own name

    desc.retType = Describe(function->elemdescFunc);
    for (int p = 0; p < function->cParams; ++p) {
      ParamDesc param = Describe(function->lprgelemdescParam[p]);
      const std::size_t at = first + static_cast<std::size_t>(p);
      if (at < count) param.name = Utf8FromBstr(names[at]);
      if (param.IsOut() || param.isPtr) desc.hasOut = true;
      desc.params.push_back(param);
    }
    for (UINT n = 0; n < count; ++n) SysFreeString(names[n]);

    events_.push_back(desc);
    // If a memid comes twice, both entries stay in events_ but the map leads to the later one.
    eventMemberIds_[desc.memid] = static_cast<int>(events_.size() - 1);
    info->ReleaseFuncDesc(function);
  }
  info->ReleaseTypeAttr(attributes);
}

HRESULT wxActiveX::AdviseEventSink(const IID& iid, IUnknown* sink) {
  OleInterfacePtr<IConnectionPointContainer> container;
  if (FAILED(container.QueryInterface(IID_IConnectionPointContainer, ActiveX_.Get())) || !container) return E_FAIL;
  IConnectionPoint* found = nullptr;
  HRESULT hr = container->FindConnectionPoint(iid, &found);
  if (FAILED(hr) || !found) return FAILED(hr) ? hr : E_FAIL;
  OleInterfacePtr<IConnectionPoint> point(found);
  DWORD cookie = 0;
  hr = point->Advise(sink, &cookie);
  if (SUCCEEDED(hr)) connections_.emplace_back(point, cookie);
  return hr;
}

wxSize wxActiveX::PixelsToHimetric(const wxSize& pixels) {
  static int ppiX = 0;
  static int ppiY = 0;
  // The screen resolution is read once and kept for the process. At 96 pixels per inch a width of
  // 192 gives 192 * 2540 / 96 = 5080, as an inch is 2540 HIMETRIC units.
  if (ppiX == 0) {
    HDC screen = GetDC(nullptr);
    ppiX = GetDeviceCaps(screen, LOGPIXELSX);
    ppiY = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
  }
  return wxSize(MulDiv(pixels.x, 2540, ppiX), MulDiv(pixels.y, 2540, ppiY));
}

void wxActiveX::OnSize(wxSizeEvent&) {
  int w = 0;
  int h = 0;
  GetClientSize(&w, &h);
  if (w <= 0 && h <= 0) return;
  if (oleObject_) {
    const wxSize himetric = PixelsToHimetric(wxSize(w, h));
    SIZEL wanted{himetric.x, himetric.y};
    SIZEL current{0, 0};
    oleObject_->GetExtent(DVASPECT_CONTENT, &current);
    if (current.cx != wanted.cx || current.cy != wanted.cy) oleObject_->SetExtent(DVASPECT_CONTENT, &wanted);
  }
  if (oleInPlaceObject_) {
    RECT position{0, 0, w, h};
    oleInPlaceObject_->SetObjectRects(&position, &position);
  }
}

void wxActiveX::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  const wxSize size = GetSize();
  if (viewObject_) {
    if (oleObjectHWND_) RedrawWindow(oleObjectHWND_, nullptr, nullptr, RDW_INTERNALPAINT);
    if (size.x <= 0 || size.y <= 0) return;
    // A toolkit paint context is no context of the platform: the view draws into a
    // memory context of the window's size, whose pixels are then copied.
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = size.x;
    // A negative height makes the bitmap top-down, so row 0 is the top one as in wxImage; a
    // positive one would turn the picture upside down.
    bmi.bmiHeader.biHeight = -size.y;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(memory, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (memory && bitmap && bits) {
      HGDIOBJ old = SelectObject(memory, bitmap);
      const RECT bounds{0, 0, size.x, size.y};
      viewObject_->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, memory, &bounds, nullptr, nullptr, 0);
      // The bitmap must be out of the context before DeleteObject, which fails on a selected one.
      SelectObject(memory, old);
      wxImage image(size.x, size.y);
      const auto* source = static_cast<const unsigned char*>(bits);
      unsigned char* target = image.GetData();
      for (int i = 0; i < size.x * size.y; ++i) {
        // The bitmap has four bytes per pixel in the order blue, green, red, unused, with no row
        // padding; wxImage wants red, green, blue. Pixel 1 reads bytes 6, 5, 4 into 3, 4, 5.
        target[3 * i] = source[4 * i + 2];
        target[3 * i + 1] = source[4 * i + 1];
        target[3 * i + 2] = source[4 * i];
      }
      dc.DrawBitmap(wxBitmap(image), 0, 0);
    }
    if (bitmap) DeleteObject(bitmap);
    if (memory) DeleteDC(memory);
  } else {
    // With no view to draw, a red rectangle marks the area, as when the control could not be
    // created.
    dc.SetBrush(*wxRED_BRUSH);
    dc.DrawRectangle(0, 0, size.x, size.y);
    dc.SetBrush(wxNullBrush);
  }
}

void wxActiveX::OnMouse(wxMouseEvent& event) {
  if (!oleObjectHWND_) {
    event.Skip();
    return;
  }
  WPARAM keys = 0;
  // The control key state, not the meta state: on GTK the meta state is the Super key.
  if (event.ControlDown()) keys |= MK_CONTROL;
  if (event.ShiftDown()) keys |= MK_SHIFT;
  if (event.LeftIsDown()) keys |= MK_LBUTTON;
  if (event.MiddleIsDown()) keys |= MK_MBUTTON;
  if (event.RightIsDown()) keys |= MK_RBUTTON;
  // The cast to WORD keeps the low 16 bits, so a pointer left of the window at x = -1 travels as
  // 0xFFFF and reads as -1 again when taken as a signed 16-bit value.
  const LPARAM position = MAKELPARAM(static_cast<WORD>(event.GetX()), static_cast<WORD>(event.GetY()));

  UINT message = 0;
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_LEFT_DOWN)
    message = WM_LBUTTONDOWN;
  else if (type == wxEVT_LEFT_DCLICK)
    message = WM_LBUTTONDBLCLK;
  else if (type == wxEVT_LEFT_UP)
    message = WM_LBUTTONUP;
  else if (type == wxEVT_MIDDLE_DOWN)
    message = WM_MBUTTONDOWN;
  else if (type == wxEVT_MIDDLE_DCLICK)
    message = WM_MBUTTONDBLCLK;
  else if (type == wxEVT_MIDDLE_UP)
    message = WM_MBUTTONUP;
  else if (type == wxEVT_RIGHT_DOWN)
    message = WM_RBUTTONDOWN;
  else if (type == wxEVT_RIGHT_DCLICK)
    message = WM_RBUTTONDBLCLK;
  else if (type == wxEVT_RIGHT_UP)
    message = WM_RBUTTONUP;
  else if (event.Moving() || event.Dragging())
    message = WM_MOUSEMOVE;

  // Sent, not posted, because the result decides: a nonzero answer ends the event here, 0 leaves
  // it to the toolkit as well.
  if (message == 0 || SendMessage(oleObjectHWND_, message, keys, position) == 0) event.Skip();
}

void wxActiveX::OnSetFocus(wxFocusEvent& event) {
  if (oleInPlaceActiveObject_) oleInPlaceActiveObject_->OnFrameWindowActivate(TRUE);
  event.Skip();
}

void wxActiveX::OnKillFocus(wxFocusEvent& event) {
  if (oleInPlaceActiveObject_) oleInPlaceActiveObject_->OnFrameWindowActivate(FALSE);
  event.Skip();
}

bool wxActiveX::MSWTranslateMessage(MSG& message) {
  if (oleInPlaceActiveObject_ && message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST)
    return oleInPlaceActiveObject_->TranslateAccelerator(&message) != S_FALSE;
  return false;
}

void wxActiveX::MSWWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Posted, so the control handles the key from its message queue and not inside this call. The
  // range from WM_KEYDOWN to WM_SYSDEADCHAR takes in the character messages too.
  if (oleObjectHWND_ && message >= WM_KEYDOWN && message <= WM_SYSDEADCHAR)
    PostMessage(oleObjectHWND_, message, wParam, lParam);
}

void wxActiveX::KeyMessage(wxKeyEvent& event, UINT message) {
  MSG msg{};
  msg.hwnd = oleObjectHWND_;
  msg.message = message;
  if (message == WM_CHAR || message == WM_SYSCHAR) {
    // A character message carries the character itself, not a virtual key; the key code stands in
    // when the toolkit has no Unicode value.
    msg.wParam = static_cast<WPARAM>(event.GetUnicodeKey() != WXK_NONE ? event.GetUnicodeKey() : event.GetKeyCode());
  } else {
    msg.wParam = VirtualKey(event.GetKeyCode());
    if (msg.wParam == 0) {
      event.Skip();
      return;
    }
  }
  // Bits 31 and 30 mark a key that was down and is now released; the low word is a repeat count of
  // 1.
  msg.lParam = (message == WM_KEYUP || message == WM_SYSKEYUP) ? static_cast<LPARAM>(0xC0000001u) : 1;
  if (MSWTranslateMessage(msg)) return;  // the control used it
  MSWWindowProc(msg.message, msg.wParam, msg.lParam);
  // wxWidgets makes the character event from a key-down only if that was skipped, so without this
  // OnChar would stay silent for keys the control did not take.
  event.Skip();
}

// Alt makes the system variants of the key messages, as F10 does on its own.
void wxActiveX::OnKeyDown(wxKeyEvent& event) {
  const bool system = event.AltDown() || event.GetKeyCode() == WXK_F10;
  KeyMessage(event, system ? WM_SYSKEYDOWN : WM_KEYDOWN);
}

void wxActiveX::OnKeyUp(wxKeyEvent& event) {
  const bool system = event.AltDown() || event.GetKeyCode() == WXK_F10;
  KeyMessage(event, system ? WM_SYSKEYUP : WM_KEYUP);
}

void wxActiveX::OnChar(wxKeyEvent& event) { KeyMessage(event, event.AltDown() ? WM_SYSCHAR : WM_CHAR); }

}  // namespace pelremote
