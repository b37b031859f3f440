// The web-browser window: navigation and HTML texts through the hosted control, the
// browser events as toolkit events bound by name (synchronous with written-back Cancel,
// or queued), the stream adaptor and the variant conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "test_support.h"
#include "support/WxTestSupport.h"
#include "win/testing/web_browser.h"
#include "win/web_browser.h"

#include "ActiveXConversions.h"
#include "IwxStreamAdaptor.h"
#include "wxActiveXEvent.h"
#include "wxActiveXEvents.h"
#include "wxIEHtmlWin.h"
#include "wxOwnedMemInputStream.h"

#include <wx/app.h>
#include <wx/frame.h>

using namespace win;
using namespace pelremote;

namespace {

// A window that records the browser events it binds by name.
class RecordingBrowser : public wxIEHtmlWin {
 public:
  // The handlers are bound after the base constructor has run, so events fired during it do not
  // reach seen.
  explicit RecordingBrowser(wxWindow* parent) : wxIEHtmlWin(parent, 10002, wxPoint(0, 0), wxSize(300, 200)) {
    for (const char* name :
         {"BeforeNavigate2", "NavigateComplete2", "DocumentComplete", "NavigateError", "TitleChange"})
      Bind(ActiveXEvent(name), &RecordingBrowser::OnEvent, this);
  }
  // QueryInterface adds a reference, which the caller must release. Null comes back when the
  // window hosts no control or the control lacks this interface.
  IScriptedBrowser* Scripted() {
    IScriptedBrowser* scripted = nullptr;
    if (Control()) Control()->QueryInterface(IID_IScriptedBrowser, reinterpret_cast<void**>(&scripted));
    return scripted;
  }
  // One line per event, in order of arrival: the name, then the URL, or the text for TitleChange.
  std::vector<std::string> seen;
  // The address whose navigation is to be cancelled, compared whole; while empty, nothing is
  // cancelled.
  std::string cancelUrl;
  bool duringCall = false;

 private:
  void OnEvent(wxActiveXEvent& event) {
    const wxString name = event.Params().GetName();
    std::string line = std::string(name.utf8_str());
    if (name == "TitleChange") {
      line += " " + std::string(event["Text"].GetString().utf8_str());
    } else {
      line += " " + std::string(event["url"].GetString().utf8_str());  // any case finds "URL"
    }
    seen.push_back(line);
    // The control reads Cancel back when the handlers return, so this works only because
    // BeforeNavigate2 is delivered during the control's call and not queued.
    if (name == "BeforeNavigate2" && !cancelUrl.empty() && event["URL"].GetString() == cancelUrl)
      event["Cancel"] = true;
  }
};

// Runs the window on the scripted control, which logs the calls it gets and lets a test click
// links. The frame owns the browser windows; scripted is a counted reference of the fixture's own.
class BrowserWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!remotetest::StartGuiToolkit()) GTEST_SKIP() << "no test display (PELORIN_TEST_DISPLAY)";
    // Registered anew for each test, because one of them puts an absent library in its place.
    ASSERT_EQ(RegisterWebBrowser(testsupport::BinDir() + "/libpelorin-browser.so", "scripted"), 0);
    frame = new wxFrame(nullptr, wxID_ANY, "browser", wxDefaultPosition, wxSize(400, 300));
  }
  void TearDown() override {
    // Gives back the reference taken in Browser(). It is null in tests that never call that.
    if (scripted) scripted->Release();
    if (frame) frame->Destroy();
  }
  // The temporary stream closes at the end of its statement, so the page is complete on disk
  // before its address is returned.
  std::string Page(const std::string& name, const std::string& html) {
    const std::string path = testsupport::WinRoot() + "/" + name;
    std::ofstream(path) << html;
    return "file://" + path;
  }
  // Call it once in a test: scripted holds a single reference, and TearDown releases just that
  // one.
  RecordingBrowser* Browser() {
    auto* browser = new RecordingBrowser(frame);
    scripted = browser->Scripted();
    return browser;
  }
  wxFrame* frame = nullptr;
  IScriptedBrowser* scripted = nullptr;
};

}  // namespace

