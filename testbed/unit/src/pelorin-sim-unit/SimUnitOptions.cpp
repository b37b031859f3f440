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

}  // namespace

std::string SimUnitUsage() {
  return "usage: pelorin-sim-unit [options]\n"
         "A simulated Pelorin unit: answers audio requests on UDP port 50000 of its address.\n"
         "  --address A            IPv4 address to serve on (default 127.0.0.2)\n"
         "  --gain G               gain applied to the input audio (default -1, negation)\n"
         "  --block-size N         expected frames per block; other sizes get ERRR 1 (default: any)\n"
         "  --sample-rate R        expected sample rate; other rates get ERRR 2 (default: any)\n"
         "  --delay D              answer request n with block n - D (default 0)\n"
         "  --drop-every N         drop every Nth reply\n"
         "  --duplicate-every N    send every Nth reply twice\n"
         "  --busy-poll            never sleep: poll the socket on a core kept busy, as a unit on the\n"
         "                         network costs its sender no wake-up\n"
         "  --core C               keep the busy-polling thread to core C\n"
         "  --answers-file F       keep the count of answered requests in F, a file made by another\n"
         "                         process that paces itself on the unit\n"
         "  --verbose              print a line for every datagram received and sent\n"
         "  --help                 show this text\n"
         "Runs until interrupted (SIGINT or SIGTERM).\n";
}

std::optional<SimUnitOptions> ParseSimUnitOptions(const std::vector<std::string>& arguments, std::string* why) {
  SimUnitOptions options;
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
    static const std::set<std::string> kTakesValue = {"--address",         "--gain",  "--block-size",
                                                      "--sample-rate",     "--delay", "--drop-every",
                                                      "--duplicate-every", "--core",  "--answers-file"};
    if (!kTakesValue.contains(name)) return refuse("unknown option " + name);
    std::string value;
    if (inlineValue)
      value = *inlineValue;
    else if (i + 1 < arguments.size())
      value = arguments[++i];
    else
      return refuse("missing value for " + name);

    bool ok = true;
    if (name == "--address") {
      ok = ParseIPv4(value).has_value();
      options.unit.address = value;
    } else if (name == "--gain") {
      ok = ParseNumber(value, options.unit.streaming.gain);
    } else if (name == "--block-size") {
      ok = ParseNumber(value, options.unit.streaming.expectedBlockSize);
    } else if (name == "--sample-rate") {
      ok = ParseNumber(value, options.unit.streaming.expectedSampleRate) &&
           options.unit.streaming.expectedSampleRate >= 0;
    } else if (name == "--delay") {
      ok = ParseNumber(value, options.unit.streaming.delayBlocks);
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
    if (!ok) return refuse("invalid value \"" + value + "\" for " + name);
  }
  if (options.unit.streaming.busyPollCore >= 0 && !options.unit.streaming.busyPoll)
    return refuse("--core keeps the busy-polling thread: it needs --busy-poll");
  return options;
}

}  // namespace simunit
