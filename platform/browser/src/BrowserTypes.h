#pragma once
// The control's type information: IWebBrowser2's members, the browser events and the
// class that names them, built once per process.
#include "win/oleauto.h"

namespace browser {

// Member ids of IWebBrowser2's dispatch side.
inline constexpr win::DISPID kNavigate = 104;
inline constexpr win::DISPID kDocument = 203;
inline constexpr win::DISPID kLocationURL = 211;
inline constexpr win::DISPID kStatusBar = 403;
inline constexpr win::DISPID kToolBar = 405;
inline constexpr win::DISPID kMenuBar = 406;
inline constexpr win::DISPID kRegisterAsBrowser = 552;
inline constexpr win::DISPID kRegisterAsDropTarget = 553;
inline constexpr win::DISPID kAddressBar = 555;

// Borrowed references, valid for the life of the process.
win::ITypeInfo* BrowserInterfaceInfo();
win::ITypeInfo* BrowserEventsInfo();
win::ITypeInfo* BrowserClassInfo();

}  // namespace browser
