// Test child: notes its core limit in "crash.out" in its working directory, then dies of
// SIGSEGV without any handler in the way.
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>

int main() {
  rlimit core{};
  getrlimit(RLIMIT_CORE, &core);
  if (FILE* out = std::fopen("crash.out", "w")) {
    std::fprintf(out, "%llu", static_cast<unsigned long long>(core.rlim_cur));
    std::fclose(out);
  }
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigaction(SIGSEGV, &plain, nullptr);
  raise(SIGSEGV);
  return 0;
}