TEST_F(BrowserWindowTest, PreparesTheBrowserWithoutBarsOnABlankPage) {
  // As after another window of the process bound them: events go out by these names.
  for (const char* name : {"BeforeNavigate2", "NavigateComplete2", "DocumentComplete", "NavigateError", "TitleChange"})
    ActiveXEventTypeForName(name);
  RecordingBrowser* browser = Browser();
  ASSERT_NE(scripted, nullptr);
  const std::vector<std::string> calls = scripted->Calls();
  // Only the last seven calls are compared; whatever the control was asked before them is left
  // open. The -1 in the texts is OLE's true.
  const std::vector<std::string> prepared(calls.end() - 7, calls.end());
  EXPECT_EQ(prepared, (std::vector<std::string>{"put_MenuBar 0", "put_AddressBar 0", "put_StatusBar 0", "put_ToolBar 0",
                                                "put_RegisterAsBrowser -1", "put_RegisterAsDropTarget -1",
                                                "Navigate about:blank flags 0"}));
  EXPECT_EQ(scripted->Location(), "about:blank");
  // That first navigation happened inside the base constructor, before the window bound
  // its handlers: nobody heard it, then or from the queue.
  wxTheApp->ProcessPendingEvents();
  EXPECT_TRUE(browser->seen.empty());
}

TEST_F(BrowserWindowTest, NavigationEventsArriveInOrderAndAHandlerCancels) {
  RecordingBrowser* browser = Browser();
  // Written first only so that the link in first.htm has a page to lead to.
  const std::string second = Page("second.htm", "<p>two</p>");
  const std::string first = Page("first.htm", "<title>One</title><a href=\"second.htm\">two</a>");
  browser->seen.clear();
  browser->Navigate(wxString::FromUTF8(first));
  EXPECT_EQ(scripted->Calls().back(), "Navigate " + first + " flags 4");
  // No event loop has run since Navigate, so these three events were handled inside the call.
  EXPECT_EQ(browser->seen, (std::vector<std::string>{"BeforeNavigate2 " + first, "NavigateComplete2 " + first,
                                                     "DocumentComplete " + first}));
  // TitleChange has no pointer parameter: it is queued and handled from the event loop.
  ASSERT_TRUE(remotetest::PumpUntil([&] { return browser->seen.size() == 4; }, std::chrono::seconds(20)));
  EXPECT_EQ(browser->seen.back(), "TitleChange One");

  browser->seen.clear();
  browser->cancelUrl = second;
  // The link leads to the cancelled address: the navigation is announced, nothing follows, and the
  // location stays at the first page.
  ASSERT_EQ(scripted->ClickLink(0), S_OK);
  EXPECT_EQ(browser->seen, (std::vector<std::string>{"BeforeNavigate2 " + second}));
  EXPECT_EQ(scripted->Location(), first);

  browser->seen.clear();
  browser->cancelUrl.clear();
  ASSERT_EQ(scripted->ClickLink(0), S_OK);
  EXPECT_EQ(scripted->Location(), second);
  EXPECT_EQ(browser->seen.back(), "DocumentComplete " + second);

  browser->seen.clear();
  // This page is never written. The navigation is still announced, then NavigateError takes the
  // place of both completion events.
  const std::string missing = "file://" + testsupport::WinRoot() + "/missing.htm";
  browser->Navigate(wxString::FromUTF8(missing));
  EXPECT_EQ(browser->seen, (std::vector<std::string>{"BeforeNavigate2 " + missing, "NavigateError " + missing}));
}

TEST_F(BrowserWindowTest, HtmlTextsLoadWithTheHtmlPrefix) {
  RecordingBrowser* browser = Browser();
  // The unclosed tag must come through as it is: the window adds the prefix and repairs nothing.
  EXPECT_TRUE(browser->LoadHtmlString("<b>nine</b"));
  EXPECT_EQ(scripted->Html(), "<html><b>nine</b");
  EXPECT_TRUE(browser->LoadHtmlString(""));
  // An empty text still loads, as the prefix alone.
  EXPECT_EQ(scripted->Html(), "<html>");
  EXPECT_TRUE(browser->LoadHtmlString(wxString::FromUTF8("Gr\xc3\xbc\xc3\x9f")));
  // Four characters of text arrive as six bytes of UTF-8 behind the prefix.
  EXPECT_EQ(scripted->Html(), "<html>Gr\xc3\xbc\xc3\x9f");
}

