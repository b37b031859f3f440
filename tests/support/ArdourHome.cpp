/*
 * Runs Ardour's programs in a private home under one root folder. The constructor makes the
 * folders, Configure writes the settings, and InstallAndScan puts the modules in place and has
 * them indexed. Environment builds the variables that point a program at this home, and the
 * methods that run one take such a list. All runs go through RunUntil, which returns the program's
 * output and not its exit status, so callers search that text for their marker again.
 */
#include "ArdourHome.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <cstdio>
#include <filesystem>

#include "ArdourProcess.h"
#include "test_support.h"

namespace ardourtest {

bool ArdourHome::Installed() {
  return access(kLauncher, X_OK) == 0 && access(kLua, X_OK) == 0 && access(kScanner, X_OK) == 0;
}

// Members are initialised in declared order, root_ first, so home_ and plugins_ build on the
// member and not on the moved-from parameter.
ArdourHome::ArdourHome(std::string root)
    : root_(std::move(root)), home_(root_ + "/home"), plugins_(root_ + "/plugins") {
  std::filesystem::create_directories(home_ + "/.config/ardour7");
  std::filesystem::create_directories(home_ + "/.cache/ardour7");
  std::filesystem::create_directories(plugins_);
}

bool ArdourHome::Configure(const std::vector<std::pair<std::string, std::string>>& options,
                           const std::string& extra) const {
  std::string config = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="plugin-path-lxvst" value=")xml" +
                       plugins_ + R"xml("/>
    <Option name="plugin-path-vst" value=""/>
)xml";
  // Names and values go in unescaped, so they must already be valid inside a double-quoted XML
  // attribute.
  for (const auto& [name, value] : options) config += "    <Option name=\"" + name + "\" value=\"" + value + "\"/>\n";
  config += "  </Config>\n" + extra + "</Ardour>\n";
  return testsupport::WriteFile(home_ + "/.config/ardour7/config", config);
}

bool ArdourHome::InstallAndScan(const std::string& module, const std::vector<std::string>& environment,
                                std::string* why) const {
  // Ardour trusts its index of a module only when the index is newer than the module, to
  // the second: the copies are dated a minute back.
  for (const char* file :
       {"QuorvinFX.so", "QuorvinInstrument.so", "libQuorvinClientLib.so.1", "libpelorin-platform.so.1"}) {
    const std::string copy = plugins_ + "/" + file;
    // This overload throws when a copy fails; the false return covers dating and scanning.
    std::filesystem::copy_file(testsupport::BinDir() + "/" + file, copy,
                               std::filesystem::copy_options::overwrite_existing);
    const timespec past[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
    if (utimensat(AT_FDCWD, copy.c_str(), past, 0) != 0) {
      *why = "cannot date " + copy + " back";
      return false;
    }
  }
  const std::string done = "Saved VST2 plugin cache";
  // The printed line is the verdict: a scanner that ends or times out without it leaves its whole
  // output in `why`.
  const std::string scan = RunUntil({kScanner, "-f", plugins_ + "/" + module}, environment, done);
  if (scan.find(done) != std::string::npos) return true;
  *why = scan;
  return false;
}

std::vector<std::string> ArdourHome::Environment(const std::string& display) const {
  std::vector<std::string> list =
      testsupport::EnvironmentWithout({"HOME=", "XDG_CACHE_HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=",
                                       "LD_LIBRARY_PATH=", "LD_PRELOAD=", "DISPLAY=", "ARDOUR_"});
  list.push_back("HOME=" + home_);
  list.push_back("XDG_CONFIG_HOME=" + home_ + "/.config");
  list.push_back("XDG_CACHE_HOME=" + home_ + "/.cache");
  list.push_back("XDG_DATA_HOME=" + home_ + "/.local/share");
  if (!display.empty()) list.push_back("DISPLAY=" + display);
  list.push_back("LD_LIBRARY_PATH=/usr/lib/ardour7");
  return list;
}

std::string ArdourHome::MakeSession(const std::string& script, const std::vector<std::string>& environment,
                                    const std::string& folder) const {
  constexpr int kAttempts = 3;
  std::string made;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    std::error_code ec;
    // A failed attempt may leave part of a session behind; with the error code, a removal that
    // fails does not throw.
    std::filesystem::remove_all(folder, ec);
    made = RunUntil({kLua, script}, environment, "SESSION SAVED");
    if (made.find("SESSION SAVED") != std::string::npos) break;
    std::printf("[ ardour   ] making the session failed in Ardour (attempt %d):\n%s\n", attempt, made.c_str());
  }
  return made;
}

std::string ArdourHome::RunUntil(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                                 const std::string& done) const {
  const std::string output = root_ + "/step.log";
  // The program appends to this log, so a marker left by an earlier step would end the wait at
  // once. Runs in the same home share the file and must not overlap.
  std::filesystem::remove(output);
  ArdourProcess program;
  // A failed start is returned as text too, so a caller looking for its marker sees an ordinary
  // failure.
  if (!program.Start(args, environment, output, plugins_)) return "cannot start " + args[0];
  testsupport::WaitUntil(
      [&] { return !program.Running() || testsupport::ReadFile(output).find(done) != std::string::npos; }, kStartLimit,
      std::chrono::milliseconds(50));
  program.Stop();
  // Read again after the stop: a program may print its marker and end between two polls, and the
  // wait then finishes without having looked at the log.
  return testsupport::ReadFile(output);
}

}  // namespace ardourtest
