#pragma once
// For tests: sees every message a download's progress dialog shows, right after the
// dialog shows it, with the dialog (to press its Cancel button).
#include <functional>

class wxProgressDialog;
class wxString;

namespace pelremote::download_testing {

using ProgressWatch = std::function<void(wxProgressDialog& dialog, const wxString& message)>;
// An empty watch stops watching.
void SetProgressWatch(ProgressWatch watch);

}  // namespace pelremote::download_testing
