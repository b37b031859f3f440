#pragma once
// A folder of the test's own on PATH in place of the system's folders, holding stand-ins
// under the names the program looks for (links to test-bin); the PATH before comes back,
// and the folder goes, when this ends.
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "test_support.h"

namespace remotetest {

class ProgramsOnPath {
 public:
  // Each pair: the name on PATH, the stand-in's file in test-bin.
  explicit ProgramsOnPath(std::initializer_list<std::pair<std::string, std::string>> programs) {
    const char* tmp = std::getenv("TMPDIR");
    folder_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/programs-on-path";
    std::filesystem::create_directories(folder_);
    for (const auto& [name, standIn] : programs)
      std::filesystem::create_symlink(testsupport::TestBinDir() + "/" + standIn, folder_ + "/" + name);
    const char* path = std::getenv("PATH");
    hadPath_ = path != nullptr;
    if (path) savedPath_ = path;
    setenv("PATH", folder_.c_str(), 1);
  }
  ~ProgramsOnPath() {
    if (hadPath_)
      setenv("PATH", savedPath_.c_str(), 1);
    else
      unsetenv("PATH");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  ProgramsOnPath(const ProgramsOnPath&) = delete;
  ProgramsOnPath& operator=(const ProgramsOnPath&) = delete;

  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
  std::string savedPath_;
  bool hadPath_ = false;
};

}  // namespace remotetest
