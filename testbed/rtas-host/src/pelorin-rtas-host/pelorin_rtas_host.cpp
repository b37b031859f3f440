// pelorin-rtas-host MODULE [options]: loads an RTAS plug-in module (a wrapper Tolvane
// wrote, or any module built on the RTAS library) through the engine stand-in as a host
// does, optionally lists its types and controls, makes a process of one type, restores
// its settings chunk and sets its controls, renders a signal with MIDI through it and
// saves its settings chunk.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AudioInputRule.h"
#include "ChunkFile.h"
#include "CommandLine.h"
#include "ControlValues.h"
#include "HostedProcess.h"
#include "InputFile.h"
#include "MidiScript.h"
#include "ModuleHost.h"
#include "ProcessRenderer.h"
#include "OptionValues.h"
#include "QuorvinBuild.h"
#include "RenderHost.h"
#include "SignalGenerator.h"
#include "StopSignal.h"
#include "WavFile.h"
#include "win/prompt.h"
#include "win/testing/debug.h"
#include "win/testing/dnssd.h"

namespace {

using rtashost::ControlListing;
using rtashost::HostedProcess;
using rtashost::ModuleHost;
using rtashost::ProcessRenderer;
using rtashost::TypeListing;
using vsthost::AudioData;
using vsthost::MidiMessage;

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
  bool rateGiven = false;
  bool realtime = false;           // one block per block's duration, as an audio device asks
  bool scriptedDiscovery = false;  // units found on an empty scripted network, not by Avahi
  long type = 1;
  long block = 512;
  long rate = 44100;
  long frames = 0;  // 0: one second, or until a second after the last MIDI message
  vsthost::WavFormat outFormat = vsthost::WavFormat::Float32;
};

// "INDEX=VALUE": a control from 1 on, a position from 0 to 1.
bool ParseControl(const std::string& text, std::vector<ControlSetting>& controls) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos) return false;
  long index = 0;
  double position = 0.0;
  if (!testbedcli::WholeNumber(text.substr(0, equals), 1, 32767, index) ||
      !testbedcli::FiniteNumber(text.substr(equals + 1), position) || !(position >= 0.0 && position <= 1.0))
    return false;
  controls.push_back({static_cast<std::int32_t>(index), position});
  return true;
}

const std::string kAbout =
    "Loads an RTAS plug-in module (a wrapper Tolvane wrote, or any module built on the RTAS library) through the "
    "engine stand-in as a host does, optionally lists its types and controls, makes a process of one type, "
    "restores its settings chunk and sets its controls, renders a sound file or a generated signal with MIDI "
    "through it and saves its settings chunk.\n";
const std::string kClosing =
    "Options take their value as the next argument or after '='. Without --frames, a run with MIDI lasts until "
    "one second after its last message. Exit status: 0 done, 1 the run failed (said in one line), 2 a bad "
    "command line (the option named), 130 stopped by Ctrl-C (SIGINT) or 143 by SIGTERM, after the summary and "
    "the files of what was rendered.";

