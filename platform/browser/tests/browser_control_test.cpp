// The web-browser control through its scripted backend, driven by a small host of this
// layer: activation in place, the navigation events and their order, Cancel, errors,
// documents loaded from streams and followed links.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"
#include "win/ole.h"
#include "win/ole_objects.h"
#include "win/testing/web_browser.h"
#include "win/web_browser.h"

using namespace win;

namespace {

// Keeps the low byte of each UTF-16 unit, which is enough for the ASCII addresses and titles of
// these tests.
std::string Narrow(BSTR b) {
  std::string out;
  for (UINT i = 0; i < SysStringLen(b); ++i) out += static_cast<char>(b[i]);
  return out;
}

// A site with the in-place parts a control needs, and a frame that keeps the active object.
class Site final : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame {
 public:
  explicit Site(HWND window) : window_(window) {}
  // The casts matter: each of the three bases has its own place in the object, and the caller uses
  // the pointer as the interface it asked for. IUnknown gives the client site each time, so the
  // object has one identity. IOleWindow, a base of two of them, is answered by the in-place site.
  HRESULT QueryInterface(const IID& iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IOleClientSite)
      *object = static_cast<IOleClientSite*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite)
      *object = static_cast<IOleInPlaceSite*>(this);
    else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame)
      *object = static_cast<IOleInPlaceFrame*>(this);
    else
      *object = nullptr;
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++count; }
  // Only counts and does not delete: the fixture owns the site and checks that the count is back
  // at 1 before it deletes it.
  ULONG Release() override { return --count; }
  HRESULT SaveObject() override { return S_OK; }
  HRESULT GetMoniker(DWORD, DWORD, IMoniker** m) override {
    *m = nullptr;
    return E_FAIL;
  }
  HRESULT GetContainer(IOleContainer** c) override {
    *c = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT ShowObject() override { return S_OK; }
  HRESULT OnShowWindow(BOOL) override { return S_OK; }
  HRESULT RequestNewObjectLayout() override { return S_OK; }
  // The window the control takes as parent; the activation test compares it with the page's
  // parent.
  HRESULT GetWindow(HWND* hwnd) override {
    *hwnd = window_;
    return S_OK;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return S_OK; }
  HRESULT CanInPlaceActivate() override { return S_OK; }
  // This and the three other logged calls mark the steps of activation. The activation test
  // compares the whole log, so an extra or missing call fails it.
  HRESULT OnInPlaceActivate() override {
    log.push_back("OnInPlaceActivate");
    return S_OK;
  }
  HRESULT OnUIActivate() override {
    log.push_back("OnUIActivate");
    return S_OK;
  }
  // The frame comes through QueryInterface and so carries a reference that the control has to
  // release; one kept too long shows in the count at TearDown. A null document window tells the
  // control that the frame is the only one.
  HRESULT GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, RECT* pos, RECT* clip,
                           OLEINPLACEFRAMEINFO*) override {
    QueryInterface(IID_IOleInPlaceFrame, reinterpret_cast<void**>(frame));
    *doc = nullptr;
    *pos = *clip = RECT{0, 0, 300, 200};
    return S_OK;
  }
  HRESULT Scroll(SIZE) override { return S_OK; }
  HRESULT OnUIDeactivate(BOOL) override {
    log.push_back("OnUIDeactivate");
    return S_OK;
  }
  HRESULT OnInPlaceDeactivate() override {
    log.push_back("OnInPlaceDeactivate");
    return S_OK;
  }
  HRESULT DiscardUndoState() override { return S_OK; }
  HRESULT DeactivateAndUndo() override { return S_OK; }
  HRESULT OnPosRectChange(const RECT*) override { return S_OK; }
  HRESULT GetBorder(RECT*) override { return INPLACE_E_NOTOOLSPACE; }
  HRESULT RequestBorderSpace(const BORDERWIDTHS*) override { return INPLACE_E_NOTOOLSPACE; }
  HRESULT SetBorderSpace(const BORDERWIDTHS*) override { return S_OK; }
  // The new object is referenced before the old one is released, so setting the same object again
  // cannot drop its last reference. Null clears the entry, which TearDown expects to have
  // happened.
  HRESULT SetActiveObject(IOleInPlaceActiveObject* object, const OLECHAR*) override {
    if (object) object->AddRef();
    if (active) active->Release();
    active = object;
    return S_OK;
  }
  HRESULT InsertMenus(HMENU, OLEMENUGROUPWIDTHS*) override { return S_OK; }
  HRESULT SetMenu(HMENU, HANDLE, HWND) override { return S_OK; }
  HRESULT RemoveMenus(HMENU) override { return S_OK; }
  HRESULT SetStatusText(const OLECHAR*) override { return S_OK; }
  HRESULT EnableModeless(BOOL) override { return S_OK; }
  // S_FALSE says the key was not used by the frame.
  HRESULT TranslateAccelerator(MSG*, WORD) override { return S_FALSE; }

  // Starts at 1 for the fixture's own reference.
  ULONG count = 1;
  IOleInPlaceActiveObject* active = nullptr;
  std::vector<std::string> log;

 private:
  HWND window_;
};

