// What a program inherits from a person's environment switches no test stand-in on: the
// clock, discovery and the window driver start as in any program, and a driver value
// the layer does not know is refused aloud.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "test_support.h"

namespace {

struct Switch {
  const char* probe;
  const char* variable;  // NAME=value, given to the probe alone
  int exitCode;          // the probe's answer for a program that ignores the variable
  const char* message;   // in the probe's output; empty when nothing is said
};

TEST(EnvironmentSwitches, NoInheritedVariableTurnsOnATestStandIn) {
  for (const Switch& s :
       {Switch{"clock_mode_probe", "PELORIN_VIRTUAL_CLOCK=1", 1, ""},
        Switch{"dnssd_driver_probe", "PELORIN_DNSSD=scripted", 0, ""},
        Switch{"window_driver_probe", "PELORIN_WINDOW_DRIVER=headless", 0,
               "PELORIN_WINDOW_DRIVER=\"headless\" is refused"},
        Switch{"window_driver_probe", "PELORIN_WINDOW_DRIVER=", 0, "PELORIN_WINDOW_DRIVER=\"\" is refused"}}) {
    SCOPED_TRACE(std::string(s.probe) + " with " + s.variable);
    const std::string command =
        std::string("env '") + s.variable + "' '" + testsupport::BinDir() + "/" + s.probe + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), s.exitCode) << output;
    if (*s.message)
      EXPECT_NE(output.find(s.message), std::string::npos) << output;
    else
      EXPECT_EQ(output, "");
  }
}

}  // namespace
