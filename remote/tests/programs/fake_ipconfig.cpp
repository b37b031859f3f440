// A stand-in address tool, found as "ipconfig" on PATH: it records each
// "/release" and "/renew" it is asked for in "ipconfig.log" under $WIN_ROOT and touches
// no network. PELREMOTE_FAKE_IPCONFIG_EXIT sets its exit status (default 0).
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

int main(int argc, char** argv) {
  const char* root = std::getenv("WIN_ROOT");
  if (!root || !*root) return 1;
  std::FILE* log = std::fopen((std::string(root) + "/ipconfig.log").c_str(), "a");
  if (!log) return 1;
  for (int i = 1; i < argc; ++i) std::fprintf(log, "%s %ld\n", argv[i], static_cast<long>(std::time(nullptr)));
  std::fclose(log);
  const char* status = std::getenv("PELREMOTE_FAKE_IPCONFIG_EXIT");
  return status ? std::atoi(status) : 0;
}
