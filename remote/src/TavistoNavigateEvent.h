#pragma once
// What a store or help window tells its parent before its browser follows a link: the
// link (or the file URL of what was downloaded for it) and whether it names a file to
// handle rather than a page. A handler vetoes the navigation.
#include <wx/event.h>

namespace pelremote {

class TavistoNavigateEvent : public wxCommandEvent {
 public:
  explicit TavistoNavigateEvent(wxEventType type = wxEVT_NULL, int id = 0) : wxCommandEvent(type, id) {}
  TavistoNavigateEvent(const TavistoNavigateEvent& other) = default;

  wxEvent* Clone() const override { return new TavistoNavigateEvent(*this); }

  void Veto() { veto_ = 1; }
  bool IsVetoed() const { return veto_ != 0; }
  void SetIsFile(bool isFile) { isFile_ = isFile ? 1 : 0; }
  bool IsFile() const { return isFile_ != 0; }

 private:
  unsigned char veto_ = 0;
  // Two flags of the event's record that nothing uses or sets; kept so that the event
  // keeps its published shape.
  [[maybe_unused]] unsigned char unused_ = 0;
  [[maybe_unused]] unsigned char unset_ = 0;
  unsigned char isFile_ = 0;
};

wxDECLARE_EVENT(wxEVT_TAVISTO_NAVIGATE, TavistoNavigateEvent);
wxDECLARE_EVENT(wxEVT_TAVISTO_DOCUMENT_COMPLETE, wxCommandEvent);

}  // namespace pelremote