// The options to run with, or none with the status to end with (0 after the help).
std::optional<Options> Parse(const std::vector<std::string>& arguments, int& status) {
  Options o;
  long number = 0;
  const std::string frames = "a whole number of frames from 1 to ";
  testbedcli::CommandLine line("pelorin-rtas-host", "pelorin-rtas-host MODULE [options]", kAbout, kClosing);
  line.positional("MODULE", o.module, "a wrapper (VW<name>.dpm) or any module built on the RTAS library");
  line.section("Input and output");
  line.option("--in", "F",
              "render the sound file F (WAV of any PCM depth or float, or any other kind libsndfile reads) with one "
              "channel per input of the process, or one channel, which feeds every input; its sample rate (" +
                  vsthost::AudioInputRule::rateRange() + ") is the host's",
              "a file name", [&](const std::string& v) { return o.inFile = v, o.run = true, !v.empty(); });
  line.option("--signal", "S",
              "render the generated signal S instead: silence, ramp (the default; silence for an instrument), "
              "sine, impulse or tones",
              "silence, ramp, sine, impulse or tones", [&](const std::string& v) {
                vsthost::Signal signal;
                return o.signal = v, o.run = true, vsthost::SignalGenerator::parse(v, signal);
              });
  line.option("--frames", "N", "length of a generated signal, 1 to 16777216 (default one second)",
              frames + std::to_string(kMaxFrames),
              [&](const std::string& v) { return o.run = true, testbedcli::WholeNumber(v, 1, kMaxFrames, o.frames); });
  line.option("--out", "F",
              "write the output to the sound file F (WAV unless its name ends in another kind's extension: .flac, "
              ".aiff, .au, .caf, .w64)",
              "a file name", [&](const std::string& v) { return o.outFile = v, o.run = true, !v.empty(); });
  line.option("--out-format", "K", "the samples --out writes: float (32-bit, the default), pcm8, pcm16, pcm24 or pcm32",
              vsthost::WavFile::formatNames(),
              [&](const std::string& v) { return vsthost::WavFile::parseFormat(v, o.outFormat); });
  line.option("--note", "T:K:V:L",
              "play key K (0-127, 60 is middle C) on MIDI channel 1 at T seconds from the start, velocity V "
              "(1-127, default 100), for L seconds (default 0.5); may be given many times",
              "TIME:KEY[:VELOCITY[:LENGTH]], key 0-127, velocity 1-127",
              [&](const std::string& v) { return o.run = true, vsthost::MidiScript::parseNote(v.c_str(), o.notes); });
  line.option("--midi", "F", "play the channel messages of the standard MIDI file F (format 0 or 1)", "a file name",
              [&](const std::string& v) { return o.midiFile = v, o.run = true, !v.empty(); });
  line.section("How the host runs");
  line.flag("--list", o.list, "print the module's types and the controls of the process");
  line.flag("--realtime", o.realtime,
            "render one block per block's duration, as an audio device asks and an RTAS host plays; without it, "
            "as fast as it goes. A streaming plug-in's wrapper (Quorvin FX, Quorvin Instrument) is rendered only "
            "with it: the plug-in plays what its unit sends back, in real time, and an RTAS host gives it no "
            "offline render to wait in");
  line.flag("--scripted-discovery", o.scriptedDiscovery,
            "a streaming plug-in discovers units on an empty scripted network instead of through Avahi: no "
            "network is browsed, and it streams only to the unit its settings chunk names (--set-chunk)");
  line.option("--type", "N", "make the process of the N-th type listed, 1 to 32767 (default 1)",
              "a whole number from 1 to 32767",
              [&](const std::string& v) { return testbedcli::WholeNumber(v, 1, 32767, o.type); });
  line.option("--block,--block-size", "N",
              "frames per render block, 1 to " + std::to_string(rtashost::RenderHost::kMaxBlock) +
                  " (default 512); --block-size is another spelling",
              frames + std::to_string(rtashost::RenderHost::kMaxBlock), [&](const std::string& v) {
                return testbedcli::WholeNumber(v, 1, rtashost::RenderHost::kMaxBlock, o.block);
              });
  line.option("--rate,--sample-rate", "HZ",
              "the host's sample rate, " + vsthost::AudioInputRule::rateRange() +
                  " (default 44100); not with --in, whose file has its own; --sample-rate is another spelling",
              vsthost::AudioInputRule::rateRange(), [&](const std::string& v) {
                if (!testbedcli::WholeNumber(v, vsthost::AudioInputRule::kLowestRate,
                                             vsthost::AudioInputRule::kHighestRate, number))
                  return false;
                return o.rate = number, o.rateGiven = true;
              });
  line.option("--control", "I=V",
              "set control I (as listed, from 1) to V, from 0 to 1 over its range; may be given many times",
              "INDEX=VALUE, index from 1, value from 0 to 1",
              [&](const std::string& v) { return ParseControl(v, o.controls); });
  line.section("Chunks");
  line.option("--set-chunk", "F", "restore the settings chunk saved in F before the controls are set", "a file name",
              [&](const std::string& v) { return o.setChunk = v, !v.empty(); });
  line.option("--get-chunk", "F", "save the process's settings chunk to F after rendering", "a file name",
              [&](const std::string& v) { return o.getChunk = v, !v.empty(); });
  if (const std::optional<int> end = line.read(arguments)) {
    status = *end;
    return std::nullopt;
  }
  std::string problem = vsthost::AudioInputRule::clash(!o.inFile.empty(), !o.signal.empty(), o.rateGiven, o.frames > 0);
  if (o.module.empty()) problem = "no module given: the first argument is the module (MODULE)";
  if (!problem.empty()) {
    status = line.refuse(problem);
    return std::nullopt;
  }
  return o;
}

