/*
 * Carries a control's event through the toolkit and keeps the one table that gives each event name
 * its toolkit event type. Asking for a type in order to bind a handler creates it, while the plain
 * lookup creates nothing, so a name nobody asked for stays recognisable as unregistered.
 */
#include "wxActiveXEvent.h"

#include <map>
#include <memory>

namespace pelremote {

namespace {

// Made on the first registration and deleted at program exit.
std::unique_ptr<std::map<std::string, wxEventType>>& EventNames() {
  static std::unique_ptr<std::map<std::string, wxEventType>> names;
  return names;
}

}  // namespace

// Makes the parameters an empty list at once, so counting or searching them works before any are
// added.
wxActiveXEvent::wxActiveXEvent(wxEventType type, int id) : wxCommandEvent(type, id) { params_.NullList(); }

wxVariant& wxActiveXEvent::operator[](const wxString& name) {
  for (std::size_t i = 0; i < params_.GetCount(); ++i) {
    wxVariant& param = params_[i];
    if (param.GetName().CmpNoCase(name) == 0) return param;
  }
  return wxNullVariant;
}

// A queued event is delivered as its clone, so the copy must keep the full type and its
// parameters.
wxEvent* wxActiveXEvent::Clone() const { return new wxActiveXEvent(*this); }

wxEventType ActiveXEventTypeForName(const std::string& name) {
  auto& names = EventNames();
  if (!names) names = std::make_unique<std::map<std::string, wxEventType>>();
  // A known name gets its earlier type back, so windows binding the same event share one type.
  auto found = names->find(name);
  if (found != names->end()) return found->second;
  const wxEventType type = wxNewEventType();
  names->emplace(name, type);
  return type;
}

wxEventType RegisteredActiveXEventType(const std::string& name) {
  const auto& names = EventNames();
  if (!names) return wxEVT_NULL;
  auto found = names->find(name);
  return found == names->end() ? wxEVT_NULL : found->second;
}

}  // namespace pelremote
