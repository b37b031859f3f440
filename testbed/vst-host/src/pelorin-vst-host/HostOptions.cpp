#include "HostOptions.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <system_error>

#include "MidiScript.h"

namespace vsthost {

namespace {

constexpr long kMaxBlock = 65536;
constexpr long kLowestRate = 8000;
constexpr long kHighestRate = 384000;
// A generated signal is held whole, per channel: 64 MiB of samples at most.
constexpr long kMaxFrames = 1L << 24;
constexpr double kMaxSeconds = 24.0 * 3600.0;

// A whole decimal number within [lowest, highest], all of the text.
bool Whole(const std::string& text, long lowest, long highest, long& out) {
  long value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value < lowest || value > highest) return false;
  out = value;
  return true;
}

// A finite decimal number, all of the text.
bool Decimal(const std::string& text, double& out) {
  double value = 0.0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) return false;
  out = value;
  return true;
}

bool Address(const std::string& text, std::uint32_t& out) {
  std::uint32_t value = 0;
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (int octet = 0; octet < 4; ++octet) {
    unsigned part = 0;
    const auto [stop, error] = std::from_chars(at, end, part);
    if (error != std::errc() || stop == at || stop - at > 3 || part > 255) return false;
    value = value << 8 | part;
    at = stop;
    if (octet < 3) {
      if (at == end || *at != '.') return false;
      ++at;
    }
  }
  // Not "this network", multicast, reserved nor broadcast: a unit's own address.
  const std::uint32_t first = value >> 24;
  if (at != end || first == 0 || first >= 224) return false;
  out = value;
  return true;
}

}  // namespace

std::string HostUsage() {
  return "usage: pelorin-vst-host PLUGIN.so [options]\n"
         "       pelorin-vst-host --help | -h\n"
         "Loads a VST 2.4 plug-in as a host does, optionally lists it, runs audio and MIDI through it,\n"
         "saves or restores its chunk, then prints what the plug-in asked of the host.\n"
         "Input and output:\n"
         "  --in F            the audio to process: a WAV file (16-bit PCM or 32-bit float) with one\n"
         "                    channel per plug-in input, or one channel, which feeds every input; its\n"
         "                    sample rate is the host's\n"
         "  --signal S        a generated input instead: silence, ramp (the default), sine, impulse or\n"
         "                    tones (a tone of its own on each channel)\n"
         "  --frames N        run a generated signal of this length, 1 to 16777216 (default 44100, or until a\n"
         "                    second after the last MIDI message)\n"
         "  --out F           write the output to the WAV file F (32-bit float)\n"
         "  --write-input F   write the input that was fed (a generated signal, say) to F\n"
         "  --note T:K:V:L    play key K (0-127, 60 is middle C) on MIDI channel 1 at T seconds from\n"
         "                    the start, velocity V (1-127, default 100), for L seconds (default 0.5);\n"
         "                    may be given many times\n"
         "  --midi F          play the channel messages of the standard MIDI file F (format 0 or 1)\n"
         "How the host runs:\n"
         "  --block N         frames per block the host announces and processes, 1 to 65536\n"
         "                    (default 512) (--block-size N is another spelling)\n"
         "  --piece N         process each block in calls of N frames, 1 to the block, as a host that\n"
         "                    announces one size and calls with less (default: whole blocks)\n"
         "  --rate HZ         the sample rate, a whole number from 8000 to 384000 (default 44100);\n"
         "                    not with --in, whose file has its own (--sample-rate HZ is another\n"
         "                    spelling)\n"
         "  --realtime        process one block per block's duration, as an audio device asks,\n"
         "                    instead of as fast as possible\n"
         "  --time M          the host's time information: advancing (default, moves on by each\n"
         "                    block), frozen (never moves), nanos (a fresh clock on every query) or\n"
         "                    null (the host gives none)\n"
         "  --product T, --vendor T, --vendor-version N, --host-version N\n"
         "                    what the host says it is (defaults: pelorin-vst-host, Pelorin, 1000,\n"
         "                    2400); a host version of 0 poses as a host too old for VST 2\n"
         "Streaming plug-ins (Quorvin FX, Quorvin Instrument):\n"
         "  --unit A          stream to the unit at IPv4 address A: the host puts it into the plug-in's\n"
         "                    current program as its manual address, as a person types it into the\n"
         "                    editor; the run fails if no audio comes back\n"
         "  --wait-for-unit S before the run, idle the plug-in (as a host with an open project does)\n"
         "                    until it has chosen a unit it found on the network, at most S seconds;\n"
         "                    fails if it chose none\n"
         "  --scripted-discovery  plug-ins discover units on an empty scripted network instead of\n"
         "                    through Avahi: no network is browsed, units are reached by address\n"
         "  --expect-gain G   run the input and compare the output with G x the input delayed by the\n"
         "                    plug-in's initial delay: print the latency, the blocks that differ and the largest\n"
         "                    difference; the run fails unless the output is exactly that and\n"
         "                    something was compared\n"
         "Chunks and the editor:\n"
         "  --set-chunk F     restore the plug-in's chunk from the file F before the run\n"
         "  --get-chunk F     save the plug-in's chunk to the file F after the run\n"
         "  --preset          the chunks are one program's (a preset), not the whole bank\n"
         "  --list            print the plug-in's names, parameters and programs\n"
         "  --editor          open the editor on a headless parent, idle it and close it\n"
         "  --x11-editor S    open the editor in an X window of the host's own on $DISPLAY, as a Linux\n"
         "                    host does (idle calls only, the platform's queue never pumped), until the\n"
         "                    window is closed or S seconds passed; with audio to run, the audio plays\n"
         "                    in real time on an audio thread of its own meanwhile, so the editor's\n"
         "                    lights and meters move, and the window closes when it is done\n"
         "Options take their value as the next argument or after '='. Exit status: 0 done, 1 the run\n"
         "failed or showed what was not expected (said in one line), 2 a bad command line (the option\n"
         "named), 3 the plug-in wrote outside the host's buffers.\n";
}

