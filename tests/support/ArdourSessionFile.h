#pragma once
// Edits of an Ardour session file (XML) that its Lua interface does not offer.
#include <cstddef>
#include <string>

namespace ardourtest {

// Where the <Route> element named `name` starts; npos when there is none.
std::size_t RouteAt(const std::string& xml, const std::string& name);

// Makes `start` to `end` (samples at 48 kHz) the session's loop range: a Location flagged
// IsAutoLoop in its <Locations>, with the id `id`; false when the file has no <Locations>.
bool AddLoopRange(std::string& xml, long start, long end, long id);

}  // namespace ardourtest