// Records the browser events by name with their address; may cancel BeforeNavigate2.
class Sink final : public IDispatch {
 public:
  HRESULT QueryInterface(const IID& iid, void** object) override {
    *object = iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID_DWebBrowserEvents2 ? this : nullptr;
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++count; }
  // The sink is a member of the fixture, so reaching zero must not delete it.
  ULONG Release() override { return --count; }
  HRESULT GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(const IID&, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // Automation passes arguments last to first, so `url` counts back from the end. BeforeNavigate2
  // has 7 arguments: its address, number 1 from the front, is rgvarg[5], and Cancel, the last, is
  // rgvarg[0].
  HRESULT Invoke(DISPID id, const IID&, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override {
    auto url = [&](UINT fromFirst) { return Narrow(p->rgvarg[p->cArgs - 1 - fromFirst].pvarVal->bstrVal); };
    switch (id) {
      case DISPID_BEFORENAVIGATE2:
        events.push_back("Before " + url(1));
        // Cancel is passed by reference; the control reads the answer after the call. With no
        // `cancel` function set, the flag is left as it came.
        if (cancel && cancel(url(1))) *p->rgvarg[0].pboolVal = VARIANT_TRUE;
        break;
      case DISPID_NAVIGATECOMPLETE2:
        events.push_back("Navigated " + url(1));
        break;
      case DISPID_DOCUMENTCOMPLETE:
        events.push_back("Complete " + url(1));
        break;
      case DISPID_TITLECHANGE:
        // The title is the only argument and comes as a plain string, not as a reference to a
        // variant like the addresses.
        events.push_back("Title " + Narrow(p->rgvarg[0].bstrVal));
        break;
      case DISPID_NAVIGATEERROR:
        // The status code is the argument before the closing Cancel, hence rgvarg[1].
        events.push_back("Error " + url(1) + " " + std::to_string(p->rgvarg[1].pvarVal->lVal));
        break;
      default:
        // Events not foreseen are recorded as well, so the tests that compare the whole list fail
        // on them.
        events.push_back("other " + std::to_string(id));
    }
    return S_OK;
  }
  ULONG count = 1;
  std::vector<std::string> events;
  std::function<bool(const std::string&)> cancel;
};

// A memory stream for documents.
class TextStream final : public IStream {
 public:
  // Only Read delivers anything. Seeking, copying and Stat are refused, so a document has to load
  // by reading forward until the data ends.
  explicit TextStream(std::string text) : text_(std::move(text)) {}
  HRESULT QueryInterface(const IID&, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Fixed numbers, since the stream lives on the test's stack and no reference decides its life.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
    // Gives what is left when more is asked for. With the 28 characters of the test's document, a
    // read of 1024 gives 28 and the next gives 0, still with S_OK, so the reader has to go by the
    // count.
    const std::size_t n = std::min<std::size_t>(count, text_.size() - at_);
    std::memcpy(buffer, text_.data() + at_, n);
    at_ += n;
    *read = static_cast<ULONG>(n);
    return S_OK;
  }
  HRESULT Write(const void*, ULONG, ULONG*) override { return STG_E_INVALIDFUNCTION; }
  HRESULT Seek(std::int64_t, DWORD, std::uint64_t*) override { return STG_E_INVALIDFUNCTION; }
  HRESULT SetSize(std::uint64_t) override { return STG_E_INVALIDFUNCTION; }
  HRESULT CopyTo(IStream*, std::uint64_t, std::uint64_t*, std::uint64_t*) override { return STG_E_INVALIDFUNCTION; }
  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(std::uint64_t, std::uint64_t, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT UnlockRegion(std::uint64_t, std::uint64_t, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT Stat(STATSTG*, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT Clone(IStream**) override { return STG_E_INVALIDFUNCTION; }

 private:
  std::string text_;
  std::size_t at_ = 0;
};

LRESULT HostProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

// Each test gets a new control with a host window, a site and a connected sink. The site is not
// attached here: a test that needs activation calls SetClientSite itself, and the others show that
// navigation works without a site or a page window.
class BrowserControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OleInitialize(nullptr);
    // Must come before CoCreateInstance; the "scripted" argument asks for the pages that need no
    // engine.
    ASSERT_EQ(RegisterWebBrowser(testsupport::BinDir() + "/libpelorin-browser.so", "scripted"), 0);
    WNDCLASS wc{};
    wc.lpfnWndProc = HostProc;
    wc.lpszClassName = "BrowserTestHost";
    RegisterClass(&wc);
    host = CreateWindowEx(0, "BrowserTestHost", "host", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                          nullptr);
    site = new Site(host);
    ASSERT_EQ(CoCreateInstance(CLSID_WebBrowser, nullptr, 23, IID_IOleObject, reinterpret_cast<void**>(&object)), S_OK);
    object->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser));
    object->QueryInterface(IID_IScriptedBrowser, reinterpret_cast<void**>(&scripted));
    // The tests read the page, its address and the recorded calls through this interface, so
    // nothing can go on without it.
    ASSERT_NE(scripted, nullptr);
    IConnectionPointContainer* container = nullptr;
    object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
    ASSERT_EQ(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point), S_OK);
    container->Release();
    // The cookie is the only handle to this connection, and TearDown needs it for Unadvise.
    ASSERT_EQ(point->Advise(static_cast<IDispatch*>(&sink), &cookie), S_OK);
  }
  // The order counts: the sink is disconnected and the extra interfaces are released first, so
  // that the last Release of the object must return 0. A reference leaked by a test or by the
  // control shows up there.
  void TearDown() override {
    point->Unadvise(cookie);
    point->Release();
    scripted->Release();
    browser->Release();
    // After the activation test this is a second Close, which the control must bear.
    object->Close(OLECLOSE_NOSAVE);
    // Makes the control give up the site, so that its count can be checked and the site deleted.
    object->SetClientSite(nullptr);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(site->active, nullptr);
    EXPECT_EQ(site->count, 1u);
    delete site;
    DestroyWindow(host);
    OleUninitialize();
  }
  // Widens byte by byte, so addresses must be ASCII. The result is not looked at: the tests judge
  // a navigation by its events and the address that follows.
  void Navigate(const std::string& url) {
    std::u16string wide(url.begin(), url.end());
    BSTR b = SysAllocString(wide.c_str());
    VARIANT flags;
    VariantInit(&flags);
    flags.vt = VT_I2;
    flags.iVal = navNoReadFromCache;
    browser->Navigate(b, &flags, nullptr, nullptr, nullptr);
    // The string stays the caller's and is freed here, after the call has finished with it.
    SysFreeString(b);
  }
  std::string Page(const std::string& name, const std::string& html) {
    const std::string path = testsupport::WinRoot() + "/" + name;
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // its address is used.
    std::ofstream(path) << html;
    return "file://" + path;
  }

