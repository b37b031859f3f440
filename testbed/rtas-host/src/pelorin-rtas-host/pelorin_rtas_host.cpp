// pelorin-rtas-host MODULE [options]: loads an RTAS plug-in module (a wrapper Tolvane
// wrote, or any module built on the RTAS library) through the engine stand-in as a host
// does, optionally lists its types and controls, makes a process of one type, restores
// its settings chunk and sets its controls, renders a signal with MIDI through it and
// saves its settings chunk.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ChunkFile.h"
#include "ControlValues.h"
#include "HostedProcess.h"
#include "InputFile.h"
#include "MidiScript.h"
#include "ModuleHost.h"
#include "ProcessRenderer.h"
#include "RenderHost.h"
#include "SignalGenerator.h"
#include "WavFile.h"
#include "win/prompt.h"
#include "win/testing/debug.h"

namespace {

using rtashost::ControlListing;
using rtashost::HostedProcess;
using rtashost::ModuleHost;
using rtashost::ProcessRenderer;
using rtashost::TypeListing;
using vsthost::AudioData;
using vsthost::MidiMessage;

constexpr long kMaxSampleRate = 1000000;
// A generated signal is held whole, per channel: 64 MiB of samples at most.
constexpr long kMaxFrames = 1L << 24;

struct ControlSetting {
  std::int32_t index;
  double position;
};

struct Options {
  std::string module, inFile, outFile, getChunk, setChunk, midiFile;
  std::vector<MidiMessage> notes;
  std::vector<ControlSetting> controls;
  std::string signal;
  bool list = false;
  bool run = false;
  long type = 1;
  long block = 512;
  long rate = 44100;
  long frames = 0;  // 0: one second, or until a second after the last MIDI message
};

void usage(std::FILE* to) {
  std::fprintf(
      to,
      "usage: pelorin-rtas-host MODULE [--list] [--type N] [--in IN.wav | --signal silence|ramp|sine|impulse|tones]\n"
      "         [--frames N] [--out OUT.wav] [--block N] [--rate HZ] [--control INDEX=VALUE]...\n"
      "         [--get-chunk FILE] [--set-chunk FILE] [--note TIME:KEY[:VELOCITY[:LENGTH]]]... [--midi FILE.mid]\n"
      "       pelorin-rtas-host --help | -h\n"
      "  MODULE            a wrapper (VW<name>.dpm) or any module built on the RTAS library\n"
      "  --list            print the module's types and the controls of the process\n"
      "  --type N          make the process of the N-th type listed (default 1)\n"
      "  --in F, --signal S  render the file F, or the generated signal S (default ramp; silence\n"
      "                    for an instrument); the input file's sample rate is the host's\n"
      "  --frames N        length of a generated signal (default one second)\n"
      "  --block N         frames per render block, 1 to 4096 (default 512)\n"
      "  --rate HZ         the host's sample rate (default 44100)\n"
      "  --control I=V     set control I (as listed) to V, from 0 to 1 over its range; may be\n"
      "                    given many times\n"
      "  --set-chunk F     restore the settings chunk saved in F before the controls are set\n"
      "  --get-chunk F     save the process's settings chunk to F after rendering\n"
      "  --note T:K:V:L    play key K (0-127, 60 is middle C) on MIDI channel 1 at T seconds from\n"
      "                    the start, velocity V (1-127, default 100), for L seconds (default 0.5);\n"
      "                    may be given many times\n"
      "  --midi FILE.mid   play the channel messages of a standard MIDI file (format 0 or 1)\n"
      "  Without --frames, a run with MIDI lasts until one second after its last message.\n");
}

// A whole decimal number within [minimum, maximum].
bool ParseWhole(const char* text, long minimum, long maximum, long& out) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != 0 || errno != 0 || value < minimum || value > maximum) return false;
  out = value;
  return true;
}

// "INDEX=VALUE": a control from 1 on, a position from 0 to 1.
bool ParseControl(const char* text, std::vector<ControlSetting>& controls) {
  const char* equals = std::strchr(text, '=');
  if (!equals) return false;
  long index = 0;
  if (!ParseWhole(std::string(text, equals).c_str(), 1, 32767, index)) return false;
  char* end = nullptr;
  const double position = std::strtod(equals + 1, &end);
  if (end == equals + 1 || *end != 0 || !(position >= 0.0 && position <= 1.0)) return false;
  controls.push_back({static_cast<std::int32_t>(index), position});
  return true;
}

