/*
 * Describes the control to callers that work from type information: the members they may call, the
 * events it fires and the class joining the two. Each description is built on first request and
 * kept in a function-level static, so later calls return the same pointer. The class description
 * asks for the other two while it is being built.
 */
#include "BrowserTypes.h"

#include "win/type_info.h"
#include "win/web_browser.h"

namespace browser {

using namespace win;

namespace {

constexpr USHORT kIn = PARAMFLAG_FIN;
// Marks a parameter the receiver may write back, as an event sink does to cancel a navigation.
constexpr USHORT kInOut = PARAMFLAG_FIN | PARAMFLAG_FOUT;

// Turns the create-through-an-out-pointer form into a returned value, so that a static can be
// initialised with it. The lambdas passed in capture nothing, which lets them convert to this
// plain function pointer.
ITypeInfo* Build(HRESULT (*make)(ITypeInfo**)) {
  ITypeInfo* info = nullptr;
  make(&info);
  return info;
}

}  // namespace

// Names, ids and types here must agree with the IWebBrowser2 methods. The third parameter field is
// true where the method takes a pointer: Navigate has a plain BSTR for URL and VARIANT pointers
// for the rest. Entries with a result and no parameters are read, such as LocationURL; the VT_VOID
// ones with a Value are written.
ITypeInfo* BrowserInterfaceInfo() {
  static ITypeInfo* info = Build([](ITypeInfo** out) {
    return CreateDispatchTypeInfo(
        IID_IWebBrowser2, "IWebBrowser2",
        {{"Navigate",
          kNavigate,
          VT_VOID,
          {{"URL", VT_BSTR, false, kIn},
           {"Flags", VT_VARIANT, true, kIn},
           {"TargetFrameName", VT_VARIANT, true, kIn},
           {"PostData", VT_VARIANT, true, kIn},
           {"Headers", VT_VARIANT, true, kIn}}},
         {"Document", kDocument, VT_DISPATCH, {}},
         {"LocationURL", kLocationURL, VT_BSTR, {}},
         {"StatusBar", kStatusBar, VT_VOID, {{"Value", VT_BOOL, false, kIn}}},
         {"ToolBar", kToolBar, VT_VOID, {{"Value", VT_INT, false, kIn}}},
         {"MenuBar", kMenuBar, VT_VOID, {{"Value", VT_BOOL, false, kIn}}},
         {"RegisterAsBrowser", kRegisterAsBrowser, VT_VOID, {{"Value", VT_BOOL, false, kIn}}},
         {"RegisterAsDropTarget", kRegisterAsDropTarget, VT_VOID, {{"Value", VT_BOOL, false, kIn}}},
         {"AddressBar", kAddressBar, VT_VOID, {{"Value", VT_BOOL, false, kIn}}}},
        out);
  });
  return info;
}

// Parameter order is what a sink relies on to find its arguments, so Cancel stays last in both
// events that have it.
ITypeInfo* BrowserEventsInfo() {
  static ITypeInfo* info = Build([](ITypeInfo** out) {
    const DispParameter browser{"pDisp", VT_DISPATCH, false, kIn};
    const DispParameter url{"URL", VT_VARIANT, true, kIn};
    const DispParameter cancel{"Cancel", VT_BOOL, true, kInOut};
    return CreateDispatchTypeInfo(
        DIID_DWebBrowserEvents2, "DWebBrowserEvents2",
        {{"TitleChange", DISPID_TITLECHANGE, VT_VOID, {{"Text", VT_BSTR, false, kIn}}},
         {"BeforeNavigate2",
          DISPID_BEFORENAVIGATE2,
          VT_VOID,
          {browser,
           url,
           {"Flags", VT_VARIANT, true, kIn},
           {"TargetFrameName", VT_VARIANT, true, kIn},
           {"PostData", VT_VARIANT, true, kIn},
           {"Headers", VT_VARIANT, true, kIn},
           cancel}},
         {"NavigateComplete2", DISPID_NAVIGATECOMPLETE2, VT_VOID, {browser, url}},
         {"DocumentComplete", DISPID_DOCUMENTCOMPLETE, VT_VOID, {browser, url}},
         {"NavigateError",
          DISPID_NAVIGATEERROR,
          VT_VOID,
          {browser, url, {"Frame", VT_VARIANT, true, kIn}, {"StatusCode", VT_VARIANT, true, kIn}, cancel}}},
        out);
  });
  return info;
}

ITypeInfo* BrowserClassInfo() {
  // The dependency runs one way: neither of the other two functions may call this one, or a static
  // would be re-entered during its own initialisation.
  static ITypeInfo* info = Build([](ITypeInfo** out) {
    return CreateClassTypeInfo(CLSID_WebBrowser, "WebBrowser",
                               {{BrowserInterfaceInfo(), IMPLTYPEFLAG_FDEFAULT},
                                {BrowserEventsInfo(), IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}},
                               out);
  });
  return info;
}

}  // namespace browser
