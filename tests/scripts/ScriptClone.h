#pragma once
// A clone of the project's scripts in a folder of the test's own, run as a person runs
// them, with the programs they would start replaced where a test asks: recorders on PATH
// that write each call to one log, and stand-ins for the other scripts it calls.
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ScriptRun.h"

namespace scripttests {

class ScriptClone {
 public:
  // Copies every script of scripts/ and .ci/run into a fresh folder below the test's root.
  ScriptClone();

  const std::string& Root() const { return root_; }
  // The temporary folder the scripts are given (TMPDIR), outside the clone.
  const std::string& Temp() const { return temp_; }

  // A command on PATH, ahead of the system's, that logs its call and then runs the shell
  // `body` (with its arguments), exiting 0 when the body does not.
  void Record(const std::string& command, const std::string& body = "");
  // Replaces the clone's `relativePath` (e.g. scripts/setup) by a script that logs its
  // call as `relativePath ARGS` and runs `body`.
  void StandIn(const std::string& relativePath, const std::string& body = "");
  // Every recorded call, one a line: "NAME ARG...".
  std::vector<std::string> Calls() const;

  // Starts the clone's `relativePath` with `arguments` from the clone's root folder.
  std::unique_ptr<ScriptRun> Start(const std::string& relativePath, const std::vector<std::string>& arguments,
                                   const std::map<std::string, std::string>& environment = {});

  // What the clone's root holds beside what was put there, and what the temporary folder
  // holds: both empty when a script made nothing.
  std::vector<std::string> Made() const;

 private:
  std::string LoggingScript(const std::string& name, const std::string& body) const;

  std::string root_;
  std::string tools_;
  std::string temp_;
  std::string log_;
  int runs_ = 0;
};

}  // namespace scripttests
