#pragma once
// The parent window pelorin-vst-host's --editor hands to a plug-in: an X window of the
// host's own when there is a display; without one, a window of the platform's headless
// driver, which only a plug-in drawing through the platform's windows can use. A plug-in
// is never handed a null parent.
#include <string>

#include "VstHost.h"

namespace vsthost {

// Opens the editor, idles it a few frames and closes it; false with the reason.
bool TryEditor(VstHost& host, std::string& error);

// Whether the plug-in's module is linked against the platform library (draws through its
// windows), as the module's dynamic section lists it.
bool UsesPlatformWindows(VstHost& host);

}  // namespace vsthost
