// The ActiveX host: its container site, the control's creation and activation, size,
// mouse and keys, the events read from type information, and destruction. The hosted
// control is the platform's web-browser control with its scripted backend, which
// records every call it receives.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_support.h"
#include "support/WxTestSupport.h"
#include "win/gdi.h"
#include "win/message.h"
#include "win/module.h"
#include "win/registry.h"
#include "win/ole.h"
#include "win/testing/web_browser.h"
#include "win/web_browser.h"

#include "FrameSite.h"
#include "wxActiveX.h"

#include <wx/dcscreen.h>
#include <wx/frame.h>

using namespace win;
using pelremote::FrameSite;
using pelremote::wxActiveX;

namespace {

// Hosts made with this class id have a window but no control, so a FrameSite can be tried on them
// without a control's own calls mixing in.
const CLSID kNoClass{0x0BADC0DE, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};

// Calls since the mark, for the steps of one test.
std::vector<std::string> Since(IScriptedBrowser* browser, std::size_t mark) {
  // Taken as one copy, so that both iterators belong to the same vector. The min keeps a mark
  // beyond the end from passing end(): the result is then empty.
  std::vector<std::string> calls = browser->Calls();
  return std::vector<std::string>(calls.begin() + static_cast<long>(std::min(mark, calls.size())), calls.end());
}

class ActiveXHostTest : public ::testing::Test {
 protected:
  // GoogleTest runs TearDown after a skip or a failed assertion here too, which is why TearDown
  // tests both pointers before it uses them.
  void SetUp() override {
    if (!remotetest::StartGuiToolkit()) GTEST_SKIP() << "no test display (PELORIN_TEST_DISPLAY)";
    // Host creates the control by its class id, so the registration has to come before the first
    // host.
    ASSERT_EQ(RegisterWebBrowser(testsupport::BinDir() + "/libpelorin-browser.so", "scripted"), 0);
    frame = new wxFrame(nullptr, wxID_ANY, "host", wxDefaultPosition, wxSize(400, 300));
  }
  void TearDown() override {
    // This reference keeps the scripted browser alive after its host is gone, so a test can delete
    // the host and still read the calls its destruction made.
    if (scripted) scripted->Release();
    if (frame) frame->Destroy();
  }
  // Creates the hosted browser and stores in scripted the reference that QueryInterface gives.
  // Call it once in a test: a second call would replace the pointer that TearDown releases. The
  // frame is the parent and destroys a host that the test has not deleted.
  wxActiveX* Host(wxSize size = wxSize(300, 200)) {
    auto* host = new wxActiveX(frame, CLSID_WebBrowser, 7, wxPoint(0, 0), size);
    host->Control()->QueryInterface(IID_IScriptedBrowser, reinterpret_cast<void**>(&scripted));
    return host;
  }

  wxFrame* frame = nullptr;
  IScriptedBrowser* scripted = nullptr;
};

}  // namespace

