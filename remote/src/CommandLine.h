#pragma once
// The program's command line, read before the toolkit starts: help, the version and usage
// errors end the program with their status (0, 0 and 2) before any window or display is needed,
// and what the toolkit is given is only what it should see.
#include <string>
#include <vector>

namespace pelremote {

class CommandLine {
 public:
  enum class Outcome { kRun, kHelp, kVersion, kUsageError };

  static CommandLine Parse(const std::vector<std::string>& arguments);

  Outcome GetOutcome() const { return outcome_; }
  // kUsageError: what was wrong, naming the option or argument.
  const std::string& Error() const { return error_; }
  // kRun: the unit to select (empty when none), the display asked for (empty: $DISPLAY).
  const std::string& Host() const { return host_; }
  const std::string& Display() const { return display_; }
  bool Verbose() const { return verbose_; }

  static const char* Help();
  // kVersion: the program's name and the product's version, one line.
  static std::string VersionLine();

 private:
  Outcome outcome_ = Outcome::kRun;
  std::string error_;
  std::string host_;
  std::string display_;
  bool verbose_ = false;
};

}  // namespace pelremote
