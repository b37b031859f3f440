#pragma once
// Ardour's own VST scanner (Debian's ardour package), run headless in a process of its own
// on one module: what a real Linux host lists of a plug-in file.
#include <string>

namespace ardourtest {

struct Scan {
  std::string output;
  bool exited = false;
  int status = -1;
};

// The listing's last line.
inline constexpr const char* kListingEnd = "</VST2Cache>";

// The scanner of the installed Ardour; empty when there is none.
std::string FindScanner();

// Runs `scanner` on `module` with `home` as its home and cache folders.
Scan RunScanner(const std::string& scanner, const std::string& module, const std::string& home);

}  // namespace ardourtest
