/*
 * Gives each thread its kernel thread id, asked for once.
 */
#include <sys/syscall.h>
#include <unistd.h>

#include "win/message.h"

namespace win {

DWORD GetCurrentThreadId() {
  thread_local const DWORD id = static_cast<DWORD>(::syscall(SYS_gettid));
  return id;
}

}  // namespace win
