#pragma once
// Runs the built pelorin-vst-host program, as the program tests of this folder do.
#include <cstdio>
#include <string>

#include "test_support.h"

// The gain variant of the test plug-ins, the programs' usual subject.
inline std::string GainPath() { return testsupport::BinDir() + "/vst_gain.so"; }

// Everything the program writes (standard error included); `status` gets pclose's status.
// `before` goes ahead of the program on the shell's line ("env -u DISPLAY ").
inline std::string RunHost(const std::string& args, int& status, const std::string& before = "") {
  std::string command = before + testsupport::BinDir() + "/pelorin-vst-host " + args + " 2>&1";
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  status = pclose(pipe);
  return output;
}