TEST_F(ActiveXHostTest, SiteAnswersEveryInterfaceFromOneObject) {
  auto* host = new wxActiveX(frame, kNoClass, wxID_ANY, wxPoint(0, 0), wxSize(120, 80));
  EXPECT_EQ(host->Control(), nullptr);  // nothing is registered under that class
  auto* site = new FrameSite(host);
  // answeredWith names the base of the site whose pointer must come back. An interface with a
  // derived one in the site is answered through the derived one: IOleWindow and IOleInPlaceSite
  // both give the IOleInPlaceSiteEx pointer.
  struct Row {
    const char* asked;
    IID iid;
    const char* answeredWith;
  } const rows[] = {
      {"IUnknown", IID_IUnknown, "client"},
      {"IOleClientSite", IID_IOleClientSite, "client"},
      {"IOleWindow", IID_IOleWindow, "inplace"},
      {"IOleInPlaceSite", IID_IOleInPlaceSite, "inplace"},
      {"IOleInPlaceSiteEx", IID_IOleInPlaceSiteEx, "inplace"},
      {"IOleInPlaceUIWindow", IID_IOleInPlaceUIWindow, "frame"},
      {"IOleInPlaceFrame", IID_IOleInPlaceFrame, "frame"},
      {"IParseDisplayName", IID_IParseDisplayName, "items"},
      {"IOleContainer", IID_IOleContainer, "items"},
      {"IOleItemContainer", IID_IOleItemContainer, "items"},
      {"IDispatch", IID_IDispatch, "dispatch"},
      {"IOleCommandTarget", IID_IOleCommandTarget, "command"},
      {"IOleDocumentSite", IID_IOleDocumentSite, "document"},
      {"IAdviseSink", IID_IAdviseSink, "advise"},
      {"IOleControlSite", IID_IOleControlSite, "control"},
  };
  // Each static_cast gives the address of that base inside the one object, and these addresses can
  // differ, so the comparison shows which base answered and not only that some pointer came back.
  // IUnknown must give the same pointer at each query, because COM compares identity by it.
  const std::map<std::string, void*> expected{
      {"client", static_cast<IOleClientSite*>(site)},     {"inplace", static_cast<IOleInPlaceSiteEx*>(site)},
      {"frame", static_cast<IOleInPlaceFrame*>(site)},    {"items", static_cast<IOleItemContainer*>(site)},
      {"dispatch", static_cast<IDispatch*>(site)},        {"command", static_cast<IOleCommandTarget*>(site)},
      {"document", static_cast<IOleDocumentSite*>(site)}, {"advise", static_cast<IAdviseSink*>(site)},
      {"control", static_cast<IOleControlSite*>(site)},
  };
  ULONG count = 0;
  for (const Row& row : rows) {
    void* answer = nullptr;
    ASSERT_EQ(site->QueryInterface(row.iid, &answer), S_OK) << row.asked;
    EXPECT_EQ(answer, expected.at(row.answeredWith)) << row.asked;
    ++count;
  }
  // Neither an interface the site lacks nor a null result pointer may take a reference; the count
  // checked next would show it.
  void* none = nullptr;
  EXPECT_EQ(site->QueryInterface(IID_IOleObject, &none), E_NOINTERFACE);
  EXPECT_EQ(site->QueryInterface(IID_IUnknown, nullptr), E_FAIL);
  // One count for all: each answer took a reference; the last Release deletes the site.
  EXPECT_EQ(site->AddRef(), count + 1);
  // The 15 rows took 15 references and the AddRef above one more, so the loop makes 16 releases.
  // That AddRef answers 16 only because a new site starts with a count of 0.
  for (ULONG i = 0; i <= count; ++i) site->Release();
  host->Destroy();
}

