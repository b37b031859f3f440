#include "PluginFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace vsthost {

std::string PluginPath(const std::string& named) {
  // The loader searches its library path for a name without a '/'.
  return named.find('/') == std::string::npos ? "./" + named : named;
}

std::optional<std::string> PluginFileProblem(const std::string& named) {
  struct stat info {};
  if (::stat(PluginPath(named).c_str(), &info) != 0)
    return named + ": " + (errno == ENOENT ? std::string("no such file") : std::strerror(errno));
  if (S_ISDIR(info.st_mode)) return named + ": is a folder, not a file";
  if (!S_ISREG(info.st_mode)) return named + ": not a regular file";
  return std::nullopt;
}

}  // namespace vsthost
