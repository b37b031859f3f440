#pragma once
// Per-thread message queues, thread timers and message pumps that always end.
#include <cstdint>
#include <functional>

#include "win/api.h"
#include "win/types.h"

namespace PELORIN_PLATFORM_API win {

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;  // tick at which the message was queued or generated
  POINT pt;
};

using TIMERPROC = void (*)(HWND hwnd, UINT message, UINT_PTR id, DWORD tick);

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;

// Intervals outside this range are clamped, as the system does.
inline constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
inline constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

// Kernel thread id of the calling thread.
DWORD GetCurrentThreadId();

// Posting is safe from any thread. A thread's queue exists once that thread has used
// any call of this header (a PeekMessage is the usual way); posting to a thread
// without one fails with ERROR_INVALID_THREAD_ID. A queue holds at most 10,000
// posted messages; beyond that posting fails with ERROR_NOT_ENOUGH_QUOTA.
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// hwnd NULL posts to the calling thread.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// Retrieval order: sent, posted, input, WM_QUIT, WM_PAINT, WM_TIMER. A filter window
// takes that window and its children; (HWND)-1 takes only messages without a window.
// min = max = 0 takes every message; WM_QUIT is taken whatever the filter.
// Each PeekMessage advances the virtual clock by 1 ms, so polling loops progress.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT min, UINT max, UINT removeFlags);
// Waits for a message: 0 on WM_QUIT (exit code in wParam), -1 on error. Under the
// virtual clock it advances the clock to the next due timer instead of sleeping; with
// no timer due, a post can only come from another thread and is waited for in real time
// (the rule in clock.h), failing with ERROR_TIMEOUT beyond the watchdog limit.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT min, UINT max);
BOOL TranslateMessage(const MSG* msg);
// WM_TIMER of a live timer with a procedure calls it as proc(hwnd, WM_TIMER, id, tick);
// a timer killed since its WM_TIMER was generated is not called.
LRESULT DispatchMessage(const MSG* msg);
// Waits until something can be retrieved; FALSE with ERROR_TIMEOUT as GetMessage.
BOOL WaitMessage();
// Time of the last message the calling thread retrieved.
LONG GetMessageTime();

// hwnd NULL: a timer of the calling thread, firing only inside that thread's pump.
// id 0, or an id that is not a live timer of this thread, makes a new unique non-zero
// id; a live one is reset. Returns the id, 0 on failure.
// A window: WM_TIMER (any id) for the window, in its thread's queue; non-zero on success.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
// Works from any thread; a killed timer never fires afterwards.
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// Pumps of the calling thread (translate and dispatch). They leave WM_QUIT in the queue
// for the outer loop and stop there. Under the virtual clock their deadlines are
// virtual: an idle pump moves the clock to the next due timer; what other threads must
// bring is waited for in real time (the rule in clock.h); a real-time bound (the
// watchdog limit) still ends a pump that never becomes idle.

// Pumps for maxMs of clock time (0: only what is due now). FALSE when it stopped
// early on WM_QUIT or, with ERROR_TIMEOUT, on the real-time bound.
BOOL PumpMessages(DWORD maxMs);
// Pumps until done() holds or timeoutMs of clock time passed; returns done(). With
// nothing scheduled it waits for posts from other threads, in real time, at most
// timeoutMs (virtual clock: then moved to the deadline).
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs);
// Pumps until nothing is due now (future timers do not count) and no scripted input
// is pending. False when timeoutMs passed first or WM_QUIT arrived.
bool PumpUntilIdle(DWORD timeoutMs);

}  // namespace win
