#pragma once
// A person with nothing yet, for programs a test starts: a home, a machine-state root and
// a temporary folder that are fresh and empty, and no display or desktop session. Made()
// names whatever the programs left in them.
#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

class EmptyHome {
 public:
  // The folders are made below the running test's root.
  EmptyHome();

  struct Result {
    int status = -1;  // the exit status, or -1 when the program did not end by itself in time
    std::string output;
    std::string errorOutput;
  };
  // Runs `program` with `arguments` in this person's environment (the test's own, with
  // HOME, WIN_ROOT and TMPDIR set to the fresh folders and DISPLAY, WAYLAND_DISPLAY and
  // the XDG folders unset); killed after `timeout`.
  Result Run(const std::string& program, const std::vector<std::string>& arguments,
             std::chrono::milliseconds timeout) const;

  // Every file and folder below the three folders, as paths below the test's root.
  std::vector<std::string> Made() const;

 private:
  std::string base_;
  std::vector<std::string> folders_;
};

}  // namespace testsupport
