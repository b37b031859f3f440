// A library whose start-up lasts as long as whoever loads it wants: its constructor says it
// has begun, then waits to be let go, all inside the loader (which holds its lock meanwhile,
// as it does for any library's start-up). The two pipe ends it uses come in the environment:
// PELORIN_SLOW_START_FDS="<begun write end> <release read end>". Without them it starts at once.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void StartSlowly() {
  const char* fds = std::getenv("PELORIN_SLOW_START_FDS");
  int begun = -1;
  int release = -1;
  if (!fds || std::sscanf(fds, "%d %d", &begun, &release) != 2) return;
  char byte = 1;
  while (write(begun, &byte, 1) < 0 && errno == EINTR) {
  }
  // Ends with the byte, or with the write end closed.
  while (read(release, &byte, 1) < 0 && errno == EINTR) {
  }
}

}  // namespace
