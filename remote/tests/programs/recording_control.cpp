// A control for the ActiveX host tests that records every call it receives and whose
// miscellaneous status and window a test chooses. It has no class information, no view
// and no events; it runs, persists and offers a document view.
#include <atomic>
#include <string>
#include <vector>

#include "win/ole_objects.h"

namespace {

using namespace win;

// Serves one COM control through a class factory and keeps a running text list of what its host
// does to it. A test first calls the setup function, which picks the status and window answers and
// empties the list, then lets the host create and drive the control, and reads the list through a
// pointer. The list and both answers are globals of this library, so controls and views share them
// and the list outlives the objects that wrote to it. Plain queries such as GetExtent or IsRunning
// leave no line.
constexpr CLSID kRecordingControl{0x7C0FFEE0, 0x1A2B, 0x4C3D, {0x8E, 0x9F, 0x10, 0x21, 0x32, 0x43, 0x54, 0x65}};

std::vector<std::string> calls;
// Read at the time of each GetMiscStatus call rather than copied into a control, so a later setup
// call also changes what a living control answers.
DWORD miscStatus = 0;
bool giveWindow = false;

// Starts with one reference, which belongs to whoever called CreateView, and deletes itself when
// the last is released. It keeps no pointer to its control or its site.
class View final : public IOleDocumentView {
 public:
  HRESULT QueryInterface(const IID& iid, void** object) override {
    *object = iid == IID_IUnknown || iid == IID_IOleDocumentView ? this : nullptr;
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++count_; }
  ULONG Release() override {
    // The new count is kept in a local because the member must not be read once the object has
    // deleted itself.
    const ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT SetInPlaceSite(IOleInPlaceSite* site) override {
    // The site is noted but not stored, so no reference to it is taken or owed.
    calls.push_back(site ? "View.SetInPlaceSite site" : "View.SetInPlaceSite none");
    return S_OK;
  }
  HRESULT UIActivate(BOOL activate) override {
    calls.push_back("View.UIActivate " + std::to_string(activate));
    return S_OK;
  }

 private:
  std::atomic<ULONG> count_{1};
};

// One count and one AddRef/Release pair serve all five interfaces, so a reference taken through
// one may be released through another.
class Control final : public IOleObject,
                      public IOleInPlaceObject,
                      public IRunnableObject,
                      public IPersistStreamInit,
                      public IOleDocument {
 public:
  // Each cast picks the base whose method table the caller expects; a bare "this" would not do
  // with several bases. IUnknown is answered with the IOleObject pointer each time, so identity
  // comparisons hold. Interfaces not listed get null and E_NOINTERFACE.
  HRESULT QueryInterface(const IID& iid, void** object) override {
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IOleObject)
      *object = static_cast<IOleObject*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject)
      *object = static_cast<IOleInPlaceObject*>(this);
    else if (iid == IID_IRunnableObject)
      *object = static_cast<IRunnableObject*>(this);
    else if (iid == IID_IPersistStreamInit)
      *object = static_cast<IPersistStreamInit*>(this);
    else if (iid == IID_IOleDocument)
      *object = static_cast<IOleDocument*>(this);
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++count_; }
  ULONG Release() override {
    const ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT SetClientSite(IOleClientSite* site) override {
    calls.push_back(site ? "SetClientSite site" : "SetClientSite none");
    // The new site is referenced before the old one is released, so setting the same site again
    // cannot drop its last reference. A null site just lets go of the old one.
    if (site) site->AddRef();
    if (site_) site_->Release();
    site_ = site;
    return S_OK;
  }
  HRESULT GetClientSite(IOleClientSite** site) override {
    *site = site_;
    // The caller receives a reference of its own to release; with no site set it gets null and
    // still S_OK.
    if (site_) site_->AddRef();
    return S_OK;
  }
  HRESULT SetHostNames(const OLECHAR*, const OLECHAR*) override {
    calls.push_back("SetHostNames");
    return S_OK;
  }
  HRESULT Close(DWORD option) override {
    calls.push_back("Close " + std::to_string(option));
    return S_OK;
  }
  // In-place activation tells the site, as a control does: activated, then deactivated
  // when hidden.
  HRESULT DoVerb(LONG verb, MSG*, IOleClientSite* site, LONG, HWND, const RECT*) override {
    calls.push_back("DoVerb " + std::to_string(verb));
    IOleInPlaceSiteEx* ex = nullptr;
    if (site && SUCCEEDED(site->QueryInterface(IID_IOleInPlaceSiteEx, reinterpret_cast<void**>(&ex)))) {
      // Starts as TRUE so that the recorded line shows whether the site wrote to it: "noRedraw 0"
      // means that the site cleared the flag.
      BOOL noRedraw = TRUE;
      if (verb == OLEIVERB_INPLACEACTIVATE) {
        ex->OnInPlaceActivateEx(&noRedraw, 0);
        calls.push_back("noRedraw " + std::to_string(noRedraw));
      }
      if (verb == OLEIVERB_HIDE) ex->OnInPlaceDeactivateEx(TRUE);
      ex->Release();
    }
    return S_OK;
  }
  HRESULT SetExtent(DWORD, SIZEL* size) override {
    calls.push_back("SetExtent " + std::to_string(size->cx) + " " + std::to_string(size->cy));
    return S_OK;
  }
  // The size given to SetExtent is recorded but not kept, so the answer here is zero by zero
  // whatever was set.
  HRESULT GetExtent(DWORD, SIZEL* size) override {
    *size = SIZEL{0, 0};
    return S_OK;
  }
  // Room for one sink. The cookie is fixed, so a host that hands it back properly leaves the line
  // "Unadvise 5".
  HRESULT Advise(IAdviseSink* sink, DWORD* cookie) override {
    calls.push_back("Advise");
    sink->AddRef();
    sink_ = sink;
    *cookie = 5;
    return S_OK;
  }
  HRESULT Unadvise(DWORD cookie) override {
    calls.push_back("Unadvise " + std::to_string(cookie));
    if (sink_) sink_->Release();
    // Cleared so that the destructor does not release the sink a second time.
    sink_ = nullptr;
    return S_OK;
  }
  HRESULT GetMiscStatus(DWORD, DWORD* status) override {
    *status = miscStatus;
    return S_OK;
  }

  HRESULT GetWindow(HWND* hwnd) override {
    if (!giveWindow) {
      *hwnd = nullptr;
      return E_FAIL;
    }
    // The window is made on the first request and reused after that; the destructor destroys it.
    if (!window_) {
      WNDCLASS wc{};
      wc.lpfnWndProc = DefWindowProc;
      wc.lpszClassName = "RecordingControlWindow";
      RegisterClass(&wc);
      window_ =
          CreateWindowEx(0, "RecordingControlWindow", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    }
    *hwnd = window_;
    return S_OK;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return S_OK; }
  HRESULT InPlaceDeactivate() override {
    calls.push_back("InPlaceDeactivate");
    return S_OK;
  }
  HRESULT UIDeactivate() override {
    calls.push_back("UIDeactivate");
    return S_OK;
  }
  HRESULT SetObjectRects(const RECT* position, const RECT*) override {
    // Just the right and bottom edges are recorded; for a rectangle starting at 0,0 they equal its
    // width and height.
    calls.push_back("SetObjectRects " + std::to_string(position->right) + " " + std::to_string(position->bottom));
    return S_OK;
  }

  HRESULT GetRunningClass(CLSID* clsid) override {
    *clsid = kRecordingControl;
    return S_OK;
  }
  HRESULT Run(IBindCtx*) override {
    calls.push_back("Run");
    return S_OK;
  }
  BOOL IsRunning() override { return TRUE; }
  HRESULT LockRunning(BOOL lock, BOOL lastUnlockCloses) override {
    calls.push_back("LockRunning " + std::to_string(lock) + " " + std::to_string(lastUnlockCloses));
    return S_OK;
  }
  HRESULT SetContainedObject(BOOL contained) override {
    calls.push_back("SetContainedObject " + std::to_string(contained));
    return S_OK;
  }

  HRESULT GetClassID(CLSID* clsid) override {
    *clsid = kRecordingControl;
    return S_OK;
  }
  HRESULT Load(IStream*) override {
    calls.push_back("Load");
    return S_OK;
  }
  HRESULT InitNew() override {
    calls.push_back("InitNew");
    return S_OK;
  }

  HRESULT CreateView(IOleInPlaceSite* site, IStream*, DWORD, IOleDocumentView** view) override {
    calls.push_back(site ? "CreateView site" : "CreateView none");
    *view = new View;
    return S_OK;
  }

 private:
  // Private, so the control can end through Release but not by a delete from outside. A site or
  // sink the host never took back is released here.
  ~Control() {
    if (site_) site_->Release();
    if (sink_) sink_->Release();
    if (window_) DestroyWindow(window_);
  }
  std::atomic<ULONG> count_{1};
  IOleClientSite* site_ = nullptr;
  IAdviseSink* sink_ = nullptr;
  HWND window_ = nullptr;
};

// A static object, so its reference counts are constants and releasing it frees nothing.
class Factory final : public IClassFactory {
 public:
  HRESULT QueryInterface(const IID& iid, void** object) override {
    *object = iid == IID_IUnknown || iid == IID_IClassFactory ? this : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* control = new Control;
    const HRESULT hr = static_cast<IOleObject*>(control)->QueryInterface(iid, object);
    // Gives up the reference the control was born with. After a successful query the count goes
    // from 2 to 1, the caller's; after a failed one it goes from 1 to 0 and the control is
    // deleted.
    static_cast<IOleObject*>(control)->Release();
    return hr;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
} factory;

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid,
                                                                            void** object) {
  if (!(clsid == kRecordingControl)) return CLASS_E_CLASSNOTAVAILABLE;
  return factory.QueryInterface(iid, object);
}

// The next control's miscellaneous status, and whether it gives a window.
extern "C" __attribute__((visibility("default"))) void RecordingControlSetup(DWORD status, bool window) {
  miscStatus = status;
  giveWindow = window;
  calls.clear();
}

// Points at the live list, not a copy: it grows with further calls, and setup empties it in place,
// so the pointer stays valid while the library is loaded.
extern "C" __attribute__((visibility("default"))) const std::vector<std::string>* RecordingControlCalls() {
  return &calls;
}
