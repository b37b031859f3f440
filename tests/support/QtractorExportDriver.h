#pragma once
// The test's end of the module that drives Qtractor's own audio export from inside
// Qtractor (tests/programs/qtractor_export_driver.cpp): a FIFO the test writes requests to
// and a file the module appends its report to, both in a folder of the test's, and the
// environment that preloads the module into Qtractor alone (not into the JACK server that
// shares the rest of its environment).
#include <chrono>
#include <string>
#include <vector>

namespace qtractortest {

class QtractorExportDriver {
 public:
  struct Result {
    bool done = false;
    std::string why;                      // what failed, or the message Qtractor showed
    long rangeStart = -1, rangeEnd = -1;  // the range the dialog exported, in frames
    long long micros = 0;                 // from accepting the dialog to its end
  };

  // The FIFO and the report live in `folder`.
  explicit QtractorExportDriver(std::string folder);

  // Makes the FIFO; false with the reason.
  bool Prepare(std::string* why) const;
  // `environment` (Qtractor's) with the module preloaded after whatever it preloads already.
  std::vector<std::string> Environment(std::vector<std::string> environment) const;

  // Whether the module in Qtractor takes requests, and Qtractor has opened `session` (it
  // names its main window after the file then).
  bool Ready(const std::string& session) const;
  // Asks for an export to `file`; false when no module reads the FIFO.
  bool Request(const std::string& file) const;
  // The end of the first export asked for, as the module reports it; a result that is not
  // done says why, also when nothing came within `limit` (a safety net).
  Result Await(std::chrono::milliseconds limit) const;

 private:
  std::vector<std::string> Lines() const;

  std::string requests_, report_;
};

}  // namespace qtractortest