TEST_F(BrowserWindowTest, WithoutTheControlNothingLoads) {
  // No class registered: the window exists but hosts nothing.
  ASSERT_EQ(RegisterWebBrowser(testsupport::WinRoot() + "/absent.so", "scripted"), 0);
  // A plain window is enough here. Browser() is not called, so scripted stays null for TearDown.
  auto* browser = new wxIEHtmlWin(frame, wxID_ANY, wxPoint(0, 0), wxSize(100, 100));
  EXPECT_EQ(browser->Control(), nullptr);
  EXPECT_FALSE(browser->LoadHtmlString("<p>x</p>"));
  // Has no result to check; it only has to return without a control.
  browser->Navigate("about:blank");
}

TEST_F(BrowserWindowTest, EventsWithFewerArgumentsThanParametersKeepTheFirstOnes) {
  RecordingBrowser* browser = Browser();
  FunctionDesc function;
  function.name = "Custom";
  function.memid = 9;
  // An event with an output parameter is handled within FireEvent, which is why names and values
  // can be checked below without pumping the event loop.
  function.hasOut = true;
  for (const char* name : {"First", "Second", "Third"}) {
    ParamDesc p;
    p.flags = PARAMFLAG_FIN;
    p.vt = VT_I4;
    p.name = name;
    function.params.push_back(p);
  }
  std::vector<std::string> names;
  std::vector<long> values;
  // The binding and FireEvent must use this same type, or the handler would never be called.
  const wxEventType type = ActiveXEventTypeForName("Custom");
  browser->Bind(wxEventTypeTag<wxActiveXEvent>(type), [&](wxActiveXEvent& event) {
    for (std::size_t i = 0; i < event.Params().GetCount(); ++i) {
      names.push_back(std::string(event.Params()[i].GetName().utf8_str()));
      values.push_back(event.Params()[i].GetLong());
    }
    // Asking for a parameter the event does not have gives a null variant, not an error.
    EXPECT_TRUE(event["fourth"].IsNull());
  });
  VARIANT args[2];
  VariantInit(&args[0]);
  VariantInit(&args[1]);
  args[0].vt = VT_I4;
  args[0].lVal = 22;  // the last argument: the second parameter
  args[1].vt = VT_I4;
  args[1].lVal = 11;
  // Two arguments, none of them named. They stand in reverse order, so args[1] belongs to "First".
  DISPPARAMS params{args, nullptr, 2, 0};
  auto* sink = new wxActiveXEvents(browser, GUID_NULL);
  // Takes the test's own reference; the Release at the end brings the count to zero.
  sink->AddRef();
  sink->FireEvent(function, type, &params);
  // "Third" has no argument and is left out, not passed with an empty value.
  EXPECT_EQ(names, (std::vector<std::string>{"First", "Second"}));
  EXPECT_EQ(values, (std::vector<long>{11, 22}));
  // Property calls and unknown members are answered and dropped.
  EXPECT_EQ(
      sink->Invoke(DISPID_BEFORENAVIGATE2, GUID_NULL, 0, DISPATCH_PROPERTYGET, nullptr, nullptr, nullptr, nullptr),
      E_NOTIMPL);
  EXPECT_EQ(sink->Invoke(4242, GUID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(sink->Release(), 0u);
}

TEST(ActiveXEventNames, OneTypePerName) {
  const wxEventType a = ActiveXEventTypeForName("NameA");
  EXPECT_EQ(ActiveXEventTypeForName("NameA"), a);
  EXPECT_NE(ActiveXEventTypeForName("NameB"), a);
  // This lookup does not create a type: a name nobody has asked for gives wxEVT_NULL. The names
  // live as long as the process, so no other test may use "NeverAsked".
  EXPECT_EQ(RegisteredActiveXEventType("NameA"), a);
  EXPECT_EQ(RegisteredActiveXEventType("NeverAsked"), wxEVT_NULL);
}

TEST(StreamAdaptor, ABrowserAskingForMoreGetsThePrefixAloneFirst) {
  // Allocated with new[] because the stream takes the buffer over and frees it. There is no
  // terminating zero, hence the explicit length of 9.
  char* text = new char[9];
  std::memcpy(text, "<b>nine</", 9);
  auto* adaptor = new IwxStreamAdaptor(new wxOwnedMemInputStream(text, 9));
  adaptor->AddRef();
  adaptor->SetPrefix("<html>");
  char buffer[4096];
  ULONG read = 0;
  ASSERT_EQ(adaptor->Read(buffer, sizeof buffer, &read), S_OK);
  // The buffer has room for the 6 bytes of prefix and the 9 of text, yet the first read stops
  // after the prefix.
  EXPECT_EQ(std::string(buffer, read), "<html>");
  ASSERT_EQ(adaptor->Read(buffer, sizeof buffer, nullptr), S_OK);  // the count is optional
  EXPECT_EQ(std::string(buffer, 9), "<b>nine</");
  EXPECT_EQ(adaptor->Release(), 0u);
}

TEST(StreamAdaptor, ThePrefixComesInAReadOfItsOwn) {
  char* text = new char[9];
  std::memcpy(text, "123456789", 9);
  auto* adaptor = new IwxStreamAdaptor(new wxOwnedMemInputStream(text, 9));
  adaptor->AddRef();
  adaptor->SetPrefix("<html>");
  char buffer[4096];
  ULONG read = 0;
  // Room for 4 of the prefix's 6 bytes: the adaptor must remember that 2 are left.
  ASSERT_EQ(adaptor->Read(buffer, 4, &read), S_OK);
  EXPECT_EQ(std::string(buffer, read), "<htm");
  // Only the remaining 2 bytes come, although the buffer could take the text too; the text waits
  // for the next read.
  ASSERT_EQ(adaptor->Read(buffer, sizeof buffer, &read), S_OK);
  EXPECT_EQ(std::string(buffer, read), "l>");
  ASSERT_EQ(adaptor->Read(buffer, sizeof buffer, &read), S_OK);
  EXPECT_EQ(std::string(buffer, read), "123456789");
  // The end of the stream is S_OK with a count of 0, not an error.
  ASSERT_EQ(adaptor->Read(buffer, sizeof buffer, &read), S_OK);
  EXPECT_EQ(read, 0u);
  void* object = nullptr;
  // Success adds a second reference, which is why Release is called twice at the end.
  EXPECT_EQ(adaptor->QueryInterface(IID_ISequentialStream, &object), S_OK);
  EXPECT_EQ(object, static_cast<IStream*>(adaptor));
  EXPECT_EQ(adaptor->QueryInterface(IID_IDispatch, &object), E_NOINTERFACE);
  // With no place to put the pointer the answer is E_FAIL, whatever interface is asked for.
  EXPECT_EQ(adaptor->QueryInterface(IID_IStream, nullptr), E_FAIL);
  EXPECT_EQ(adaptor->Write(buffer, 1, nullptr), E_NOTIMPL);
  adaptor->Release();
  EXPECT_EQ(adaptor->Release(), 0u);  // deleted with its stream and buffer
}

TEST(ActiveXConversions, OleToToolkit) {
  auto make = [](VARTYPE vt) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return v;
  };
  wxVariant wx;
  VARIANT v = make(VT_I2);
  v.iVal = -1;
  EXPECT_TRUE(VariantToWx(v, wx));
  EXPECT_EQ(wx.GetLong(), -1);
  v = make(VT_UI2);
  // The same bits as -1 in 16 signed bits; the unsigned type must keep them positive.
  v.uiVal = 65535;
  EXPECT_TRUE(VariantToWx(v, wx));
  EXPECT_EQ(wx.GetLong(), 65535);
  v = make(VT_BOOL);
  v.boolVal = VARIANT_TRUE;
  EXPECT_TRUE(VariantToWx(v, wx));
  EXPECT_TRUE(wx.GetBool());
  v = make(VT_DATE);
  // OLE dates count days from 30 December 1899: 36526 is 1 January 2000, and the half day makes it
  // noon.
  v.date = 36526.5;
  EXPECT_TRUE(VariantToWx(v, wx));
  EXPECT_EQ(wx.GetDateTime().GetYear(), 2000);
  EXPECT_EQ(wx.GetDateTime().GetHour(), 12);
  // Far beyond the last date OLE can express: the conversion fails and leaves an invalid date,
  // whose value is -1.
  v.date = 1e9;
  EXPECT_FALSE(VariantToWx(v, wx));
  EXPECT_EQ(wx.GetDateTime().GetValue(), wxLongLong(-1));
  v = make(VT_DECIMAL);
  // A DECIMAL shares its first bytes with the variant's vt, so the conversion overwrites the type
  // and it must be set again.
  VarDecFromR8(-2.5, &v.decVal);
  v.vt = VT_DECIMAL;
  EXPECT_TRUE(VariantToWx(v, wx));
  EXPECT_DOUBLE_EQ(wx.GetDouble(), -2.5);
  v = make(VT_UNKNOWN);
  v.punkVal = nullptr;
  // Reported as not converted, yet the result still has the pointer type.
  EXPECT_FALSE(VariantToWx(v, wx));
  EXPECT_EQ(wx.GetType(), "void*");
  v = make(VT_I4 | VT_ARRAY);
  EXPECT_FALSE(VariantToWx(v, wx));
  v = make(VT_CY);
  EXPECT_FALSE(VariantToWx(v, wx));
  EXPECT_TRUE(wx.IsNull());

  // Text through a by-reference variant, as browser addresses come.
  VARIANT text = make(VT_BSTR);
  text.bstrVal = SysAllocString(u"file:///tmp/\u00e9.htm");
  // Two levels: the variant refers to another one, which holds the string. It only borrows it, so
  // text alone is cleared at the end.
  VARIANT ref = make(VT_VARIANT | VT_BYREF);
  ref.pvarVal = &text;
  EXPECT_TRUE(VariantToWx(ref, wx));
  EXPECT_EQ(std::string(wx.GetString().utf8_str()), "file:///tmp/\xc3\xa9.htm");
  VariantClear(&text);
}

TEST(ActiveXConversions, ToolkitToOle) {
  VARIANT_BOOL flag = VARIANT_FALSE;
  VARIANT v;
  VariantInit(&v);
  // The target's vt decides the conversion. By reference, the value goes to the flag pointed at,
  // as -1, OLE's true.
  v.vt = VT_BOOL | VT_BYREF;
  v.pboolVal = &flag;
  EXPECT_TRUE(WxToVariant(wxVariant(true), v));
  EXPECT_EQ(flag, -1);
  VariantInit(&v);
  v.vt = VT_I2;
  EXPECT_TRUE(WxToVariant(wxVariant(70000L), v));
  // A value too large is cut to its low 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(v.iVal, static_cast<SHORT>(70000));
  VariantInit(&v);
  v.vt = VT_BSTR;
  EXPECT_TRUE(WxToVariant(wxVariant(wxString::FromUTF8("\xc3\xa9t\xc3\xa9")), v));
  // Three UTF-16 units from five bytes of UTF-8. The string is newly allocated, so the variant has
  // to be cleared.
  EXPECT_EQ(SysStringLen(v.bstrVal), 3u);
  EXPECT_EQ(v.bstrVal[0], u'\u00e9');
  VariantClear(&v);
  VariantInit(&v);
  // A target of type VT_VARIANT leaves the choice to the value: a double makes it VT_R8.
  v.vt = VT_VARIANT;
  EXPECT_TRUE(WxToVariant(wxVariant(2.25), v));
  EXPECT_EQ(v.vt, VT_R8);
  EXPECT_DOUBLE_EQ(v.dblVal, 2.25);
  VariantInit(&v);
  v.vt = VT_DECIMAL;
  EXPECT_TRUE(WxToVariant(wxVariant(1.5), v));
  EXPECT_EQ(v.vt, VT_DECIMAL);
  // 1.5 is held as 15 with one decimal place, and vt must still read VT_DECIMAL although the two
  // overlap.
  EXPECT_EQ(v.decVal.scale, 1);
  VariantInit(&v);
  // VT_NULL names no type to convert to, so even a plain number is refused.
  v.vt = VT_NULL;
  EXPECT_FALSE(WxToVariant(wxVariant(1L), v));

  // The type chosen for each kind of toolkit value when the target does not name one. A list gives
  // VT_ARRAY with no element type, and an empty variant gives VT_NULL.
  struct Row {
    wxVariant value;
    VARTYPE vt;
  } const rows[] = {{wxVariant(true), VT_BOOL},
                    {wxVariant(wxUniChar('c')), VT_I1},
                    {wxVariant(wxDateTime::Now()), VT_DATE},
                    {wxVariant(1.0), VT_R8},
                    {wxVariant(wxVariantList()), VT_ARRAY},
                    {wxVariant(3L), VT_I4},
                    {wxVariant("text"), VT_BSTR},
                    {wxVariant(static_cast<void*>(nullptr)), VT_VOID | VT_BYREF},
                    {wxVariant(), VT_NULL}};
  for (const Row& row : rows) EXPECT_EQ(VariantTypeOf(row.value), row.vt) << row.value.GetType();
}