TEST_F(ActiveXHostTest, SiteMethodsAnswerAsTheContainerDoes) {
  auto* host = new wxActiveX(frame, kNoClass, wxID_ANY, wxPoint(0, 0), wxSize(120, 80));
  auto* site = new FrameSite(host);
  // A new site starts with no reference. Without this one, the release of the container below
  // would bring the count back to 0 and delete the site in the middle of the test.
  site->AddRef();
  // Starts as a non-null value that is never followed, so the check for null shows that the site
  // clears the pointer even though the call fails.
  IMoniker* moniker = reinterpret_cast<IMoniker*>(1);
  EXPECT_EQ(site->GetMoniker(0, 0, &moniker), E_FAIL);
  EXPECT_EQ(moniker, nullptr);
  EXPECT_EQ(site->GetContainer(nullptr), E_INVALIDARG);
  IOleContainer* container = nullptr;
  ASSERT_EQ(site->GetContainer(&container), S_OK);
  // The container is the site itself, seen through its IOleItemContainer base, and the answer
  // carries a reference that the next line gives back.
  EXPECT_EQ(container, static_cast<IOleContainer*>(static_cast<IOleItemContainer*>(site)));
  container->Release();
  EXPECT_EQ(site->RequestNewObjectLayout(), E_NOTIMPL);
  HWND window = nullptr;
  EXPECT_EQ(site->GetWindow(nullptr), E_INVALIDARG);
  ASSERT_EQ(site->GetWindow(&window), S_OK);
  EXPECT_EQ(window, host->GetHWND());
  RECT border{};
  const BORDERWIDTHS widths{};
  EXPECT_EQ(site->GetBorder(nullptr), E_INVALIDARG);
  // This status tells a control that the frame has no room for its toolbars. The null pointer in
  // the line before is refused first, with another status.
  EXPECT_EQ(site->GetBorder(&border), INPLACE_E_NOTOOLSPACE);
  EXPECT_EQ(site->RequestBorderSpace(&widths), INPLACE_E_NOTOOLSPACE);
  OLECHAR item[] = u"x";
  void* object = reinterpret_cast<void*>(1);
  // A null name is a bad argument, while a name the container does not know is a missing object.
  // The second answer must also clear the result pointer.
  EXPECT_EQ(site->GetObject(nullptr, 0, nullptr, IID_IUnknown, &object), E_INVALIDARG);
  EXPECT_EQ(site->GetObject(item, 0, nullptr, IID_IUnknown, &object), MK_E_NOOBJECT);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(site->IsRunning(nullptr), E_INVALIDARG);
  EXPECT_EQ(site->IsRunning(item), MK_E_NOOBJECT);
  // Both flags start at 3, so the sum of 0 below shows that QueryStatus overwrote each of them: no
  // command is offered. Without an array to fill, the call is refused.
  OLECMD commands[2] = {{1, 3}, {2, 3}};
  EXPECT_EQ(site->QueryStatus(nullptr, 2, nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(site->QueryStatus(nullptr, 2, commands, nullptr), S_OK);
  EXPECT_EQ(commands[0].cmdf + commands[1].cmdf, 0u);
  EXPECT_EQ(site->Exec(nullptr, 1, 0, nullptr, nullptr), OLECMDERR_E_NOTSUPPORTED);
  POINTL himetric{};
  POINTF point{};
  // A null point is refused before the method answers that it is not implemented, so the two calls
  // give different statuses.
  EXPECT_EQ(site->TransformCoords(&himetric, &point, 0), E_NOTIMPL);
  EXPECT_EQ(site->TransformCoords(nullptr, &point, 0), E_INVALIDARG);

  // Both pointers start non-null. When the clip rectangle is missing the call fails, and they must
  // still come back null, so that a caller cannot release something it was never given.
  IOleInPlaceFrame* frameOut = reinterpret_cast<IOleInPlaceFrame*>(1);
  IOleInPlaceUIWindow* documentOut = reinterpret_cast<IOleInPlaceUIWindow*>(1);
  RECT position{};
  RECT clip{};
  OLEINPLACEFRAMEINFO info{};
  EXPECT_EQ(site->GetWindowContext(&frameOut, &documentOut, &position, nullptr, &info), E_INVALIDARG);
  EXPECT_EQ(frameOut, nullptr);
  EXPECT_EQ(documentOut, nullptr);
  ASSERT_EQ(site->GetWindowContext(&frameOut, &documentOut, &position, &clip, &info), S_OK);
  int w = 0;
  int h = 0;
  // Both rectangles cover the host's client area, so its width and height are compared with one
  // edge of each: the right edge of the position and the bottom edge of the clip.
  host->GetClientSize(&w, &h);
  EXPECT_EQ(position.right, w);
  EXPECT_EQ(clip.bottom, h);
  EXPECT_EQ(info.cb, sizeof(OLEINPLACEFRAMEINFO));
  EXPECT_EQ(info.hwndFrame, host->GetHWND());
  EXPECT_EQ(info.haccel, nullptr);
  // The frame and the document window each came with a reference. They go back first, so that the
  // release of the test's own reference is the last one.
  frameOut->Release();
  documentOut->Release();
  site->Release();
  host->Destroy();
}

TEST_F(ActiveXHostTest, AmbientPropertiesTable) {
  auto* host = new wxActiveX(frame, kNoClass, wxID_ANY, wxPoint(0, 0), wxSize(120, 80));
  auto* site = new FrameSite(host);
  site->AddRef();
  // One row for each id asked: the status expected, the type of the result and its value. The two
  // colours are read from the system when the test runs, so the table holds under any colour
  // scheme.
  struct Row {
    DISPID id;
    HRESULT hr;
    VARTYPE vt;
    LONG value;  // booleans as VARIANT_TRUE / VARIANT_FALSE
  } const rows[] = {
      {-5502, S_OK, VT_BOOL, VARIANT_TRUE},
      {-5501, S_OK, VT_BOOL, VARIANT_TRUE},
      {-713, S_OK, VT_BOOL, VARIANT_TRUE},
      {-716, S_OK, VT_BOOL, VARIANT_TRUE},
      {-712, S_OK, VT_BOOL, VARIANT_TRUE},
      {-711, S_OK, VT_BOOL, VARIANT_TRUE},
      {-709, S_OK, VT_BOOL, VARIANT_TRUE},
      {-706, S_OK, VT_BOOL, VARIANT_FALSE},
      {-705, S_OK, VT_I4, 0},
      {-704, S_OK, VT_I4, static_cast<LONG>(GetSysColor(COLOR_WINDOWTEXT))},
      {-701, S_OK, VT_I4, static_cast<LONG>(GetSysColor(COLOR_WINDOW))},
      {-703, DISP_E_MEMBERNOTFOUND, VT_EMPTY, 0},
  };
  for (const Row& row : rows) {
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(site->Invoke(row.id, GUID_NULL, 0, DISPATCH_PROPERTYGET, nullptr, &result, nullptr, nullptr), row.hr)
        << row.id;
    EXPECT_EQ(result.vt, row.vt) << row.id;
    if (row.vt == VT_BOOL) {
      // VARIANT_TRUE is -1 in a 16-bit field, so a site that stored 1 for true would fail this
      // comparison.
      EXPECT_EQ(result.boolVal, row.value) << row.id;
    } else if (row.vt == VT_I4) {
      EXPECT_EQ(result.lVal, row.value) << row.id;
    }
  }
  VARIANT untouched;
  VariantInit(&untouched);
  // The same id asked as a method call and not as a property succeeds but writes no result. As a
  // property it needs somewhere to put the value, so a null result is refused.
  EXPECT_EQ(site->Invoke(-709, GUID_NULL, 0, DISPATCH_METHOD, nullptr, &untouched, nullptr, nullptr), S_OK);
  EXPECT_EQ(untouched.vt, VT_EMPTY);
  EXPECT_EQ(site->Invoke(-709, GUID_NULL, 0, DISPATCH_PROPERTYGET, nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
  site->Release();
  host->Destroy();
}

TEST_F(ActiveXHostTest, CreatesRunsAndActivatesTheControlInItsWindow) {
  wxActiveX* host = Host();
  ASSERT_NE(scripted, nullptr);
  // The whole sequence runs inside the host's constructor, so it is already recorded when Host
  // returns. The site and the rectangles come before both verbs, because a control being activated
  // in place turns to its site.
  const std::vector<std::string> expected{
      "Advise",   "SetHostNames wxActiveXContainer", "SetClientSite site", "SetObjectRects 0 0 300 200", "DoVerb -5",
      "DoVerb -1"};
  EXPECT_EQ(scripted->Calls(), expected);
  ASSERT_NE(host->ControlWindow(), nullptr);
  EXPECT_EQ(GetParent(host->ControlWindow()), host->GetHWND());
  // The host's window is never shown here, so the control window's own style tells.
  EXPECT_TRUE(GetWindowLong(host->ControlWindow(), GWL_STYLE) & WS_VISIBLE);

  // The queued size event runs once after creation: the extent in HIMETRIC at 96 pixels
  // per inch, and the rectangles.
  const std::size_t mark = scripted->Calls().size();
  ASSERT_TRUE(remotetest::PumpUntil([&] { return scripted->Calls().size() > mark; }, std::chrono::seconds(20)));
  // There are 2540 HIMETRIC units to an inch: 300 * 2540 / 96 = 7937.5 becomes 7938, and 200 *
  // 2540 / 96 = 5291.67 becomes 5292.
  EXPECT_EQ(Since(scripted, mark), (std::vector<std::string>{"SetExtent 7938 5292", "SetObjectRects 0 0 300 200"}));
}

TEST_F(ActiveXHostTest, ResizingFollowsTheWindowExceptToNothing) {
  wxActiveX* host = Host();
  // The condition is never true, so only the time limit ends this call. It stands before the mark
  // to give the size event queued by creation its turn.
  remotetest::PumpUntil([] { return false; }, std::chrono::milliseconds(0));
  std::size_t mark = scripted->Calls().size();
  host->SetSize(0, 0, 200, 100);
  wxSizeEvent resize(wxSize(200, 100), host->GetId());
  // ProcessEvent runs the handler before it returns, so the test need not wait for the toolkit to
  // deliver a size event of its own.
  host->GetEventHandler()->ProcessEvent(resize);
  std::vector<std::string> calls = Since(scripted, mark);
  ASSERT_FALSE(calls.empty());
  // Only the last call and the presence of the extent are checked, since SetSize may cause a size
  // event too and repeat some calls. The numbers are 200 * 2540 / 96 = 5291.67 and 100 * 2540 / 96
  // = 2645.83, rounded.
  EXPECT_EQ(calls.back(), "SetObjectRects 0 0 200 100");
  EXPECT_NE(std::find(calls.begin(), calls.end(), "SetExtent 5292 2646"), calls.end());
  // The same size again: the extent is unchanged, only the rectangles are set.
  mark = scripted->Calls().size();
  host->GetEventHandler()->ProcessEvent(resize);
  EXPECT_EQ(Since(scripted, mark), (std::vector<std::string>{"SetObjectRects 0 0 200 100"}));

  mark = scripted->Calls().size();
  host->SetSize(0, 0, 0, 0);
  wxSizeEvent nothing(wxSize(0, 0), host->GetId());
  host->GetEventHandler()->ProcessEvent(nothing);
  // An empty size makes no call at all, so the control keeps the extent and the rectangles of 200
  // by 100.
  EXPECT_EQ(Since(scripted, mark), std::vector<std::string>{});
}

TEST_F(ActiveXHostTest, MouseEventsReachTheControlWindowWithTheirKeys) {
  wxActiveX* host = Host();
  // The expected text holds the message number, its key flags and the packed position. The flags
  // are a sum: MK_LBUTTON is 1 and MK_CONTROL is 8, so a Ctrl-click gives 9.
  struct Row {
    wxEventType type;
    bool control;
    bool meta;
    const char* expected;
  } const rows[] = {
      // 10 in the low word and 20 in the high word: 20 * 65536 + 10.
      {wxEVT_LEFT_DOWN, false, false, "Message 0x201 1 1310730"},
      // A Ctrl-click carries MK_CONTROL; the Meta (Super) key does not.
      {wxEVT_LEFT_DOWN, true, false, "Message 0x201 9 1310730"},
      {wxEVT_LEFT_DOWN, false, true, "Message 0x201 1 1310730"},
      {wxEVT_RIGHT_UP, false, false, "Message 0x205 1 1310730"},
      {wxEVT_MIDDLE_DCLICK, false, false, "Message 0x209 1 1310730"},
  };
  for (const Row& row : rows) {
    const std::size_t mark = scripted->Calls().size();
    wxMouseEvent event(row.type);
    event.SetEventObject(host);
    event.m_x = 10;
    event.m_y = 20;
    // Set for each row, which is why the right and middle button rows also carry the flag 1: it
    // tells which buttons are held, not which one caused the event.
    event.m_leftDown = true;
    event.SetControlDown(row.control);
    event.SetMetaDown(row.meta);
    host->GetEventHandler()->ProcessEvent(event);
    // The list must hold exactly this one entry, so a second message for the same event would fail
    // the test as well.
    EXPECT_EQ(Since(scripted, mark), std::vector<std::string>{row.expected}) << row.expected;
  }
  // Entering the window makes no message.
  const std::size_t mark = scripted->Calls().size();
  wxMouseEvent enter(wxEVT_ENTER_WINDOW);
  host->GetEventHandler()->ProcessEvent(enter);
  EXPECT_EQ(Since(scripted, mark), std::vector<std::string>{});
}

TEST_F(ActiveXHostTest, KeysAreOfferedToTheActiveObjectThenPostedToTheControlWindow) {
  wxActiveX* host = Host();
  const std::size_t mark = scripted->Calls().size();
  wxKeyEvent keyUp(wxEVT_KEY_UP);
  // Win32 treats F10 as a system key, so its release is WM_SYSKEYUP, 0x105, and not WM_KEYUP.
  keyUp.m_keyCode = WXK_F10;
  keyUp.SetEventObject(host);
  host->GetEventHandler()->ProcessEvent(keyUp);
  // Offered first; the posted message arrives when the platform's queue is pumped.
  EXPECT_EQ(Since(scripted, mark), std::vector<std::string>{"TranslateAccelerator 0x105"});
  MSG msg{};
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  // The message has the virtual key 121 (VK_F10). Its last value is 0xC0000000 + 1: a repeat count
  // of 1, with the two top bits set as for any key that is released.
  EXPECT_EQ(Since(scripted, mark),
            (std::vector<std::string>{"TranslateAccelerator 0x105",
                                      "Message 0x105 121 " + std::to_string(static_cast<LPARAM>(0xC0000001u))}));
  EXPECT_TRUE(keyUp.GetSkipped());  // and it goes on to the window's own handling

  wxFocusEvent focus(wxEVT_SET_FOCUS);
  host->GetEventHandler()->ProcessEvent(focus);
  wxFocusEvent blur(wxEVT_KILL_FOCUS);
  host->GetEventHandler()->ProcessEvent(blur);
  const std::vector<std::string> calls = scripted->Calls();
  // Only the last two calls are compared, so whatever the earlier steps recorded does not matter.
  // Gaining the focus must come first, with 1, then losing it, with 0.
  EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
            (std::vector<std::string>{"OnFrameWindowActivate 1", "OnFrameWindowActivate 0"}));
}

TEST_F(ActiveXHostTest, EventsAreReadFromTheDefaultSourceWithTheirParameters) {
  wxActiveX* host = Host();
  const auto& events = host->Events();
  // Finds an event by name and gives end() when there is none, so each search is asserted before
  // its result is used.
  auto find = [&](const std::string& name) {
    return std::find_if(events.begin(), events.end(), [&](const auto& f) { return f.name == name; });
  };
  auto before = find("BeforeNavigate2");
  ASSERT_NE(before, events.end());
  EXPECT_EQ(before->memid, DISPID_BEFORENAVIGATE2);
  EXPECT_TRUE(before->hasOut);
  ASSERT_EQ(before->params.size(), 7u);
  EXPECT_EQ(before->params[0].name, "pDisp");
  EXPECT_EQ(before->params[0].vt, VT_DISPATCH);
  EXPECT_EQ(before->params[1].name, "URL");
  // For a parameter passed by pointer, vt holds the type pointed to and isPtr tells that there is
  // a pointer: URL is a pointer to a VARIANT.
  EXPECT_TRUE(before->params[1].isPtr);
  EXPECT_EQ(before->params[1].vt, VT_VARIANT);
  EXPECT_EQ(before->params[6].name, "Cancel");
  // Cancel is a parameter the handler can write, which is what makes hasOut true for the whole
  // event. TitleChange, below, has none.
  EXPECT_TRUE(before->params[6].IsOut());
  EXPECT_EQ(before->params[6].vt, VT_BOOL);
  // The type information answers the function's own name first: the parameters take the
  // second and third names.
  auto complete = find("NavigateComplete2");
  ASSERT_NE(complete, events.end());
  ASSERT_EQ(complete->params.size(), 2u);
  EXPECT_EQ(complete->params[0].name, "pDisp");
  EXPECT_EQ(complete->params[1].name, "URL");
  auto title = find("TitleChange");
  ASSERT_NE(title, events.end());
  EXPECT_FALSE(title->hasOut);
  // EventIndex gives a position in the list that Events returns, or -1 for an id that is not in
  // it, such as 4242.
  EXPECT_EQ(host->EventIndex(DISPID_BEFORENAVIGATE2), static_cast<int>(before - events.begin()));
  EXPECT_EQ(host->EventIndex(4242), -1);
}

TEST_F(ActiveXHostTest, DestructionUnadvisesDeactivatesAndClosesTheControl) {
  wxActiveX* host = Host();
  IConnectionPointContainer* container = nullptr;
  host->Control()->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
  IConnectionPoint* point = nullptr;
  // The connection point is kept past the host's end, so that the test can then ask it whether the
  // host's connection still exists.
  container->FindConnectionPoint(DIID_DWebBrowserEvents2, &point);
  container->Release();
  // Read now, because the host cannot be asked for it after the delete.
  const HWND controlWindow = host->ControlWindow();
  const std::size_t mark = scripted->Calls().size();
  // Deleted directly and not with Destroy, so that all the calls of the destructor have been made
  // when the next line runs.
  delete host;
  EXPECT_FALSE(IsWindow(controlWindow));
  // The order matters: Unadvise comes before Close, so no event from the closing control reaches a
  // host that is being destroyed, and the control loses its site last.
  EXPECT_EQ(Since(scripted, mark),
            (std::vector<std::string>{"InPlaceDeactivate", "UIDeactivate", "UIDeactivate", "Unadvise 1", "DoVerb -3",
                                      "Close 1", "SetClientSite none"}));
  // The host's event sink (the first advised, cookie 1) is no longer connected.
  EXPECT_EQ(point->Unadvise(1), CONNECT_E_NOCONNECTION);
  point->Release();
}

namespace {

const CLSID kRecordingControl{0x7C0FFEE0, 0x1A2B, 0x4C3D, {0x8E, 0x9F, 0x10, 0x21, 0x32, 0x43, 0x54, 0x65}};

// The recording control: its status and window chosen per case, its calls read back.
class RecordedHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!remotetest::StartGuiToolkit()) GTEST_SKIP() << "no test display (PELORIN_TEST_DISPLAY)";
    const std::string path = testsupport::BinDir() + "/libpelremote-recording-control.so";
    HKEY key = nullptr;
    const std::string sub = "Software\\Classes\\CLSID\\" + StringFromGUID(kRecordingControl) + "\\InprocServer32";
    // Writing the library's path under the user's own classes is enough for the control to be
    // created by its class id.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, sub.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), 0);
    // The size of a REG_SZ value counts its closing NUL, hence the 1 added to the length.
    RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                  static_cast<DWORD>(path.size() + 1));
    RegCloseKey(key);
    // This is the path just registered. The fixture relies on one loaded instance of the library:
    // the status set through setup must reach the control that the host creates, and the calls
    // must land in the list read here.
    module = LoadLibrary(path.c_str());
    ASSERT_NE(module, nullptr);
    setup = reinterpret_cast<void (*)(DWORD, bool)>(GetProcAddress(module, "RecordingControlSetup"));
    // The function is called at once, and calls points to the library's own list. It grows as the
    // control is used and is valid only while the library stays loaded.
    calls = reinterpret_cast<const std::vector<std::string>* (*)()>(GetProcAddress(module, "RecordingControlCalls"))();
    frame = new wxFrame(nullptr, wxID_ANY, "host", wxDefaultPosition, wxSize(400, 300));
  }
  void TearDown() override {
    if (frame) frame->Destroy();
    // The control's code and its list of calls live in this library, so a test deletes its host
    // itself before it ends.
    if (module) FreeLibrary(module);
  }
  wxActiveX* Host(DWORD status, bool window) {
    // Has to come before the host is made, because the constructor already reads the status and
    // makes the calls that depend on it.
    setup(status, window);
    return new wxActiveX(frame, kRecordingControl, wxID_ANY, wxPoint(0, 0), wxSize(300, 200));
  }
  // Returns a copy, so a list taken before a step does not change while the control goes on
  // recording.
  std::vector<std::string> Calls() const { return *calls; }

  HMODULE module = nullptr;
  void (*setup)(DWORD, bool) = nullptr;
  const std::vector<std::string>* calls = nullptr;
  wxFrame* frame = nullptr;
};

}  // namespace

