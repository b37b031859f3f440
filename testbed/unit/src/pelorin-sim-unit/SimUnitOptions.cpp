/*
 * Turns the command line of the simulated unit into a SimUnitOptions. Each option is registered
 * with a small function that checks its value and writes it straight into the result. Once the
 * whole line is read, rules that involve two options are checked and the default name is filled
 * in. A caller gets either the options or an exit status.
 */
#include "SimUnitOptions.h"

#include <chrono>
#include <cstdint>

#include "CommandLine.h"
#include "OptionValues.h"
#include "SampleRateRange.h"

namespace simunit {
namespace {

using testbedcli::FiniteNumber;
using testbedcli::WholeNumber;

// A request's frames field is 16 bits, and a reply of more than 8173 frames no longer
// fits one datagram.
constexpr long kMaxBlock = 8173;
// The client's receive ring reaches 16 blocks back.
constexpr long kMaxDelay = 16;
// The largest 32-bit unsigned value, so the casts to std::uint32_t below lose nothing.
constexpr long kMaxCount = 4294967295L;
// A unit that takes longer than a second answers nothing in time at any latency.
constexpr double kMostAnswerMilliseconds = 1000.0;

const std::string kAbout =
    "A simulated Pelorin unit: answers audio requests on UDP port 50000 of its address, patch requests on TCP "
    "port 51000 and control requests on TCP port 52000.\n";
const std::string kClosing =
    "Options take their value as the next argument or after '='. Runs until interrupted: Ctrl-C (SIGINT) or "
    "SIGTERM prints the counters and ends with 130 or 143 (128 + the signal, as the testbed's hosts do); exits "
    "2 for a bad command line (the option named), 1 when the unit cannot start.";

}  // namespace

// `status` is written only when nothing is returned; it is then the exit status for the program.
std::optional<SimUnitOptions> ParseSimUnitOptions(const std::vector<std::string>& arguments, int& status) {
  SimUnitOptions o;
  // These record that the option was typed, which the values in `o` alone do not tell. The checks
  // after the reading need them.
  bool nameGiven = false;
  bool coreGiven = false;
  // Scratch space shared by the functions below; each converts its value at once, before another
  // option can overwrite it.
  long number = 0;
  double decimal = 0.0;
  testbedcli::CommandLine line("pelorin-sim-unit", "pelorin-sim-unit [options]", kAbout, kClosing);
  line.option("--address", "A",
              "IPv4 address to serve on (default 127.0.0.2; any address of this machine, 127.0.0.2 to "
              "127.255.255.254 need no set-up)",
              "the IPv4 address of one host, such as 127.0.0.2", [&](const std::string& v) {
                std::uint32_t address = 0;
                // The comma stores the text and then returns the result of the check. The parsed
                // number is dropped, since the options carry the address as text.
                return o.unit.address = v, testbedcli::UnicastAddress(v, address);
              });
  line.flag("--advertise", o.unit.advertise,
            "announce the unit over DNS-SD (service _quorvin._tcp in local), as a unit on the network does, so "
            "that the plug-ins' unit list and the remote-control program find it; needs a running avahi-daemon");
  line.option("--name", "NAME",
              "the name it is announced under (default \"Simulated Pelorin A\", A its address; with --advertise)",
              "a name that is not empty",
              [&](const std::string& v) { return o.unit.name = v, nameGiven = true, !v.empty(); });
  line.option("--gain", "G", "gain applied to the input audio (default -1, negation)", "a finite number",
              [&](const std::string& v) {
                if (!FiniteNumber(v, decimal)) return false;
                return o.unit.streaming.gain = static_cast<float>(decimal), true;
              });
  line.option("--block,--block-size", "N",
              "the frames per block the unit processes, 1 to 8173 (the most one datagram carries); a request for "
              "another size is answered with an error (ERRR 1) and no audio (default: every size is processed); "
              "--block-size is another spelling",
              "a whole number of frames from 1 to " + std::to_string(kMaxBlock), [&](const std::string& v) {
                // A reply has a 116-byte head and two 4-byte samples per frame: 116 + 8 * 8173 =
                // 65500 bytes. UDP over IPv4 carries at most 65507, and 8174 frames would need
                // 65508. The limit also fits the 16-bit field.
                if (!WholeNumber(v, 1, kMaxBlock, number)) return false;
                return o.unit.streaming.expectedBlockSize = static_cast<std::uint16_t>(number), true;
              });
  // The hosts' range.
  using testbedcli::SampleRateRange;
  // The same text serves the help and the refusal, so both follow the range that is checked below.
  const std::string rates = SampleRateRange::text();
  line.option("--rate,--sample-rate", "HZ",
              "the sample rate the unit runs at, " + rates +
                  "; a request at another rate is answered with an error (ERRR 2, 3 with a block size that differs "
                  "too) and no audio (default: every rate is processed); --sample-rate is another spelling",
              rates, [&](const std::string& v) {
                if (!WholeNumber(v, SampleRateRange::kLowest, SampleRateRange::kHighest, number)) return false;
                return o.unit.streaming.expectedSampleRate = static_cast<double>(number), true;
              });
  line.option("--delay", "D", "answer request n with block n - D, 0 to 16 (default 0)",
              "a whole number of blocks from 0 to " + std::to_string(kMaxDelay), [&](const std::string& v) {
                if (!WholeNumber(v, 0, kMaxDelay, number)) return false;
                return o.unit.streaming.delayBlocks = static_cast<std::uint32_t>(number), true;
              });
  line.option("--answer-after", "MS",
              "answer each request MS milliseconds after it came, as a unit that processes the whole block first "
              "(default 0: at once)",
              "a number of milliseconds from 0 to 1000", [&](const std::string& v) {
                if (!FiniteNumber(v, decimal) || decimal < 0.0 || decimal > kMostAnswerMilliseconds) return false;
                // Milliseconds become microseconds, rounded to the nearest: 0.0006 ms gives 0.6 +
                // 0.5 = 1.1, cut to 1. Adding 0.5 rounds correctly only for values from zero up,
                // which the check above ensures.
                o.unit.streaming.answerAfter =
                    std::chrono::microseconds(static_cast<std::int64_t>(decimal * 1000.0 + 0.5));
                return true;
              });
  line.option("--drop-every", "N", "drop every Nth reply (N from 1)",
              "a whole number from 1 to " + std::to_string(kMaxCount), [&](const std::string& v) {
                // Zero is refused, as there is no "every 0th" reply.
                if (!WholeNumber(v, 1, kMaxCount, number)) return false;
                return o.dropEvery = static_cast<std::uint32_t>(number), true;
              });
  line.option("--duplicate-every", "N", "send every Nth reply twice (N from 1)",
              "a whole number from 1 to " + std::to_string(kMaxCount), [&](const std::string& v) {
                if (!WholeNumber(v, 1, kMaxCount, number)) return false;
                return o.duplicateEvery = static_cast<std::uint32_t>(number), true;
              });
  line.flag("--busy-poll", o.unit.streaming.busyPoll,
            "never sleep: poll the socket on a core kept busy, as a unit on the network costs its sender no wake-up");
  line.option("--core", "C", "keep the busy-polling thread to core C, from 0 (with --busy-poll)",
              "a whole number from 0 to 4095", [&](const std::string& v) {
                if (!WholeNumber(v, 0, 4095, number)) return false;
                // The assignment to coreGiven is also the return value, true for accepted.
                return o.unit.streaming.busyPollCore = static_cast<int>(number), coreGiven = true;
              });
  line.option("--answers-file", "F",
              "keep the count of answered requests in F, a file made by another process that paces itself on the "
              "unit",
              "a file name", [&](const std::string& v) { return o.answersFile = v, !v.empty(); });
  line.flag("--verbose", o.verbose, "print a line for every datagram received and sent");

  // A value from read means the program should end with that status; without one the line was read
  // and parsing goes on.
  if (const std::optional<int> end = line.read(arguments)) {
    status = *end;
    return std::nullopt;
  }
  // Checked only now because options may come in any order: --name may stand before the
  // --advertise it needs.
  std::string problem;
  if (nameGiven && !o.unit.advertise)
    problem = "--name is the name the unit is announced under: it needs --advertise";
  else if (coreGiven && !o.unit.streaming.busyPoll)
    problem = "--core keeps the busy-polling thread: it needs --busy-poll";
  if (!problem.empty()) {
    status = line.refuse(problem);
    return std::nullopt;
  }
  if (!nameGiven) o.unit.name = "Simulated Pelorin " + o.unit.address;
  return o;
}

}  // namespace simunit
