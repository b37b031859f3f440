#pragma once
// Runs a call that may fault inside plug-in code. Processor faults (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL) and C++ exceptions come back as a result instead of ending the process.
// After a caught fault the process may be in any state: the caller should only report
// and end with _exit.

enum class GuardResult { Completed, Signal, Exception };

// `body` runs on this thread; faults jump back to the innermost guard of the thread.
GuardResult RunGuarded(void (*body)(void*), void* context, int* signalNumber = nullptr);
