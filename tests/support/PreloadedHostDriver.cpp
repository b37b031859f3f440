/*
 * Exchanges text lines with a module inside a host process: export requests go out through a FIFO,
 * and events come back in a report file. Prepare makes the FIFO, so it has to come before Request,
 * and Environment hands both paths to the host. Ready and Await keep no reading position but go
 * through the whole report again, so the object holds nothing beyond the strings set at
 * construction.
 */
#include "PreloadedHostDriver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "test_support.h"

namespace realhosts {
namespace {

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

}  // namespace

PreloadedHostDriver::PreloadedHostDriver(std::string folder, std::string module, std::string variablePrefix)
    : requests_(folder + "/export-requests"),
      report_(folder + "/export-report"),
      module_(std::move(module)),
      variablePrefix_(std::move(variablePrefix)) {}

bool PreloadedHostDriver::Prepare(std::string* why) const {
  // mkfifo refuses a path that already exists, so a second Prepare on the same folder returns
  // false.
  if (mkfifo(requests_.c_str(), 0600) != 0) {
    *why = "cannot make the FIFO " + requests_ + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::vector<std::string> PreloadedHostDriver::Environment(std::vector<std::string> environment) const {
  const std::string module = testsupport::BinDir() + "/" + module_;
  bool preloaded = false;
  for (std::string& variable : environment) {
    // The equals sign is part of the match, so a variable whose name merely begins with LD_PRELOAD
    // is left alone.
    if (StartsWith(variable, "LD_PRELOAD=")) {
      variable += ":" + module;
      preloaded = true;
    }
  }
  if (!preloaded) environment.push_back("LD_PRELOAD=" + module);
  environment.push_back(variablePrefix_ + "_REQUESTS=" + requests_);
  environment.push_back(variablePrefix_ + "_REPORT=" + report_);
  return environment;
}

std::vector<std::string> PreloadedHostDriver::Lines() const {
  std::vector<std::string> lines;
  std::istringstream text(testsupport::ReadFile(report_));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

bool PreloadedHostDriver::Ready(const std::string& title) const {
  bool listening = false, open = false;
  for (const std::string& line : Lines()) {
    // Both flags stay set once their line is found, so the two lines may come in either order and
    // a later title does not undo the match.
    listening = listening || line == "listening";
    open = open || line == "title " + title;
  }
  return listening && open;
}

bool PreloadedHostDriver::Request(const std::string& file) const {
  // The module holds the FIFO open for reading: without it, opening fails at once.
  const int fifo = open(requests_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fifo < 0) return false;
  const std::string line = file + "\n";
  const bool written = write(fifo, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  close(fifo);
  return written;
}

PreloadedHostDriver::Result PreloadedHostDriver::Await(std::chrono::milliseconds limit) const {
  Result result;
  const auto ended = [&] {
    // Parsing restarts at the report's first line, so values from an earlier pass are dropped. For
    // example, "range 0 48000" followed by "done 2500000" ends with rangeEnd 48000 and micros
    // 2500000.
    result = Result{};
    for (const std::string& line : Lines()) {
      std::istringstream words(line);
      std::string event;
      words >> event;
      if (event == "range") {
        words >> result.rangeStart >> result.rangeEnd;
      } else if (event == "done") {
        words >> result.micros;
        result.done = true;
        return true;
      } else if (event == "failed" || event == "message") {
        // A message box holds the export up until a person answers it.
        result.why = line;
        return true;
      }
    }
    return false;
  };
  // After a timeout the range is still in the result if the report had already given it.
  if (!testsupport::WaitUntil(ended, limit))
    result.why = "the export did not end within " + std::to_string(limit.count()) + " ms" +
                 (result.why.empty() ? std::string() : ": " + result.why);
  return result;
}

}  // namespace realhosts
