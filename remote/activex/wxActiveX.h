#pragma once
// A toolkit window hosting one OLE control: it creates the control by class id, gives it
// a container site (FrameSite), activates it in place so that the control's window fills
// this window, keeps its size and focus in step, forwards mouse and keyboard input, and
// reads the control's type information to learn its events, whose sink it connects.
// GUI thread only.
//
// The toolkit has no window procedure on GTK: the key handlers build the messages the
// control expects and pass them through MSWTranslateMessage and MSWWindowProc.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "OleInterfacePtr.h"
#include "win/ole_objects.h"

#include <wx/window.h>

namespace pelremote {

class FrameSite;
class wxActiveXEvents;

struct ParamDesc {
  win::USHORT flags = 0;  // IDL flags: bit 1 in, bit 2 out
  bool isPtr = false;
  bool isSafeArray = false;
  win::VARTYPE vt = win::VT_EMPTY;
  std::string name;
  bool IsIn() const { return flags & win::PARAMFLAG_FIN; }
  bool IsOut() const { return flags & win::PARAMFLAG_FOUT; }
};

struct FunctionDesc {
  std::string name;
  win::DISPID memid = 0;
  bool hasOut = false;
  ParamDesc retType;
  std::vector<ParamDesc> params;  // in declaration order
};

class wxActiveX : public wxWindow {
 public:
  wxActiveX(wxWindow* parent, const win::CLSID& clsid, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
            const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = wxPanelNameStr);
  ~wxActiveX() override;

  // The handle this window has in the platform layer: the parent of the control's window.
  win::HWND GetHWND() const { return hwnd_; }
  // The control's own window, null before activation or when it has none.
  win::HWND ControlWindow() const { return oleObjectHWND_; }
  // The control, for code that talks to it directly.
  win::IUnknown* Control() const { return ActiveX_.Get(); }
  const std::vector<FunctionDesc>& Events() const { return events_; }
  // The index in Events() of the event with that member id, -1 when unknown.
  int EventIndex(win::DISPID id) const;
  // Events the control fires while they are held reach nobody, whatever other windows of
  // the process bound: a window preparing its control has bound no handler yet.
  void HoldEvents(bool held) { eventsHeld_ = held; }
  bool EventsHeld() const { return eventsHeld_; }

  // The control's keyboard path: true when its in-place active object used the message.
  bool MSWTranslateMessage(win::MSG& message);
  // Posts keyboard messages (key down to system dead char) to the control's window; the
  // caller then lets the toolkit event go on, as the ordinary window procedure would.
  void MSWWindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

  // HIMETRIC units of a size in pixels, at the screen's pixels per inch.
  static wxSize PixelsToHimetric(const wxSize& pixels);

 protected:
  void CreateControl(const win::CLSID& clsid);
  void ReadClassInfo();
  void ReadTypeInfo(win::ITypeInfo* info, bool defaultEventSink);
  win::HRESULT AdviseEventSink(const win::IID& iid, win::IUnknown* sink);

  void OnSize(wxSizeEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnSetFocus(wxFocusEvent& event);
  void OnKillFocus(wxFocusEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnKeyUp(wxKeyEvent& event);
  void OnChar(wxKeyEvent& event);

  OleInterfacePtr<win::IDispatch> Dispatch_;
  OleInterfacePtr<win::IOleClientSite> clientSite_;
  OleInterfacePtr<win::IUnknown> ActiveX_;
  OleInterfacePtr<win::IOleObject> oleObject_;
  OleInterfacePtr<win::IOleInPlaceObject> oleInPlaceObject_;
  OleInterfacePtr<win::IOleInPlaceActiveObject> oleInPlaceActiveObject_;
  OleInterfacePtr<win::IOleDocumentView> docView_;
  OleInterfacePtr<win::IViewObject> viewObject_;
  win::HWND oleObjectHWND_ = nullptr;
  bool ambientUserMode_ = true;
  win::DWORD docAdviseCookie_ = 0;
  std::vector<std::pair<OleInterfacePtr<win::IConnectionPoint>, win::DWORD>> connections_;
  std::vector<FunctionDesc> events_;
  std::map<win::DISPID, int> eventMemberIds_;

 private:
  friend class FrameSite;
  void KeyMessage(wxKeyEvent& event, win::UINT message);

  win::HWND hwnd_ = nullptr;
  bool eventsHeld_ = false;

  wxDECLARE_EVENT_TABLE();
  wxDECLARE_CLASS(wxActiveX);
};

}  // namespace pelremote
