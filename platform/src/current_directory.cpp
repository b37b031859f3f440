/*
 * Asks getcwd for the path with a 256-byte buffer that doubles for as long as the path does not
 * fit.
 */
#include "current_directory.h"

#include <unistd.h>

#include <cerrno>

namespace win::detail {

std::string CurrentDirectory() {
  std::string buffer(256, '\0');
  for (;;) {
    if (getcwd(buffer.data(), buffer.size())) return buffer.c_str();
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace win::detail