bool parse(int argc, char** argv, Options& o, std::string& error) {
  if (argc < 2 || argv[1][0] == '-') {
    error = "the first argument is the module";
    return false;
  }
  o.module = argv[1];
  const std::map<std::string, std::function<bool(const char*)>> withValue = {
      {"--type", [&](const char* v) { return ParseWhole(v, 1, 32767, o.type); }},
      {"--in", [&](const char* v) { return o.inFile = v, o.run = true; }},
      {"--signal", [&](const char* v) { return o.signal = v, o.run = true; }},
      {"--frames", [&](const char* v) { return ParseWhole(v, 1, kMaxFrames, o.frames); }},
      {"--out", [&](const char* v) { return o.outFile = v, o.run = true; }},
      {"--block", [&](const char* v) { return ParseWhole(v, 1, rtashost::RenderHost::kMaxBlock, o.block); }},
      {"--rate", [&](const char* v) { return ParseWhole(v, 1, kMaxSampleRate, o.rate); }},
      {"--control", [&](const char* v) { return ParseControl(v, o.controls); }},
      {"--get-chunk", [&](const char* v) { return o.getChunk = v, true; }},
      {"--set-chunk", [&](const char* v) { return o.setChunk = v, true; }},
      {"--note", [&](const char* v) { return o.run = true, vsthost::MidiScript::parseNote(v, o.notes); }},
      {"--midi", [&](const char* v) { return o.midiFile = v, o.run = true; }},
  };
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--list") {
      o.list = true;
      continue;
    }
    auto option = withValue.find(a);
    if (option == withValue.end()) {
      error = "unknown option " + a;
      return false;
    }
    if (i + 1 >= argc) {
      error = a + " needs a value";
      return false;
    }
    if (!option->second(argv[++i])) {
      error = std::string("bad value for ") + a + ": " + argv[i];
      return false;
    }
  }
  vsthost::Signal signal;
  if (!o.signal.empty() && !vsthost::SignalGenerator::parse(o.signal, signal)) {
    error = "unknown signal " + o.signal;
    return false;
  }
  if (!o.signal.empty() && !o.inFile.empty()) {
    error = "--in and --signal exclude each other";
    return false;
  }
  return true;
}

// Boxes the module raises are shown as the platform shows them (standard error, or a
// dialog under X11) and end the run: a person has to look at what they say.
int g_boxes = 0;

std::optional<int> CountBox(win::HWND, const char*, const char*, win::UINT) {
  ++g_boxes;
  return std::nullopt;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "pelorin-rtas-host: %s\n", message.c_str());
  return 1;
}

int StoppedByBox(const std::string& module) { return Fail("stopped: " + module + " raised a message box (above)"); }

// A wrapper whose VST plug-in did not load still makes its process, which passes audio
// through as in a host; it says why on the debugger's channel, which this host reads.
constexpr std::string_view kWrapperFault = "PluginWrapper: ";
std::mutex g_faultsMutex;
std::vector<std::string> g_wrapperFaults;

void ReadDebugOutput(const char* text) {
  const std::string_view line(text);
  if (line.substr(0, kWrapperFault.size()) != kWrapperFault) {
    std::fputs(text, stderr);
    return;
  }
  std::string fault(line.substr(kWrapperFault.size()));
  while (!fault.empty() && fault.back() == '\n') fault.pop_back();
  std::lock_guard<std::mutex> lock(g_faultsMutex);
  g_wrapperFaults.push_back(std::move(fault));
}

// The first fault a wrapper reported, ending the run; none: nullopt.
std::optional<int> StoppedByWrapperFault(const std::string& module) {
  std::lock_guard<std::mutex> lock(g_faultsMutex);
  if (g_wrapperFaults.empty()) return std::nullopt;
  return Fail(module + ": its plug-in " + g_wrapperFaults.front());
}

void PrintTypes(const ModuleHost& host) {
  std::printf("manufacturer \"%s\", %zu types\n", host.ManufacturerName().c_str(), host.Types().size());
  int n = 0;
  for (const TypeListing& t : host.Types())
    std::printf("type %d: \"%s\", manufacturer %s, product %s, type %s, %d inputs, %d outputs, %s\n", ++n,
                t.name.c_str(), rtashost::CodeText(t.manufacturer).c_str(), rtashost::CodeText(t.product).c_str(),
                rtashost::CodeText(t.type).c_str(), t.inputs, t.outputs, t.instrument ? "instrument" : "effect");
}

void PrintControls(const std::vector<ControlListing>& controls) {
  for (const ControlListing& c : controls)
    std::printf("control %d: \"%s\" = \"%s\" (position %.9g)\n", c.index, c.name.c_str(), c.text.c_str(),
                ControlValueToDouble(c.value, 0.0, 1.0));
}

