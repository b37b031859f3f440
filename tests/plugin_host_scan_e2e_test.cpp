// Both plug-in modules as a real Linux VST host finds them: Ardour's VST scanner,
// run headless in a process of its own, lists the effect and the instrument.
#include <sys/stat.h>
#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArdourScanner.h"
#include "test_support.h"

namespace {

using ardourtest::FindScanner;
using ardourtest::kListingEnd;
using ardourtest::RunScanner;
using ardourtest::Scan;

struct ScanCase {
  const char* module;
  const char* name;
  const char* category;
  const char* pins;
  const char* instrument;
};

void PrintTo(const ScanCase& c, std::ostream* out) { *out << c.module; }

class HostScan : public testing::TestWithParam<ScanCase> {};

TEST_P(HostScan, ArdoursScannerListsTheModule) {
  const std::string scanner = FindScanner();
  ASSERT_FALSE(scanner.empty()) << "Ardour's VST scanner is not installed (scripts/setup installs it)";
  const ScanCase& c = GetParam();
  const std::string home = testsupport::WinRoot() + "/scan-home";
  ASSERT_EQ(mkdir(home.c_str(), 0700), 0);

  const Scan scan = RunScanner(scanner, testsupport::BinDir() + "/" + c.module, home);
  if (scan.exited) {
    ASSERT_TRUE(WIFEXITED(scan.status)) << scan.output;
    EXPECT_EQ(WEXITSTATUS(scan.status), 0) << scan.output;
  }
  EXPECT_THAT(scan.output, testing::HasSubstr(kListingEnd));
  EXPECT_THAT(scan.output, testing::HasSubstr(std::string("name=\"") + c.name +
                                              "\" creator=\"Oramel Research, Inc.\" category=\"" + c.category));
  EXPECT_THAT(scan.output, testing::HasSubstr(std::string(c.pins) + " n_midi_inputs=\"1\""));
  EXPECT_THAT(scan.output, testing::HasSubstr(std::string("is_instrument=\"") + c.instrument + "\""));
  EXPECT_THAT(scan.output, testing::HasSubstr("can_process_replace=\"1\""));
}

// The effect names no category of its own; the instrument flag makes the other one.
INSTANTIATE_TEST_SUITE_P(Modules, HostScan,
                         testing::Values(ScanCase{"QuorvinFX.so", "Quorvin FX", "Unknown",
                                                  "n_inputs=\"2\" n_outputs=\"2\"", "0"},
                                         ScanCase{"QuorvinInstrument.so", "Quorvin Instrument", "Instrument",
                                                  "n_inputs=\"0\" n_outputs=\"2\"", "1"}));

}  // namespace
