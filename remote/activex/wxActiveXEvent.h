#pragma once
// The event a hosted control's event becomes: a command event whose parameter list is
// a list variant named after the event, holding one variant per parameter, named after
// it, in declaration order. Event types are registered by the event's name, so windows
// bind handlers to "BeforeNavigate2" and the like.
#include <string>

#include <wx/event.h>
#include <wx/variant.h>

namespace pelremote {

class wxActiveXEvent : public wxCommandEvent {
 public:
  wxActiveXEvent(wxEventType type = wxEVT_NULL, int id = 0);
  wxActiveXEvent(const wxActiveXEvent& other) = default;

  // The parameter called `name` (compared without regard to case); the toolkit's shared
  // null variant when there is none.
  wxVariant& operator[](const wxString& name);
  wxVariant& Params() { return params_; }
  const wxVariant& Params() const { return params_; }

  wxEvent* Clone() const override;

 private:
  wxVariant params_;
};

// The event type kept for `name`, allocated the first time the name is asked for.
wxEventType ActiveXEventTypeForName(const std::string& name);
// The type registered for `name`, or wxEVT_NULL when no window registered it.
wxEventType RegisteredActiveXEventType(const std::string& name);

// A typed tag for Bind: window->Bind(ActiveXEvent("BeforeNavigate2"), &Window::Handler, this).
inline wxEventTypeTag<wxActiveXEvent> ActiveXEvent(const std::string& name) {
  return wxEventTypeTag<wxActiveXEvent>(ActiveXEventTypeForName(name));
}

}  // namespace pelremote
