#pragma once
// Where the host object's tests put the files they make.
#include <cstdlib>
#include <string>

inline std::string TempPath(const std::string& name) {
  const char* folder = std::getenv("TMPDIR");
  return std::string(folder ? folder : "/tmp") + "/" + name;
}
