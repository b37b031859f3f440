#pragma once
// Debian's Ardour 7.3 as the tests run it: a home of its own (configuration and plug-in
// index), copies of our plug-in modules that its scanner has indexed, and its programs
// run with that home. Everything lives under one folder of the test's machine-state root.
#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace ardourtest {

class ArdourHome {
 public:
  static constexpr const char* kLauncher = "/usr/bin/ardour";
  static constexpr const char* kLua = "/usr/bin/ardour7-lua";
  static constexpr const char* kScanner = "/usr/lib/ardour7/ardour-vst-scanner";
  // Ardour starting, scanning or loading a session: a safety net for a busy machine that
  // keeps a whole case within ctest's time-out.
  static constexpr std::chrono::milliseconds kStartLimit{60000};

  // Whether the ardour package (which scripts/setup installs) is there.
  static bool Installed();

  // Makes the home's folders under `root`.
  explicit ArdourHome(std::string root);

  // The configuration: the Dummy backend shown, the plug-in folder as the only Linux VST
  // path, then `options` (name, value) and `extra` (XML inside <Ardour>).
  bool Configure(const std::vector<std::pair<std::string, std::string>>& options, const std::string& extra = "") const;
  // Copies both plug-in modules and the libraries they find beside them, and scans
  // `module` with `environment`; false with the reason when the scanner saved no index.
  bool InstallAndScan(const std::string& module, const std::vector<std::string>& environment, std::string* why) const;

  // The test's environment with this home, Ardour's libraries, and the display (none
  // when empty) in place of the caller's.
  std::vector<std::string> Environment(const std::string& display = "") const;
  // Runs a short Ardour program until it prints `done` or ends; its output then.
  std::string RunUntil(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                       const std::string& done) const;

  // Runs a session-making script until it prints "SESSION SAVED", a few times when Ardour
  // fails (it does now and then on a busy machine), each time into an empty `folder`; the
  // last attempt's output.
  std::string MakeSession(const std::string& script, const std::vector<std::string>& environment,
                          const std::string& folder) const;

  const std::string& Root() const { return root_; }
  const std::string& Home() const { return home_; }
  const std::string& Plugins() const { return plugins_; }

 private:
  std::string root_, home_, plugins_;
};

}  // namespace ardourtest