// A wrapper of a streaming plug-in (Tolvane gives its type the plug-in's unique ID): the
// plug-in plays what its unit sends back.
bool Streaming(const TypeListing& type) {
  return type.type == static_cast<std::uint32_t>(kEffectBuild.uniqueId) ||
         type.type == static_cast<std::uint32_t>(kInstrumentBuild.uniqueId);
}

bool Silent(const AudioData& audio) {
  for (const auto& channel : audio.channels)
    for (float sample : channel)
      if (sample != 0.0f) return false;
  return true;
}

// Whether the render began: only then does a stop leave a summary and files to speak of.
bool g_rendering = false;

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
  if (o.scriptedDiscovery) win::dnssd::UseDriverFromStart(win::dnssd::Driver::kScripted);
  std::string error;
  // Every file read is checked first, so that a failure names the file and why.
  for (const std::string* file : {&o.midiFile, &o.inFile, &o.setChunk})
    if (!file->empty() && !InputFileUsable(*file, error)) return Fail(error);
  std::vector<MidiMessage> midi;
  // A bad file is a failed run, as for the VST host, not a bad command line.
  if (!vsthost::MidiScript::gather(o.midiFile, o.notes, midi, error)) return Fail("--midi: " + error);
  AudioData input;
  if (!o.inFile.empty()) {
    if (!vsthost::WavFile::read(o.inFile, input, error) || !vsthost::AudioInputRule::check(input, o.inFile, error))
      return Fail("--in: " + error);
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

  if (o.run && Streaming(type) && !o.realtime)
    return Fail(o.module +
                " wraps a streaming plug-in, which plays what its unit sends back as the blocks play: "
                "an RTAS host renders it in real time only (give --realtime)");
  if (o.run) {
    // The type's inputs, as a host routes them: ports beyond them (a wide plug-in's) stay silent.
    if (!o.inFile.empty() && !vsthost::AudioInputRule::fit(input, o.inFile, type.inputs, error))
      return Fail("--in: " + error);
    if (!MakeInput(o, type, process.Render().InputSlots(), midi, input, error)) return Fail(error);
    AudioData output;
    ProcessRenderer renderer(process, static_cast<std::int32_t>(o.block), type.outputs, o.realtime);
    // A line as the run starts, for a person (or a test) who stops it with Ctrl-C.
    std::printf("running %zu %s in blocks of %ld%s\n", input.frames(), input.frames() == 1 ? "frame" : "frames",
                o.block, o.realtime ? " in real time" : "");
    std::fflush(stdout);
    g_rendering = true;
    if (!renderer.Render(input, midi, output, error, &testbedcli::StopSignal::flag())) return Fail(error);
    const std::size_t rendered = output.frames();
    std::printf("processed %zu %s in blocks of %ld at %d Hz%s\n", rendered, rendered == 1 ? "frame" : "frames", o.block,
                input.sampleRate, rendered < input.frames() ? ", then stopped" : "");
    if (!o.outFile.empty() && !vsthost::WavFile::write(o.outFile, output, o.outFormat, error))
      return Fail("--out: " + error);
    // Silence for what was played or sounded: the unit never answered (or none was chosen).
    if (Streaming(type) && rendered == input.frames() && Silent(output) && (!Silent(input) || !midi.empty()))
      return Fail("no audio came back from the unit of the streaming plug-in in " + o.module +
                  ": is a unit running, and chosen in the plug-in (the one its settings chunk names, or one it "
                  "found on the network)?");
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
  int status = 0;
  std::optional<Options> options = Parse(std::vector<std::string>(argv + 1, argv + argc), status);
  if (!options) return status;
  Options& o = *options;
  testbedcli::StopSignal::install();
  // A file too large for memory ends the run with its reason, not an abort.
  try {
    status = Run(o);
  } catch (const std::exception& e) {
    status = Fail(e.what());
  }
  // Stopped on the way: whatever else went wrong was said above; the status says it was stopped.
  if (const int signal = testbedcli::StopSignal::received()) {
    std::fflush(stdout);
    Fail(std::string("stopped by ") + testbedcli::StopSignal::name(signal) +
         (g_rendering ? ": the summary and files above hold what was rendered" : ""));
    status = testbedcli::StopSignal::status(signal);
  }
  return status;
}
