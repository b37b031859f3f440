/*
 * Copies the process environment as "NAME=value" strings, leaving out entries that begin with
 * "LD_", such as LD_PRELOAD and LD_LIBRARY_PATH.
 */
#include "win/desktop_environment.h"

extern char** environ;

namespace win {

bool IsLoaderVariable(std::string_view entry) { return entry.substr(0, 3) == "LD_"; }

std::vector<std::string> DesktopEnvironment() {
  std::vector<std::string> variables;
  for (char** entry = environ; entry && *entry; ++entry)
    if (!IsLoaderVariable(*entry)) variables.emplace_back(*entry);
  return variables;
}

}  // namespace win