// The file's audio, a generated signal, or silence for an instrument.
bool MakeInput(const Options& o, const TypeListing& type, std::int32_t inputSlots, const std::vector<MidiMessage>& midi,
               AudioData& input, std::string& error) {
  if (!o.inFile.empty()) return true;  // read before the module was loaded
  vsthost::Signal signal = type.instrument ? vsthost::Signal::Silence : vsthost::Signal::Ramp;
  if (!o.signal.empty()) vsthost::SignalGenerator::parse(o.signal, signal);
  std::size_t frames = static_cast<std::size_t>(o.rate);
  if (o.frames > 0)
    frames = static_cast<std::size_t>(o.frames);
  else if (!midi.empty())
    frames = vsthost::MidiScript::framesToHear(midi, static_cast<double>(o.rate));
  if (frames > static_cast<std::size_t>(kMaxFrames)) {
    error = "the MIDI lasts longer than " + std::to_string(kMaxFrames) + " frames: give --frames";
    return false;
  }
  input = vsthost::SignalGenerator::generate(signal, std::max(inputSlots, 1), frames, static_cast<int>(o.rate));
  return true;
}

int Run(Options& o) {
  std::string error;
  // Every file read is checked first, so that a failure names the file and why.
  for (const std::string* file : {&o.midiFile, &o.inFile, &o.setChunk})
    if (!file->empty() && !InputFileUsable(*file, error)) return Fail(error);
  std::vector<MidiMessage> midi;
  if (!vsthost::MidiScript::gather(o.midiFile, o.notes, midi, error)) {
    std::fprintf(stderr, "pelorin-rtas-host: %s\n", error.c_str());
    return 2;
  }
  AudioData input;
  if (!o.inFile.empty()) {
    if (!vsthost::WavFile::read(o.inFile, input, error)) return Fail(error);
    o.rate = input.sampleRate;
  }
  std::vector<std::uint8_t> savedChunk;
  if (!o.setChunk.empty() && !vsthost::ChunkFile::read(o.setChunk, savedChunk, error)) return Fail(error);

  win::SetPromptHandler(&CountBox);
  win::SetDebugOutputSink(&ReadDebugOutput);
  ModuleHost host;
  if (!host.Open(o.module, static_cast<std::int32_t>(o.rate), static_cast<std::int32_t>(o.block), error))
    return Fail(error);
  if (g_boxes > 0) return StoppedByBox(o.module);
  if (o.list) PrintTypes(host);
  if (o.type > static_cast<long>(host.Types().size()))
    return Fail("no type " + std::to_string(o.type) + ": the module has " + std::to_string(host.Types().size()));
  const TypeListing& type = host.Types()[static_cast<std::size_t>(o.type - 1)];

  HostedProcess process(host, type.type);
  if (!process.Make(error)) return Fail(error);
  if (auto stopped = StoppedByWrapperFault(o.module)) return *stopped;
  if (g_boxes > 0) return StoppedByBox(o.module);
  if (!o.setChunk.empty() && !process.RestoreChunks(savedChunk, error)) return Fail(o.setChunk + ": " + error);
  for (const ControlSetting& setting : o.controls)
    if (!process.SetControl(setting.index, setting.position, error)) return Fail(error);
  if (o.list) {
    std::printf("process of type %ld\n", o.type);
    PrintControls(process.Controls());
  }

  if (o.run) {
    if (!MakeInput(o, type, process.Render().InputSlots(), midi, input, error)) return Fail(error);
    AudioData output;
    ProcessRenderer renderer(process, static_cast<std::int32_t>(o.block), type.outputs);
    if (!renderer.Render(input, midi, output, error)) return Fail(error);
    std::printf("processed %zu frames in blocks of %ld at %d Hz\n", input.frames(), o.block, input.sampleRate);
    if (!o.outFile.empty() && !vsthost::WavFile::write(o.outFile, output, vsthost::WavFormat::Float32, error))
      return Fail(error);
  }
  if (!o.getChunk.empty()) {
    std::vector<std::uint8_t> image;
    if (!process.SaveChunks(image, error) || !vsthost::ChunkFile::write(o.getChunk, image, error)) return Fail(error);
  }
  if (g_boxes > 0) return StoppedByBox(o.module);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    usage(stdout);
    return 0;
  }
  Options o;
  std::string error;
  if (!parse(argc, argv, o, error)) {
    std::fprintf(stderr, "pelorin-rtas-host: %s\n", error.c_str());
    usage(stderr);
    return 2;
  }
  // A file too large for memory ends the run with its reason, not an abort.
  try {
    return Run(o);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}
