// Test child: starts a grandchild that sleeps, writes the grandchild's pid to "family.out"
// in its working directory, then sleeps itself. Both sleep for the given milliseconds.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
  long ms = argc > 1 ? std::atol(argv[1]) : 60000;
  pid_t grandchild = fork();
  if (grandchild < 0) return 1;
  if (grandchild == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    _exit(0);
  }
  if (FILE* out = std::fopen("family.tmp", "w")) {
    std::fprintf(out, "%d", static_cast<int>(grandchild));
    std::fclose(out);
    std::rename("family.tmp", "family.out");
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  return 0;
}