std::optional<HostOptions> ParseHostOptions(const std::vector<std::string>& arguments, bool& help, std::string& error) {
  help = false;
  for (const std::string& argument : arguments) {
    if (argument == "--help" || argument == "-h") {
      help = true;
      return std::nullopt;
    }
  }
  if (arguments.empty() || arguments[0].empty() || arguments[0][0] == '-') {
    error = "the first argument is the plug-in module (PLUGIN.so)";
    return std::nullopt;
  }
  HostOptions o;
  o.plugin = arguments[0];
  long number = 0;
  double decimal = 0.0;
  std::string why;  // what a bad value should have been
  const std::map<std::string, std::function<bool(const std::string&)>> withValue = {
      {"--in", [&](const std::string& v) { return o.inFile = v, o.run = true, !v.empty(); }},
      {"--out", [&](const std::string& v) { return o.outFile = v, o.run = true, !v.empty(); }},
      {"--write-input", [&](const std::string& v) { return o.inputCopy = v, o.run = true, !v.empty(); }},
      {"--signal",
       [&](const std::string& v) {
         why = "silence, ramp, sine, impulse or tones";
         return o.signalGiven = true, o.run = true, SignalGenerator::parse(v, o.signal);
       }},
      {"--frames",
       [&](const std::string& v) {
         why = "a whole number of frames from 1 to " + std::to_string(kMaxFrames);
         if (!Whole(v, 1, kMaxFrames, number)) return false;
         return o.frames = static_cast<std::size_t>(number), o.run = true, o.framesGiven = true;
       }},
      {"--block",
       [&](const std::string& v) {
         why = "a whole number of frames from 1 to " + std::to_string(kMaxBlock);
         if (!Whole(v, 1, kMaxBlock, number)) return false;
         return o.block = static_cast<VstInt32>(number), true;
       }},
      {"--piece",
       [&](const std::string& v) {
         why = "a whole number of frames from 1 to the block";
         if (!Whole(v, 1, kMaxBlock, number)) return false;
         return o.piece = static_cast<VstInt32>(number), true;
       }},
      {"--rate",
       [&](const std::string& v) {
         why = "a whole number of hertz from " + std::to_string(kLowestRate) + " to " + std::to_string(kHighestRate);
         if (!Whole(v, kLowestRate, kHighestRate, number)) return false;
         return o.rate = static_cast<float>(number), o.rateGiven = true;
       }},
      {"--product", [&](const std::string& v) { return o.settings.product = v, true; }},
      {"--vendor", [&](const std::string& v) { return o.settings.vendor = v, true; }},
      {"--vendor-version",
       [&](const std::string& v) {
         why = "a whole number from 0 to 2147483647";
         if (!Whole(v, 0, 2147483647L, number)) return false;
         return o.settings.vendorVersion = static_cast<VstInt32>(number), true;
       }},
      {"--host-version",
       [&](const std::string& v) {
         why = "a whole number from 0 to 2147483647";
         if (!Whole(v, 0, 2147483647L, number)) return false;
         return o.settings.version = static_cast<VstIntPtr>(number), true;
       }},
      {"--time",
       [&](const std::string& v) {
         why = "advancing, frozen, nanos or null";
         return ParseTimeMode(v.c_str(), o.time);
       }},
      {"--get-chunk", [&](const std::string& v) { return o.getChunk = v, !v.empty(); }},
      {"--set-chunk", [&](const std::string& v) { return o.setChunk = v, !v.empty(); }},
      {"--note",
       [&](const std::string& v) {
         why = "TIME:KEY[:VELOCITY[:LENGTH]], key 0-127, velocity 1-127";
         return o.run = true, MidiScript::parseNote(v.c_str(), o.notes);
       }},
      {"--midi", [&](const std::string& v) { return o.midiFile = v, o.run = true, !v.empty(); }},
      {"--x11-editor",
       [&](const std::string& v) {
         why = "seconds, from 0 to 86400";
         if (!Decimal(v, decimal) || decimal < 0.0 || decimal > kMaxSeconds) return false;
         return o.x11Editor = decimal, true;
       }},
      {"--expect-gain",
       [&](const std::string& v) {
         why = "a number";
         if (!Decimal(v, decimal)) return false;
         // Comparing needs a run.
         return o.expectedGain = static_cast<float>(decimal), o.run = true;
       }},
      {"--unit",
       [&](const std::string& v) {
         why = "the IPv4 address of one unit, such as 127.0.0.2";
         std::uint32_t address = 0;
         if (!Address(v, address)) return false;
         return o.unit = address, true;
       }},
      {"--wait-for-unit",
       [&](const std::string& v) {
         why = "seconds, more than 0 and at most 86400";
         if (!Decimal(v, decimal) || decimal <= 0.0 || decimal > kMaxSeconds) return false;
         return o.waitForUnit = decimal, true;
       }},
  };
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    std::optional<std::string> inlineValue;
    if (const auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
      inlineValue = name.substr(equals + 1);
      name.resize(equals);
    }
    // Other spellings, as the simulated unit has them.
    if (name == "--block-size") name = "--block";
    if (name == "--sample-rate") name = "--rate";
    const auto flag = [&](bool& target) {
      target = true;
      return !inlineValue;
    };
    bool ok = true;
    if (name == "--list") {
      ok = flag(o.list);
    } else if (name == "--preset") {
      ok = flag(o.preset);
    } else if (name == "--editor") {
      ok = flag(o.editor);
    } else if (name == "--realtime") {
      ok = flag(o.realtime);
    } else if (name == "--scripted-discovery") {
      ok = flag(o.scriptedDiscovery);
    } else {
      const auto option = withValue.find(name);
      if (option == withValue.end()) {
        error = "unknown option " + name;
        return std::nullopt;
      }
      if (!inlineValue && i + 1 >= arguments.size()) {
        error = name + " needs a value";
        return std::nullopt;
      }
      const std::string value = inlineValue ? *inlineValue : arguments[++i];
      why.clear();
      if (!option->second(value)) {
        error = "bad value for " + name + ": \"" + value + "\"" + (why.empty() ? " (empty)" : " (" + why + ")");
        return std::nullopt;
      }
      continue;
    }
    if (!ok) {
      error = name + " takes no value";
      return std::nullopt;
    }
  }
  // Options that ask for two things at once.
  if (!o.inFile.empty() && o.signalGiven)
    error = "--in and --signal exclude each other: the file is the input";
  else if (!o.inFile.empty() && o.rateGiven)
    error = "--in and --rate exclude each other: the file's sample rate is the host's";
  else if (!o.inFile.empty() && o.framesGiven)
    error = "--in and --frames exclude each other: the whole file is processed";
  else if (o.piece > o.block)
    error = "bad value for --piece: " + std::to_string(o.piece) + " is more than the block (" +
            std::to_string(o.block) + ")";
  else if (o.unit && o.waitForUnit)
    error = "--unit and --wait-for-unit exclude each other: one names the unit, the other waits for one found";
  if (!error.empty()) return std::nullopt;
  return o;
}

}  // namespace vsthost
