/*
 * Keeps one process-wide error mode, starting at 0, swapped atomically.
 */
#include <atomic>

#include "win/error_mode.h"

namespace win {

namespace {

std::atomic<UINT> errorMode{0};

}  // namespace

UINT SetErrorMode(UINT mode) { return errorMode.exchange(mode); }

}  // namespace win
