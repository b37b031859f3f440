#include "DiskSharing.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include "CleanupProcess.h"
#include "FindAndRaiseWindow.h"

namespace pelremote {

DiskSharing::~DiskSharing() {
  if (process_) process_->Watch(nullptr);
}

wxString DiskSharing::SharePathText(const PelorinDescription& description) {
  return description.GetHost() + "\\\"" + description.GetDriveName();
}

wxString DiskSharing::FileManager() {
  return wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath() + "/explorer";
}

int DiskSharing::Open(PelorinDescription description) {
  const wxString share = SharePathText(description);
  if (FindAndRaiseWindow(share, true, true)) return 0;
  if (process_) process_->Watch(nullptr);
  ended_ = false;
  expected_ = share;
  // One argument, whatever the unit's name holds: no shell sees it.
  if (!CleanupProcess::Launch({fileManager_.ToStdString(wxConvUTF8), ("\\\\" + share).ToStdString(wxConvUTF8)},
                              &process_, [this] {
                                if (!expected_.empty()) ended_ = true;
                              })) {
    expected_.clear();
    wxLogError(wxGetTranslation("Startup failed - explorer won't start. Try again?"));
    return 2;
  }
  return 1;
}

void DiskSharing::Cancel() {
  if (process_) CleanupProcess::Kill(process_);
  expected_.clear();
  ended_ = false;
}

int DiskSharing::IsPending() {
  if (expected_.empty()) return 0;
  if (!FindAndRaiseWindow(expected_, false, true)) {
    if (!ended_) return 1;
    expected_.clear();
    return 2;
  }
  expected_.clear();
  return 0;
}

}  // namespace pelremote
