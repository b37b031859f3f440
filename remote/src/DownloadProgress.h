#pragma once
// The progress dialog of a download: application-modal, with a Cancel button and a
// gauge from 0 to 100. It lives as long as this object.
#include <wx/string.h>

#include <memory>

class wxProgressDialog;
class wxWindow;

namespace pelremote {

// How a byte count is shown: divided by divisor, followed by unit (" b", " k", " MB").
struct SizeUnitText {
  long divisor;
  wxString unit;
};
SizeUnitText SizeUnit(long long bytes);

class DownloadProgress {
 public:
  DownloadProgress(wxWindow* parent, const wxString& title, int extraStyle);
  ~DownloadProgress();
  DownloadProgress(const DownloadProgress&) = delete;
  DownloadProgress& operator=(const DownloadProgress&) = delete;

  // Shows "<label> <current><unit> of <total><unit>" and the gauge at fraction; false
  // once the user has pressed Cancel.
  bool Update(double fraction, const wxString& label, long current, const wxString& currentUnit, long total,
              const wxString& totalUnit);
  // For a download whose size the server did not say: "Filesize unknown", the gauge
  // moving to and fro. False once the user has pressed Cancel.
  bool UpdateUnknownSize();
  // Whether the user has pressed Cancel, also between updates.
  bool Cancelled() const;

 private:
  bool Shown(const wxString& message);

  std::unique_ptr<wxProgressDialog> dialog_;
};

}  // namespace pelremote
