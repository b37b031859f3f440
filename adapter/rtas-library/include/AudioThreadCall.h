#pragma once
// The barrier between a host's audio thread and code that may throw. No exception may reach
// the host, except one: a thread the host cancels (pthread_cancel) unwinds with the forced
// unwind, which must go on to the thread's end; a handler that swallows it makes the runtime
// abort the whole process.
#include <cxxabi.h>

#include <utility>

// Answers call(); when it throws anything but the forced unwind, answers onFailure() instead.
// The forced unwind carries no C++ object, so its handler binds a null reference by design:
// the sanitizer's null check stays out of this function, which is therefore never inlined
// (inlined, its handler would be checked as part of its caller).
template <class Call, class OnFailure>
__attribute__((no_sanitize("null"), noinline)) auto CallOnAudioThread(Call&& call, OnFailure&& onFailure)
    -> decltype(std::forward<Call>(call)()) {
  try {
    return std::forward<Call>(call)();
  } catch (abi::__forced_unwind&) {
    throw;
  } catch (...) {
    return std::forward<OnFailure>(onFailure)();
  }
}
