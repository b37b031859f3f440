/*
 * Wraps a wxProgressDialog for downloads: both update calls write a message, pass through Shown
 * and report whether the user has cancelled. A replaceable static watch, when set, sees the dialog
 * after each update.
 */
#include "DownloadProgress.h"

#include <wx/progdlg.h>

#include "RemoteMessages.h"
#include "testing/ProgressWatch.h"

namespace pelremote {

namespace {

download_testing::ProgressWatch& Watch() {
  static download_testing::ProgressWatch watch;
  return watch;
}

}  // namespace

void download_testing::SetProgressWatch(ProgressWatch watch) { Watch() = std::move(watch); }

SizeUnitText SizeUnit(long long bytes) {
  // Picks only the divisor and the suffix; no division is done here. 1023 stays in bytes, 1024
  // moves to k and 1048576 to MB.
  if (bytes < 1024) return {1, " b"};
  if (bytes < 1048576) return {1024, " k"};
  return {1048576, " MB"};
}

DownloadProgress::DownloadProgress(wxWindow* parent, const wxString& title, int extraStyle)
    : dialog_(std::make_unique<wxProgressDialog>(title, RemoteMessages::Get().initializing, 100, parent,
                                                 wxPD_CAN_ABORT | wxPD_APP_MODAL | wxPD_SMOOTH | extraStyle)) {}

DownloadProgress::~DownloadProgress() = default;

bool DownloadProgress::Update(double fraction, const wxString& label, long current, const wxString& currentUnit,
                              long total, const wxString& totalUnit) {
  const wxString message =
      wxString::Format(RemoteMessages::Get().progressFormat, label, current, currentUnit, total, totalUnit);
  const int value = static_cast<int>(fraction * 100);
  // The gauge ends at 100, so a fraction of 1.2 is held at 100 and a negative one at 0.
  dialog_->Update(value < 0 ? 0 : value > 100 ? 100 : value, message);
  return Shown(message);
}

bool DownloadProgress::UpdateUnknownSize() {
  const wxString& message = RemoteMessages::Get().filesizeUnknown;
  dialog_->Pulse(message);
  return Shown(message);
}

bool DownloadProgress::Cancelled() const { return dialog_->WasCancelled(); }

bool DownloadProgress::Shown(const wxString& message) {
  if (Watch()) Watch()(*dialog_, message);
  // Asked after the watch has run, so a cancel made during it counts at once.
  return !dialog_->WasCancelled();
}

}  // namespace pelremote