TEST_F(RecordedHostTest, TheClientSiteComesBeforeOrAfterInitNewAsTheControlAsks) {
  // The first two rows differ only in the order of InitNew and SetClientSite. The third stops
  // after those two: no rectangles, no verbs and no running lock.
  struct Row {
    DWORD status;
    std::vector<std::string> expected;
  } const rows[] = {
      {0,
       {"Advise", "SetHostNames", "SetContainedObject 1", "Run", "InitNew", "SetClientSite site",
        "SetObjectRects 300 200", "DoVerb -5", "LockRunning 1 0", "noRedraw 0", "DoVerb -1"}},
      {OLEMISC_SETCLIENTSITEFIRST,
       {"Advise", "SetHostNames", "SetContainedObject 1", "Run", "SetClientSite site", "InitNew",
        "SetObjectRects 300 200", "DoVerb -5", "LockRunning 1 0", "noRedraw 0", "DoVerb -1"}},
      // Invisible at run time: never activated.
      {OLEMISC_INVISIBLEATRUNTIME,
       {"Advise", "SetHostNames", "SetContainedObject 1", "Run", "InitNew", "SetClientSite site"}},
  };
  // Each expected list begins with Advise, so the loop relies on the record starting afresh for
  // each host, without the calls made by deleting the one before.
  for (const Row& row : rows) {
    wxActiveX* host = Host(row.status, false);
    EXPECT_EQ(Calls(), row.expected) << "status " << row.status;
    delete host;
  }
}

