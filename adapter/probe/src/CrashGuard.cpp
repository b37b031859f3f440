/*
 * Runs a callback so that a processor fault or a C++ exception in it becomes a return value.
 * RunGuarded leaves a jump buffer in a thread-local pointer; OnFault jumps back to it with the
 * signal number, while exceptions are caught one call deeper. Guards nest, because each call puts
 * the outer buffer back on either way out. The handlers are installed by the first call and stay.
 */
#include "CrashGuard.h"

#include <csetjmp>
#include <csignal>
#include <cstdlib>

namespace {

constexpr int kGuardedSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr std::size_t kAltStackSize = 256 * 1024;

thread_local sigjmp_buf* t_guard = nullptr;
bool g_installed = false;
// A stack of its own lets the handler run even when the fault is an overflow of the normal stack.
alignas(16) char g_altStack[kAltStackSize];

void OnFault(int signal) {
  if (sigjmp_buf* guard = t_guard) {
    // Cleared before the jump, so a further fault before RunGuarded restores the outer guard takes
    // the default path.
    t_guard = nullptr;
    siglongjmp(*guard, signal);
  }
  // Outside any guard: die of the signal as if nobody had caught it.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void InstallHandlers() {
  if (g_installed) return;
  g_installed = true;
  stack_t stack{};
  stack.ss_sp = g_altStack;
  stack.ss_size = sizeof g_altStack;
  sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_handler = &OnFault;
  action.sa_flags = SA_ONSTACK | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (int signal : kGuardedSignals) sigaction(signal, &action, nullptr);
}

GuardResult CallCatchingExceptions(void (*body)(void*), void* context) {
  try {
    body(context);
    return GuardResult::Completed;
  } catch (...) {
    return GuardResult::Exception;
  }
}

}  // namespace

GuardResult RunGuarded(void (*body)(void*), void* context, int* signalNumber) {
  InstallHandlers();
  sigjmp_buf jump;
  sigjmp_buf* outer = t_guard;
  // Gives 0 when set and the signal number after a jump; the 1 has the signal mask saved and
  // restored too.
  int caught = sigsetjmp(jump, 1);
  if (caught != 0) {
    t_guard = outer;
    if (signalNumber) *signalNumber = caught;
    return GuardResult::Signal;
  }
  t_guard = &jump;
  GuardResult result = CallCatchingExceptions(body, context);
  t_guard = outer;
  return result;
}
