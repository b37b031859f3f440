/*
 * Asks Qtractor for an export and follows it through two files in one folder. A run goes Prepare,
 * then starting Qtractor with the list from Environment, then Ready until it is true, then Request
 * and Await. Nothing is remembered between these calls: progress is worked out afresh from the
 * report's lines.
 */
#include "QtractorExportDriver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "test_support.h"

namespace qtractortest {
namespace {

const char* const kDriverModule = "libqtractor_export_driver.so";

// rfind with position 0 can match at index 0 alone, so the rest of the text is not searched.
bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

}  // namespace

QtractorExportDriver::QtractorExportDriver(std::string folder)
    : requests_(folder + "/export-requests"), report_(folder + "/export-report") {}

bool QtractorExportDriver::Prepare(std::string* why) const {
  if (mkfifo(requests_.c_str(), 0600) != 0) {
    *why = "cannot make the FIFO " + requests_ + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// The list is taken by value, so the caller's own copy stays without the module and can still
// start other processes.
std::vector<std::string> QtractorExportDriver::Environment(std::vector<std::string> environment) const {
  const std::string module = testsupport::BinDir() + "/" + kDriverModule;
  bool preloaded = false;
  for (std::string& variable : environment) {
    if (StartsWith(variable, "LD_PRELOAD=")) {
      // Appending keeps earlier preloads first: LD_PRELOAD=a.so becomes LD_PRELOAD=a.so: followed
      // by the module's path.
      variable += ":" + module;
      preloaded = true;
    }
  }
  if (!preloaded) environment.push_back("LD_PRELOAD=" + module);
  environment.push_back("PELORIN_QTRACTOR_EXPORT_REQUESTS=" + requests_);
  environment.push_back("PELORIN_QTRACTOR_EXPORT_REPORT=" + report_);
  return environment;
}

std::vector<std::string> QtractorExportDriver::Lines() const {
  std::vector<std::string> lines;
  std::istringstream text(testsupport::ReadFile(report_));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

bool QtractorExportDriver::Ready(const std::string& session) const {
  bool listening = false, open = false;
  for (const std::string& line : Lines()) {
    listening = listening || line == "listening";
    // The whole line has to match, so a title with anything added to the session path does not
    // count.
    open = open || line == "title " + session;
  }
  return listening && open;
}

bool QtractorExportDriver::Request(const std::string& file) const {
  // The module holds the FIFO open for reading: without it, opening fails at once.
  const int fifo = open(requests_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fifo < 0) return false;
  const std::string line = file + "\n";
  // The newline ends the request. A write that is cut short or fails with -1 differs from the
  // line's size and gives false.
  const bool written = write(fifo, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  close(fifo);
  return written;
}

QtractorExportDriver::Result QtractorExportDriver::Await(std::chrono::milliseconds limit) const {
  Result result;
  const auto ended = [&] {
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
        // Returning true here just ends the wait; done is still false, which is how a caller tells
        // failure from success.
        return true;
      }
    }
    return false;
  };
  if (!testsupport::WaitUntil(ended, limit))
    result.why = "the export did not end within " + std::to_string(limit.count()) + " ms" +
                 (result.why.empty() ? std::string() : ": " + result.why);
  return result;
}

}  // namespace qtractortest