TEST_F(RecordedHostTest, AControlWithoutAWindowIsNeverShownAndMiceGoOn) {
  wxActiveX* host = Host(0, false);
  EXPECT_EQ(host->ControlWindow(), nullptr);
  wxMouseEvent click(wxEVT_LEFT_DOWN);
  host->GetEventHandler()->ProcessEvent(click);
  // With no control window to receive the click, the host skips the event, which leaves it to the
  // window's default handling.
  EXPECT_TRUE(click.GetSkipped());
  const std::size_t before = Calls().size();
  delete host;
  const std::vector<std::string> calls = Calls();
  // LockRunning 0 0 gives back the lock that creation took with LockRunning 1 0, and does so
  // before Close.
  EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<long>(before), calls.end()),
            (std::vector<std::string>{"InPlaceDeactivate", "UIDeactivate", "Unadvise 5", "DoVerb -3", "LockRunning 0 0",
                                      "Close 1", "SetClientSite none"}));
}

TEST_F(RecordedHostTest, AControlWindowIsShownAndSizedOnceAfterCreation) {
  wxActiveX* host = Host(0, true);
  ASSERT_NE(host->ControlWindow(), nullptr);
  EXPECT_TRUE(IsWindowVisible(host->ControlWindow()));
  // Creation alone makes 11 calls in the first test of this fixture, so the size must pass 11
  // before the last entry can be the one from the queued size event.
  ASSERT_TRUE(remotetest::PumpUntil([&] { return Calls().back() == "SetObjectRects 300 200" && Calls().size() > 11; },
                                    std::chrono::seconds(20)));
  EXPECT_EQ(Calls()[Calls().size() - 2], "SetExtent 7938 5292");
  delete host;
}

