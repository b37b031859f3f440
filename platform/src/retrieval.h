#pragma once
// Taking the next message of the calling thread in the system's order, and waiting
// for one.
#include <cstdint>
#include <optional>

#include "message_filter.h"
#include "thread_queue.h"

namespace win::detail {

// Builds the filter for PeekMessage/GetMessage arguments; false for an hwnd that is
// not a window (last error set).
bool BuildFilter(HWND hwnd, UINT min, UINT max, MessageFilter& filter);

// Time of the last message the calling thread retrieved.
LONG LastMessageTime();

// Sent, posted, input, WM_QUIT, WM_PAINT, WM_TIMER. Does not move the clock.
bool Retrieve(ThreadQueue& queue, const MessageFilter& filter, bool remove, MSG& out);

// Earliest tick at which a timer the filter takes, or a scripted event, becomes due.
std::optional<std::uint64_t> NextScheduled(ThreadQueue& queue, const MessageFilter& filter);

// Retrieves, waiting as long as needed. Under the virtual clock it moves the clock to
// what is scheduled next; false with ERROR_TIMEOUT when it would wait in real time
// beyond the watchdog limit.
bool WaitAndRetrieve(ThreadQueue& queue, const MessageFilter& filter, bool remove, MSG& out);

}  // namespace win::detail
