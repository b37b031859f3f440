#pragma once
// The shell's side of AutoPlay: when a disc arrives, the shell asks the foreground
// window with the registered message "QueryCancelAutoPlay" whether to play it, and a
// window that answers 1 cancels. Nothing ever plays here; the outcome is recorded under
// $WIN_ROOT/volumes/<letter>/autoplay (one a line), where every process of a test sees it.
// InsertDisc (volumes.h) asks the foreground window of the calling thread.
#include <string>
#include <vector>

#include "win/api.h"
#include "win/window.h"

namespace PELORIN_PLATFORM_API win {
namespace testing {

inline constexpr char kAutoPlayCancelled[] = "cancelled";
inline constexpr char kAutoPlayWouldPlay[] = "would autoplay";

// Asks `window` (the foreground window when null; without one nobody cancels) about a
// disc that arrived in drive `letter`, records the outcome and answers whether
// AutoPlay was cancelled.
bool QueryAutoPlay(char letter, HWND window = nullptr);

// The outcomes recorded for drive `letter`, oldest first.
std::vector<std::string> AutoPlayOutcomes(char letter);

}  // namespace testing
}  // namespace win