  HWND host = nullptr;
  // The pointers from here to `point` each hold one reference, or for the site the object itself,
  // and TearDown gives them up.
  Site* site = nullptr;
  IOleObject* object = nullptr;
  IWebBrowser2* browser = nullptr;
  IScriptedBrowser* scripted = nullptr;
  IConnectionPoint* point = nullptr;
  Sink sink;
  DWORD cookie = 0;
};

}  // namespace

// Takes the control through both stages: in-place active first, then UI-active, then closed. The
// site's log shows the control's calls to its host, and Calls() the host's calls to the control.
TEST_F(BrowserControlTest, ActivatesInPlaceInTheSitesWindowAndDeactivatesOnClose) {
  object->SetClientSite(site);
  const RECT where{0, 0, 300, 200};
  ASSERT_EQ(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site, 0, host, &where), S_OK);
  IOleInPlaceObject* inPlace = nullptr;
  object->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace));
  HWND page = nullptr;
  ASSERT_EQ(inPlace->GetWindow(&page), S_OK);
  EXPECT_EQ(GetParent(page), host);
  EXPECT_EQ(site->active, nullptr);  // not yet UI-active
  ASSERT_EQ(object->DoVerb(OLEIVERB_SHOW, nullptr, site, 0, host, &where), S_OK);
  EXPECT_NE(site->active, nullptr);
  // The host is never shown, so the page's own style says whether the verb showed it.
  EXPECT_TRUE(GetWindowLong(page, GWL_STYLE) & WS_VISIBLE);
  const RECT moved{0, 0, 120, 80};
  // Goes from 300 by 200 to 120 by 80, which the page window must take over at once.
  inPlace->SetObjectRects(&moved, &moved);
  RECT client{};
  GetClientRect(page, &client);
  EXPECT_EQ(client.right, 120);
  EXPECT_EQ(client.bottom, 80);
  // Mouse messages sent to the page's window are seen by the control.
  SendMessage(page, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20));
  // Released before Close, so that this reference does not outlast the test.
  inPlace->Release();
  object->Close(OLECLOSE_NOSAVE);
  EXPECT_FALSE(IsWindow(page));
  EXPECT_EQ(site->log,
            (std::vector<std::string>{"OnInPlaceActivate", "OnUIActivate", "OnUIDeactivate", "OnInPlaceDeactivate"}));
  const std::vector<std::string> calls = scripted->Calls();
  const std::vector<std::string> expected{
      "SetClientSite site",      "DoVerb -5", "DoVerb -1",         "SetObjectRects 0 0 120 80",
      "Message 0x201 1 1310730", "Close 1",   "InPlaceDeactivate", "UIDeactivate"};
  EXPECT_EQ(calls, expected);
}

