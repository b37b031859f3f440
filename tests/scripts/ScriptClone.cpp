/*
 * Builds a private copy of the project's scripts below the test's root and starts them there. The
 * constructor lays out the clone, a folder for recorders, a temporary folder and an empty log.
 * Record and StandIn write small bash scripts that append to that log, so they have to come before
 * the Start whose calls they are to catch. Start puts the recorders first on PATH and hands the
 * process to ScriptRun; afterwards Calls reads the log and Made lists what the script left behind.
 */
#include "ScriptClone.h"

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <sstream>

#include "test_support.h"

namespace scripttests {
namespace fs = std::filesystem;

namespace {

// Quoted for the shell that runs a recorder.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  // A single quote can't be escaped inside single quotes, so it closes them, adds an escaped quote
  // and opens them again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

void WriteExecutable(const std::string& path, const std::string& text) {
  testsupport::WriteFile(path, text);
  ::chmod(path.c_str(), 0755);
}

}  // namespace

ScriptClone::ScriptClone() {
  // Counts the clones of this process, so that two tests in it don't share a folder.
  static std::atomic<int> clones{0};
  const std::string base = testsupport::WinRoot() + "/script-clone-" + std::to_string(clones++);
  root_ = base + "/clone";
  tools_ = base + "/tools";
  temp_ = base + "/tmp";
  log_ = base + "/calls.log";
  for (const std::string& folder : {root_ + "/scripts", root_ + "/.ci", tools_, temp_}) fs::create_directories(folder);
  const fs::path source = PELORIN_SOURCE_ROOT;
  for (const fs::directory_entry& script : fs::directory_iterator(source / "scripts"))
    fs::copy_file(script.path(), root_ + "/scripts/" + script.path().filename().string());
  fs::copy_file(source / ".ci" / "run", root_ + "/.ci/run");
  testsupport::WriteFile(log_, "");
}

// The loop leaves the arguments unshifted, so `body` still sees them all; an `exit` in `body` ends
// the script before the closing exit 0.
std::string ScriptClone::LoggingScript(const std::string& name, const std::string& body) const {
  // One write per call: stages run at once and append to the same log.
  return "#!/bin/bash\nline=" + Quoted(name) +
         "\nfor a in \"$@\"; do line+=\" $a\"; done\nprintf '%s\\n' \"$line\" >>" + Quoted(log_) + "\n" + body +
         "\nexit 0\n";
}

void ScriptClone::Record(const std::string& command, const std::string& body) {
  WriteExecutable(tools_ + "/" + command, LoggingScript(command, body));
}

void ScriptClone::StandIn(const std::string& relativePath, const std::string& body) {
  WriteExecutable(root_ + "/" + relativePath, LoggingScript(relativePath, body));
}

std::vector<std::string> ScriptClone::Calls() const {
  std::vector<std::string> calls;
  std::istringstream lines(testsupport::ReadFile(log_));
  for (std::string line; std::getline(lines, line);) calls.push_back(line);
  return calls;
}

std::unique_ptr<ScriptRun> ScriptClone::Start(const std::string& relativePath,
                                              const std::vector<std::string>& arguments,
                                              const std::map<std::string, std::string>& environment) {
  std::map<std::string, std::string> variables = environment;
  const char* path = std::getenv("PATH");
  // Replaces a PATH given in `environment`, whereas a TMPDIR given there is kept, since emplace
  // doesn't overwrite.
  variables["PATH"] = tools_ + ":" + (path ? path : "/usr/bin:/bin");
  variables.emplace("TMPDIR", temp_);
  // Beside the clone, not in it, so that Made doesn't list the output files; the number keeps runs
  // going at once apart (run-0, run-1).
  const std::string output = fs::path(root_).parent_path().string() + "/run-" + std::to_string(runs_++);
  return std::make_unique<ScriptRun>(root_ + "/" + relativePath, arguments, root_, variables, output);
}

std::vector<std::string> ScriptClone::Made() const {
  std::vector<std::string> made;
  for (const fs::directory_entry& entry : fs::directory_iterator(root_)) {
    const std::string name = entry.path().filename().string();
    if (name != "scripts" && name != ".ci") made.push_back(name);
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(temp_)) made.push_back(entry.path().string());
  return made;
}

}  // namespace scripttests
