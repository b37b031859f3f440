#include "SimUnitOptions.h"

#include <charconv>
#include <cmath>
#include <set>
#include <system_error>
#include <type_traits>

#include "sim/UnitAddress.h"

namespace simunit {
namespace {

template <typename Number>
bool ParseNumber(const std::string& text, Number& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return false;
  if constexpr (std::is_floating_point_v<Number>) return std::isfinite(value);
  return true;
}

// A request's frames field is 16 bits, and a reply of more than 8173 frames no longer
// fits one datagram.
constexpr std::uint32_t kMaxBlock = 8173;
constexpr std::uint32_t kLowestRate = 8000;
constexpr std::uint32_t kHighestRate = 384000;
// The client's receive ring reaches 16 blocks back.
constexpr std::uint32_t kMaxDelay = 16;

// Not "this network", multicast, reserved or broadcast: an address a unit can serve on.
bool UnicastAddress(std::uint32_t address) {
  const std::uint32_t first = address >> 24;
  return first != 0 && first < 224;
}

}  // namespace

std::string SimUnitUsage() {
  return "usage: pelorin-sim-unit [options]\n"
         "A simulated Pelorin unit: answers audio requests on UDP port 50000 of its address, patch\n"
         "requests on TCP port 51000 and control requests on TCP port 52000.\n"
         "  --address A            IPv4 address to serve on (default 127.0.0.2; any address of this\n"
         "                         machine, 127.0.0.2 to 127.255.255.254 need no set-up)\n"
         "  --advertise            announce the unit over DNS-SD (service _quorvin._tcp in local), as a\n"
         "                         unit on the network does, so that the plug-ins' unit list and the\n"
         "                         remote-control program find it; needs a running avahi-daemon\n"
         "  --name NAME            the name it is announced under (default \"Simulated Pelorin A\", A its\n"
         "                         address)\n"
         "  --gain G               gain applied to the input audio (default -1, negation)\n"
         "  --block N              the frames per block the unit processes, 1 to 8173 (the most one\n"
         "                         datagram carries); a request for another size is answered with an\n"
         "                         error (ERRR 1) and no audio (default: every size is processed)\n"
         "                         (--block-size N is the older spelling)\n"
         "  --rate HZ              the sample rate the unit runs at, 8000 to 384000; a request at\n"
         "                         another rate is answered with an error (ERRR 2, 3 with a block size\n"
         "                         that differs too) and no audio (default: every rate is processed)\n"
         "                         (--sample-rate HZ is the older spelling)\n"
         "  --delay D              answer request n with block n - D, 0 to 16 (default 0)\n"
         "  --drop-every N         drop every Nth reply (N from 1)\n"
         "  --duplicate-every N    send every Nth reply twice (N from 1)\n"
         "  --busy-poll            never sleep: poll the socket on a core kept busy, as a unit on the\n"
         "                         network costs its sender no wake-up\n"
         "  --core C               keep the busy-polling thread to core C (with --busy-poll)\n"
         "  --answers-file F       keep the count of answered requests in F, a file made by another\n"
         "                         process that paces itself on the unit\n"
         "  --verbose              print a line for every datagram received and sent\n"
         "  --help, -h             show this text\n"
         "Options take their value as the next argument or after '='. Runs until interrupted (SIGINT or\n"
         "SIGTERM); exits 2 for a bad option, 1 when the unit cannot start.\n";
}

std::optional<SimUnitOptions> ParseSimUnitOptions(const std::vector<std::string>& arguments, std::string* why) {
  SimUnitOptions options;
  bool nameGiven = false;
  auto refuse = [why](std::string text) {
    if (why) *why = std::move(text);
    return std::nullopt;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    std::optional<std::string> inlineValue;
    if (const auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
      inlineValue = name.substr(equals + 1);
      name.resize(equals);
    }
    if (name == "--help" || name == "-h") {
      options.help = true;
      continue;
    }
    if (name == "--verbose") {
      options.verbose = true;
      continue;
    }
    if (name == "--busy-poll") {
      options.unit.streaming.busyPoll = true;
      continue;
    }
    if (name == "--advertise") {
      options.unit.advertise = true;
      continue;
    }
    // The older spellings of the options every program of the testbed spells alike.
    if (name == "--block-size") name = "--block";
    if (name == "--sample-rate") name = "--rate";
    static const std::set<std::string> kTakesValue = {"--address", "--gain",        "--block", "--rate",
                                                      "--delay",   "--drop-every",  "--name",  "--duplicate-every",
                                                      "--core",    "--answers-file"};
    if (!kTakesValue.contains(name)) return refuse("unknown option " + name);
    std::string value;
    if (inlineValue)
      value = *inlineValue;
    else if (i + 1 < arguments.size())
      value = arguments[++i];
    else
      return refuse("missing value for " + name);

    bool ok = true;
    std::string range;
    if (name == "--address") {
      const std::optional<std::uint32_t> address = ParseIPv4(value);
      ok = address && UnicastAddress(*address);
      if (address && !ok) range = " (not one host's address: a unit needs a unicast address)";
      options.unit.address = value;
    } else if (name == "--name") {
      ok = !value.empty();
      options.unit.name = value;
      nameGiven = true;
    } else if (name == "--gain") {
      ok = ParseNumber(value, options.unit.streaming.gain);
    } else if (name == "--block") {
      std::uint32_t block = 0;
      ok = ParseNumber(value, block) && block >= 1 && block <= kMaxBlock;
      options.unit.streaming.expectedBlockSize = static_cast<std::uint16_t>(block);
      range = " (a whole number of frames from 1 to " + std::to_string(kMaxBlock) + ")";
    } else if (name == "--rate") {
      std::uint32_t rate = 0;
      ok = ParseNumber(value, rate) && rate >= kLowestRate && rate <= kHighestRate;
      options.unit.streaming.expectedSampleRate = rate;
      range =
          " (a whole number of hertz from " + std::to_string(kLowestRate) + " to " + std::to_string(kHighestRate) + ")";
    } else if (name == "--delay") {
      ok = ParseNumber(value, options.unit.streaming.delayBlocks) && options.unit.streaming.delayBlocks <= kMaxDelay;
      range = " (a whole number of blocks from 0 to " + std::to_string(kMaxDelay) + ")";
    } else if (name == "--drop-every") {
      ok = ParseNumber(value, options.dropEvery) && options.dropEvery > 0;
    } else if (name == "--duplicate-every") {
      ok = ParseNumber(value, options.duplicateEvery) && options.duplicateEvery > 0;
    } else if (name == "--core") {
      ok = ParseNumber(value, options.unit.streaming.busyPollCore) && options.unit.streaming.busyPollCore >= 0;
    } else if (name == "--answers-file") {
      ok = !value.empty();
      options.answersFile = value;
    }
    if (!ok) return refuse("invalid value \"" + value + "\" for " + name + range);
  }
  if (!nameGiven) options.unit.name = "Simulated Pelorin " + options.unit.address;
  if (nameGiven && !options.unit.advertise)
    return refuse("--name is the name the unit is announced under: it needs --advertise");
  if (options.unit.streaming.busyPollCore >= 0 && !options.unit.streaming.busyPoll)
    return refuse("--core keeps the busy-polling thread: it needs --busy-poll");
  return options;
}

}  // namespace simunit