TEST_F(BrowserControlTest, NavigationEventsComeInOrderAndCancelStopsThem) {
  const std::string first = Page("first.htm", "<title>First</title><a href=\"second.htm\">next</a>");
  const std::string second = Page("second.htm", "<p>second</p>");
  Navigate(first);
  // The scripted pages finish inside the call, so the events can be compared without running a
  // message loop.
  EXPECT_EQ(sink.events,
            (std::vector<std::string>{"Before " + first, "Navigated " + first, "Title First", "Complete " + first}));
  EXPECT_EQ(scripted->Location(), first);
  BSTR location = nullptr;
  browser->get_LocationURL(&location);
  EXPECT_EQ(Narrow(location), first);
  SysFreeString(location);

  sink.events.clear();
  // Refuses only the second page. The link is the relative "second.htm", so this matches only if
  // it was resolved against the first page's address.
  sink.cancel = [&](const std::string& url) { return url == second; };
  // A cancelled click still returns S_OK; the refusal shows in the lone Before event and the
  // unchanged address.
  ASSERT_EQ(scripted->ClickLink(0), S_OK);
  EXPECT_EQ(sink.events, (std::vector<std::string>{"Before " + second}));
  EXPECT_EQ(scripted->Location(), first);  // stayed

  sink.events.clear();
  sink.cancel = nullptr;
  ASSERT_EQ(scripted->ClickLink(0), S_OK);
  // Before, Navigated, Title and Complete: a page without a title still reports one, its address.
  EXPECT_EQ(sink.events.size(), 4u);
  EXPECT_EQ(sink.events.back(), "Complete " + second);
  EXPECT_EQ(scripted->Html(), "<p>second</p>");
  EXPECT_EQ(scripted->ClickLink(0), E_INVALIDARG);  // the second page has no link
}

TEST_F(BrowserControlTest, UnreachableAddressesReportErrorsAndStay) {
  // Gives the control a page first; its events are cleared so that only the three navigations
  // below are compared.
  Navigate("about:blank");
  sink.events.clear();
  // No test file of this name is written here, so reading it fails.
  const std::string missing = "file://" + testsupport::WinRoot() + "/none.htm";
  Navigate(missing);
  Navigate("gopher://127.0.0.2/x");
  Navigate("http://127.0.0.2:8080/store/");
  // The two failures end after their Error event. The http address counts as reached without being
  // fetched, and its empty page takes the address as title.
  EXPECT_EQ(sink.events,
            (std::vector<std::string>{
                "Before " + missing, "Error " + missing + " " + std::to_string(INET_E_RESOURCE_NOT_FOUND),
                "Before gopher://127.0.0.2/x", "Error gopher://127.0.0.2/x " + std::to_string(INET_E_UNKNOWN_PROTOCOL),
                "Before http://127.0.0.2:8080/store/", "Navigated http://127.0.0.2:8080/store/",
                "Title http://127.0.0.2:8080/store/", "Complete http://127.0.0.2:8080/store/"}));
  const std::vector<std::string> calls = scripted->Calls();
  // The 4 is navNoReadFromCache, passed by the Navigate helper, so the flags variant was read
  // correctly.
  EXPECT_EQ(calls.back(), "Navigate http://127.0.0.2:8080/store/ flags 4");
}