TEST_F(RecordedHostTest, ADocumentActivatesThroughTheSite) {
  wxActiveX* host = Host(0, false);
  auto* site = new FrameSite(host);
  site->AddRef();
  const std::size_t before = Calls().size();
  // No view is handed over, so the site has the document create one, gives itself to it as its
  // site, and then activates it.
  ASSERT_EQ(site->ActivateMe(nullptr), S_OK);
  const std::vector<std::string> calls = Calls();
  EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<long>(before), calls.end()),
            (std::vector<std::string>{"CreateView site", "View.SetInPlaceSite site", "View.UIActivate 1"}));
  // The site works on the host, so the test gives its reference back while the host still exists.
  site->Release();
  delete host;
}

namespace {

// The colour at (x, y) of a window as the screen shows it.
wxColour ScreenColour(wxWindow* window, int x, int y) {
  wxScreenDC screen;
  wxColour colour;
  // A screen DC counts from the corner of the screen, so the window's point is translated first.
  // The pixel is the window's own only while nothing covers it there.
  const wxPoint at = window->ClientToScreen(wxPoint(x, y));
  screen.GetPixel(at.x, at.y, &colour);
  return colour;
}

}  // namespace

TEST_F(ActiveXHostTest, PaintsTheControlsViewOrRedWithoutOne) {
  wxActiveX* viewed = Host(wxSize(150, 100));
  // Placed at x = 200, clear of the first host, which ends at x = 150, so neither covers the point
  // read in the other.
  auto* bare = new wxActiveX(frame, kNoClass, wxID_ANY, wxPoint(200, 0), wxSize(150, 100));
  int painted = 0;
  for (wxActiveX* host : {viewed, bare})
    host->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
      ++painted;
      event.Skip();  // the window's own paint handler runs next
    });
  frame->Show();
  // The colours are read from the screen itself, so the frame has to be in front of other windows.
  frame->Raise();
  // The counter is shared by both hosts, so two paints of one host would end the wait too; the
  // Update calls that follow carry out any repaint still pending.
  ASSERT_TRUE(remotetest::PumpUntil([&] { return painted >= 2; }, std::chrono::seconds(30)));
  viewed->Update();
  bare->Update();
  // The scripted control fills its view white behind its text; a window without a view
  // is red.
  EXPECT_EQ(ScreenColour(viewed, 140, 90), *wxWHITE);
  // The point (140, 90) lies 10 pixels from the right and bottom edges of a host of 150 by 100.
  EXPECT_EQ(ScreenColour(bare, 140, 90), *wxRED);
  const std::vector<std::string> calls = scripted->Calls();
  // Searched for anywhere in the list, because the number of paints is not fixed. The rectangle is
  // the host's whole area, so the control draws its view at full size.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "Draw 0 0 150 100"), calls.end());
}
