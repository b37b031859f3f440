// Every program the product and its testbed ship answers --version as a person or a
// packaging script asks it: its name and the build's version on one line, status 0, and
// nothing made on the way: no folder or setting in a fresh home or machine-state root,
// no window (there is no display to open one on).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EmptyHome.h"
#include "test_support.h"

namespace {

struct VersionCall {
  const char* program;
  std::vector<std::string> arguments;
};

void PrintTo(const VersionCall& call, std::ostream* out) {
  *out << call.program;
  for (const std::string& argument : call.arguments) *out << " " << argument;
}

class ProgramVersion : public testing::TestWithParam<VersionCall> {};

TEST_P(ProgramVersion, PrintsItsNameAndTheBuildsVersionAndMakesNothing) {
  const VersionCall& call = GetParam();
  const testsupport::EmptyHome person;
  const auto run = person.Run(testsupport::BinDir() + "/" + call.program, call.arguments, std::chrono::seconds(60));
  EXPECT_EQ(run.status, 0) << run.output << run.errorOutput;
  EXPECT_EQ(run.output, std::string(call.program) + " " + PELORIN_PROJECT_VERSION + "\n");
  EXPECT_EQ(run.errorOutput, "");
  EXPECT_THAT(person.Made(), testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramVersion,
                         testing::Values(VersionCall{"PelorinRemoteControl", {"--version"}},
                                         VersionCall{"Tolvane", {"--version"}}, VersionCall{"Sondrel", {"--version"}},
                                         VersionCall{"pelorin-vst-host", {"--version"}},
                                         VersionCall{"pelorin-rtas-host", {"--version"}},
                                         VersionCall{"pelorin-sim-unit", {"--version"}},
                                         // Beside the options of a run, the version is all that happens.
                                         VersionCall{"PelorinRemoteControl", {"--verbose", "--version", "10.0.0.7"}},
                                         VersionCall{"Tolvane", {"-auto", "-nosplash", "--version"}},
                                         VersionCall{"Sondrel", {"-nostream", "-version"}},
                                         VersionCall{"pelorin-vst-host", {"x.so", "--realtime", "--version"}},
                                         VersionCall{"pelorin-sim-unit", {"--address", "127.0.0.2", "--version"}}),
                         [](const testing::TestParamInfo<VersionCall>& info) { return std::to_string(info.index); });

}  // namespace
