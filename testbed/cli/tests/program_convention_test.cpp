// The three testbed programs side by side on the same command lines: help wherever it is
// asked for, and the same words and status for an unknown option, a value out of range (the
// range named), a missing value, an older spelling and a value after '='.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "test_support.h"

namespace {

struct Program {
  const char* name;
  const char* before;  // the positional argument the program wants first, if any
  const char* largestBlock;
};

const Program kPrograms[] = {
    {"pelorin-vst-host", "x.so ", "65536"}, {"pelorin-sim-unit", "", "8173"}, {"pelorin-rtas-host", "x.dpm ", "4096"}};

struct Row {
  const char* arguments;  // after the positional argument; % is the program's largest block
  int status;
  const char* says;  // % is the program's largest block, @ its name
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.arguments; }

std::string Fill(std::string text, const Program& program) {
  for (std::size_t at; (at = text.find('%')) != std::string::npos;) text.replace(at, 1, program.largestBlock);
  for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, program.name);
  return text;
}

// Everything the program wrote, standard error included; `status` its exit status.
std::string RunCommand(const std::string& command, int& status) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int raw = pclose(pipe);
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return output;
}

class ProgramConvention : public testing::TestWithParam<Row> {};

TEST_P(ProgramConvention, IsTheSameInEveryProgram) {
  const Row& row = GetParam();
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    int status = -1;
    const std::string output = RunCommand(
        testsupport::BinDir() + "/" + program.name + " " + program.before + Fill(row.arguments, program), status);
    EXPECT_EQ(status, row.status) << output;
    EXPECT_THAT(output, testing::HasSubstr(Fill(row.says, program)));
    if (row.status == 2) {
      // One line, pointing at the help.
      EXPECT_EQ(output,
                Fill("@: ", program) + Fill(row.says, program) + Fill(" (@ --help explains the options)\n", program));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ProgramConvention,
    testing::Values(
        // Help wherever it stands, whatever else the line holds.
        Row{"--help", 0, "usage: @ "}, Row{"-h", 0, "usage: @ "}, Row{"--block=256 --help", 0, "usage: @ "},
        Row{"--bogus --help", 0, "usage: @ "}, Row{"--block 0 -h", 0, "  -h,--help "},
        Row{"--help", 0, "  --block,--block-size N "}, Row{"--help", 0, "  --rate,--sample-rate HZ "},
        Row{"--help", 0, "  --version "}, Row{"--version --help", 0, "usage: @ "},
        // The same words for the same mistakes.
        Row{"--bogus", 2, "unknown option --bogus"}, Row{"--bogus=3", 2, "unknown option --bogus"},
        Row{"--block 0", 2, "bad value for --block: \"0\" (a whole number of frames from 1 to %)"},
        Row{"--block=0", 2, "bad value for --block: \"0\" (a whole number of frames from 1 to %)"},
        Row{"--block-size 1x", 2, "bad value for --block: \"1x\" (a whole number of frames from 1 to %)"},
        Row{"--block=256 --rate=1", 2, "bad value for --rate: \"1\" (a whole number of hertz from 8000 to 384000)"},
        Row{"--sample-rate 384001", 2,
            "bad value for --rate: \"384001\" (a whole number of hertz from 8000 to 384000)"},
        Row{"--rate", 2, "--rate needs a value"}, Row{"--block --rate 48000", 2, "--block needs a value"},
        Row{"--block=256 --bogus", 2, "unknown option --bogus"}));

}  // namespace