// Covers the two other ways in: HTML handed over through the document's stream interface, and
// navigation by dispatch number instead of through the vtable.
TEST_F(BrowserControlTest, DocumentsLoadFromStreamsAndTheDispatchSideNavigates) {
  // The document must be there before any navigation, since hosts load their HTML into it.
  IDispatch* document = nullptr;
  ASSERT_EQ(browser->get_Document(&document), S_OK);
  IPersistStreamInit* persist = nullptr;
  ASSERT_EQ(document->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)), S_OK);
  TextStream stream("<html><title>Mem</title>text");
  EXPECT_EQ(persist->InitNew(), S_OK);
  EXPECT_EQ(persist->Load(&stream), S_OK);
  EXPECT_EQ(scripted->Html(), "<html><title>Mem</title>text");
  persist->Release();
  document->Release();

  // Navigate through IDispatch, as a script would.
  const std::string page = Page("d.htm", "d");
  std::u16string wide(page.begin(), page.end());
  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_BSTR;
  arg.bstrVal = SysAllocString(wide.c_str());
  // One positional argument and no named ones; the optional arguments of Navigate are left out
  // altogether.
  DISPPARAMS params{&arg, nullptr, 1, 0};
  // 104 is the dispatch number of Navigate, and 211 below that of LocationURL.
  EXPECT_EQ(browser->Invoke(104, GUID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
  VariantClear(&arg);
  EXPECT_EQ(scripted->Location(), page);
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(browser->Invoke(211, GUID_NULL, 0, DISPATCH_PROPERTYGET, nullptr, &result, nullptr, nullptr), S_OK);
  // The getter returns a string of its own, which VariantClear frees.
  EXPECT_EQ(Narrow(result.bstrVal), page);
  VariantClear(&result);
  // An unknown number must be refused with this code, even with no parameters passed.
  EXPECT_EQ(browser->Invoke(9999, GUID_NULL, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
}

// A host that knows only the class can find its event interface this way: class information, then
// the implemented type marked as default source, then that type's description.
TEST_F(BrowserControlTest, ClassInformationNamesTheEventsAsDefaultSource) {
  IProvideClassInfo* provider = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(&provider)), S_OK);
  ITypeInfo* info = nullptr;
  ASSERT_EQ(provider->GetClassInfo(&info), S_OK);
  provider->Release();
  TYPEATTR* a = nullptr;
  info->GetTypeAttr(&a);
  // Two implemented types; index 1 is the event interface, whose flags are checked next.
  ASSERT_EQ(a->cImplTypes, 2);
  info->ReleaseTypeAttr(a);
  INT flags = 0;
  info->GetImplTypeFlags(1, &flags);
  EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
  HREFTYPE ref = 0;
  // A type info names another by a handle that is valid only within itself, so `info` must also be
  // the one to resolve it.
  info->GetRefTypeOfImplType(1, &ref);
  ITypeInfo* events = nullptr;
  info->GetRefTypeInfo(ref, &events);
  events->GetTypeAttr(&a);
  EXPECT_TRUE(a->guid == DIID_DWebBrowserEvents2);
  EXPECT_EQ(a->typekind, TKIND_DISPATCH);
  events->ReleaseTypeAttr(a);
  // Room for the method's name and its 7 parameters. Names come first to last, so "Cancel" is at 7
  // here although Sink finds its value at rgvarg[0].
  BSTR names[8] = {};
  UINT count = 0;
  events->GetNames(DISPID_BEFORENAVIGATE2, names, 8, &count);
  EXPECT_EQ(count, 8u);
  EXPECT_EQ(Narrow(names[0]), "BeforeNavigate2");
  EXPECT_EQ(Narrow(names[7]), "Cancel");
  // GetNames hands the strings over to the caller.
  for (BSTR n : names) SysFreeString(n);
  events->Release();
  info->Release();
}

// The control is part of the system: with no class key at all it is still found, beside
// the layer's library; without a toolkit application its pages are the scripted ones.
TEST(BrowserControlLookup, TheControlIsFoundWithoutAClassKey) {
  // Stands outside the fixture and so makes no RegisterWebBrowser call of its own.
  OleInitialize(nullptr);
  IOleObject* object = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_WebBrowser, nullptr, 23, IID_IOleObject, reinterpret_cast<void**>(&object)), S_OK);
  IScriptedBrowser* scripted = nullptr;
  // An EXPECT, not an ASSERT, so that the object is still released and OLE closed down when the
  // interface is absent.
  EXPECT_EQ(object->QueryInterface(IID_IScriptedBrowser, reinterpret_cast<void**>(&scripted)), S_OK);
  if (scripted) scripted->Release();
  object->Release();
  OleUninitialize();
}
