#pragma once
// What discovery tells the owner of the unit list (the main window). Called on the
// discovery worker thread.
#include <wx/string.h>

#include <cstdint>

namespace pelremote {

class UnitReports {
 public:
  virtual ~UnitReports() = default;
  // networkOrderIPv4: as the discovery layer delivers it.
  virtual void OnUnitResolved(const wxString& name, std::uint32_t networkOrderIPv4) = 0;
  virtual void OnUnitRemoved(const wxString& name) = 0;
};

// Dotted text of an address delivered in network byte order; empty for one no unit can
// have (0, multicast, broadcast).
wxString FormatUnitAddress(std::uint32_t networkOrderIPv4);

}  // namespace pelremote
