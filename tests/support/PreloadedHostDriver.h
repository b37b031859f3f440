#pragma once
// The test's end of a module preloaded into a real host to drive its own export from inside
// it (tests/programs/qtractor_export_driver.cpp, muse_bounce_driver.cpp): a FIFO the test
// writes requests to and a file the module appends its report to, both in a folder of the
// test's, and the environment that preloads the module into the host alone (not into the
// JACK server that shares the rest of its environment). The module reads the FIFO's and the
// report's paths from PREFIX_REQUESTS and PREFIX_REPORT, and reports a line an event:
// "listening", "title TEXT", "range START END", "done MICROSECONDS", "failed WHY",
// "message TEXT".
#include <chrono>
#include <string>
#include <vector>

namespace realhosts {

class PreloadedHostDriver {
 public:
  struct Result {
    bool done = false;
    std::string why;                      // what failed, or the message the host showed
    long rangeStart = -1, rangeEnd = -1;  // the range the dialog exported, in frames, if told
    long long micros = 0;                 // from accepting the dialog to the export's end
  };

  // The FIFO and the report live in `folder`; `module` is a file of the build's bin folder.
  PreloadedHostDriver(std::string folder, std::string module, std::string variablePrefix);

  // Makes the FIFO; false with the reason.
  bool Prepare(std::string* why) const;
  // `environment` (the host's) with the module preloaded after whatever it preloads already.
  std::vector<std::string> Environment(std::vector<std::string> environment) const;

  // Whether the module in the host takes requests, and the host's main window has had the
  // title `title` (hosts name it after the project once it is open).
  bool Ready(const std::string& title) const;
  // Asks for an export to `file`; false when no module reads the FIFO.
  bool Request(const std::string& file) const;
  // The end of the first export asked for, as the module reports it; a result that is not
  // done says why, also when nothing came within `limit` (a safety net).
  Result Await(std::chrono::milliseconds limit) const;

 private:
  std::vector<std::string> Lines() const;

  std::string requests_, report_, module_, variablePrefix_;
};

}  // namespace realhosts
