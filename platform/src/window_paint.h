#pragma once
// Composition of a window with its visible descendants, and update-region bookkeeping.
#include <cstdint>
#include <vector>

#include "window_record.h"

namespace win::detail {

// Client pixels (0x00RRGGBB, rows top first) of `w` with its visible descendants on top.
std::vector<std::uint32_t> Compose(const Window& w, int* width, int* height);
// Composes the client rectangle `area` of `w` into `out`, a picture of w's client size.
void ComposeArea(const Window& w, RECT area, std::vector<std::uint32_t>& out);
// Adds `r` (client coordinates) to the update region; the caller holds the table lock.
void AddUpdate(Window& w, RECT r, bool erase);

}  // namespace win::detail
