// Test child: writes noise to its standard streams, then describes itself in "report.out"
// in its working directory: pid, process group, core limit, working directory and every
// open descriptor with its target.
#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

namespace {
std::string Target(const std::string& link) {
  char buf[PATH_MAX];
  ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
  return n < 0 ? "?" : std::string(buf, static_cast<std::size_t>(n));
}
}  // namespace

int main() {
  std::fputs("noise on stdout\n", stdout);
  std::fflush(stdout);
  std::fputs("noise on stderr\n", stderr);

  std::string report;
  report += "pid=" + std::to_string(getpid()) + "\n";
  report += "pgid=" + std::to_string(getpgrp()) + "\n";
  rlimit core{};
  getrlimit(RLIMIT_CORE, &core);
  report += "core=" + std::to_string(core.rlim_cur) + "/" + std::to_string(core.rlim_max) + "\n";
  report += "cwd=" + Target("/proc/self/cwd") + "\n";
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return 1;
  int own = dirfd(dir);
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == ".." || name == std::to_string(own)) continue;
    report += "fd" + name + "=" + Target("/proc/self/fd/" + name) + "\n";
  }
  closedir(dir);
  FILE* out = std::fopen("report.out", "w");
  if (!out) return 1;
  std::fputs(report.c_str(), out);
  return std::fclose(out) == 0 ? 0 : 1;
}
