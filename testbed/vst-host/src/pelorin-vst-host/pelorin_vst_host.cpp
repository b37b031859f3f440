// pelorin-vst-host PLUGIN.so [options]: loads a VST 2.4 plug-in, optionally lists it,
// runs audio and MIDI through it and saves or restores its chunk, then prints what the
// plug-in asked of the host and any damage to the guard bytes around the host's buffers.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ChunkFile.h"
#include "MidiScript.h"
#include "Renderer.h"
#include "SignalGenerator.h"
#include "VstHost.h"
#include "WavFile.h"
#include "X11EditorWindow.h"
#include "win/testing/dnssd.h"

namespace {

using namespace vsthost;

struct Options {
  std::string plugin, inFile, outFile, inputCopy, getChunk, setChunk, midiFile;
  std::vector<MidiMessage> notes;  // from --note, in the order given
  std::string signal = "ramp";
  bool list = false, preset = false, editor = false;
  std::optional<double> x11Editor;  // seconds the editor stays open in an X window
  bool run = false;
  bool realtime = false;              // one block per block's duration, as an audio device asks
  bool scriptedDiscovery = false;     // units found on an empty scripted network, not by Avahi
  std::optional<float> expectedGain;  // compare the output with the input times this gain
  VstInt32 block = 512;
  VstInt32 piece = 0;  // frames per processing call when smaller than the declared block
  float rate = 44100.0f;
  std::size_t frames = 44100;
  bool framesGiven = false;
  HostSettings settings;
  TimeMode time = TimeMode::Advancing;
};

void usage(std::FILE* to) {
  std::fprintf(
      to,
      "usage: pelorin-vst-host PLUGIN.so [--list] [--in IN.wav | --signal silence|ramp|sine|impulse|tones]\n"
      "         [--frames N] [--out OUT.wav] [--block N] [--piece N] [--rate HZ] [--product TEXT] [--vendor TEXT]\n"
      "         [--vendor-version N] [--host-version N] [--time advancing|frozen|nanos|null]\n"
      "         [--get-chunk FILE] [--set-chunk FILE] [--preset] [--editor] [--write-input FILE]\n"
      "         [--realtime] [--expect-gain G] [--note TIME:KEY[:VELOCITY[:LENGTH]]]... [--midi FILE.mid]\n"
      "         [--x11-editor SECONDS] [--scripted-discovery]\n"
      "       pelorin-vst-host --help | -h\n"
      "  --write-input F   write the input that was fed (a generated signal, say) to F\n"
      "  --realtime        process one block per block duration instead of as fast as possible\n"
      "  --expect-gain G   compare the output with G x the input delayed by the plug-in's initial\n"
      "                    delay: print the latency, the dropped blocks and the largest difference\n"
      "  --note T:K:V:L    play key K (0-127, 60 is middle C) on MIDI channel 1 at T seconds from\n"
      "                    the start, velocity V (1-127, default 100), for L seconds (default 0.5);\n"
      "                    may be given many times\n"
      "  --midi FILE.mid   play the channel messages of a standard MIDI file (format 0 or 1)\n"
      "  --x11-editor S    open the editor in an X window of the host's own on $DISPLAY, as a Linux\n"
      "                    host does (idle calls only, the platform's queue never pumped), until the\n"
      "                    window is closed or S seconds passed\n"
      "  --scripted-discovery  plug-ins discover units on an empty scripted network instead of\n"
      "                    through Avahi: no network is browsed, units are reached by address\n"
      "  Without --frames, a run with MIDI lasts until one second after its last message.\n");
}

bool parse(int argc, char** argv, Options& o) {
  if (argc < 2 || argv[1][0] == '-') return false;
  o.plugin = argv[1];
  const std::map<std::string, std::function<bool(const char*)>> withValue = {
      {"--in", [&](const char* v) { return o.inFile = v, o.run = true; }},
      {"--out", [&](const char* v) { return o.outFile = v, o.run = true; }},
      {"--write-input", [&](const char* v) { return o.inputCopy = v, o.run = true; }},
      {"--signal", [&](const char* v) { return o.signal = v, o.run = true; }},
      {"--frames", [&](const char* v) { return o.frames = std::strtoul(v, nullptr, 10), o.framesGiven = true; }},
      {"--block", [&](const char* v) { return o.block = std::atoi(v), true; }},
      {"--piece", [&](const char* v) { return o.piece = std::atoi(v), true; }},
      {"--rate", [&](const char* v) { return o.rate = std::strtof(v, nullptr), true; }},
      {"--product", [&](const char* v) { return o.settings.product = v, true; }},
      {"--vendor", [&](const char* v) { return o.settings.vendor = v, true; }},
      {"--vendor-version", [&](const char* v) { return o.settings.vendorVersion = std::atoi(v), true; }},
      {"--host-version", [&](const char* v) { return o.settings.version = std::atoi(v), true; }},
      {"--time", [&](const char* v) { return ParseTimeMode(v, o.time); }},
      {"--get-chunk", [&](const char* v) { return o.getChunk = v, true; }},
      {"--set-chunk", [&](const char* v) { return o.setChunk = v, true; }},
      {"--note", [&](const char* v) { return o.run = true, MidiScript::parseNote(v, o.notes); }},
      {"--midi", [&](const char* v) { return o.midiFile = v, o.run = true; }},
      {"--x11-editor",
       [&](const char* v) {
         char* end = nullptr;
         o.x11Editor = std::strtod(v, &end);
         return end != v && *end == 0 && std::isfinite(*o.x11Editor) && *o.x11Editor >= 0.0;
       }},
      {"--expect-gain",
       [&](const char* v) {
         char* end = nullptr;
         o.expectedGain = std::strtof(v, &end);
         return end != v && *end == 0 && std::isfinite(*o.expectedGain);
       }},
  };
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--list") {
      o.list = true;
    } else if (a == "--preset") {
      o.preset = true;
    } else if (a == "--editor") {
      o.editor = true;
    } else if (a == "--realtime") {
      o.realtime = true;
    } else if (a == "--scripted-discovery") {
      o.scriptedDiscovery = true;
    } else {
      auto option = withValue.find(a);
      if (option == withValue.end() || i + 1 >= argc || !option->second(argv[++i])) return false;
    }
  }
  return o.block > 0 && o.piece >= 0 && o.rate > 0.0f;
}

const char* opcodeName(VstInt32 opcode) {
  switch (opcode) {
    case audioMasterAutomate:
      return "Automate";
    case audioMasterVersion:
      return "Version";
    case audioMasterCurrentId:
      return "CurrentId";
    case audioMasterIdle:
      return "Idle";
    case audioMasterWantMidi:
      return "WantMidi";
    case audioMasterGetTime:
      return "GetTime";
    case audioMasterProcessEvents:
      return "ProcessEvents";
    case audioMasterIOChanged:
      return "IOChanged";
    case audioMasterSizeWindow:
      return "SizeWindow";
    case audioMasterGetSampleRate:
      return "GetSampleRate";
    case audioMasterGetBlockSize:
      return "GetBlockSize";
    case audioMasterGetVendorString:
      return "GetVendorString";
    case audioMasterGetProductString:
      return "GetProductString";
    case audioMasterGetVendorVersion:
      return "GetVendorVersion";
    case audioMasterCanDo:
      return "CanDo";
    case audioMasterUpdateDisplay:
      return "UpdateDisplay";
    case audioMasterBeginEdit:
      return "BeginEdit";
    case audioMasterEndEdit:
      return "EndEdit";
    default:
      return "opcode";
  }
}

// How far the output is from gain x the input `delay` frames earlier (silence before).
// A block that differs after the delay is counted as dropped.
void compareWithInput(const AudioData& input, const AudioData& output, float gain, VstInt32 delay,
                      VstInt32 blockFrames) {
  const std::size_t total = std::min(input.frames(), output.frames());
  const std::size_t shift = static_cast<std::size_t>(std::max(delay, 0));
  double largest = 0.0;
  std::size_t dropped = 0, compared = 0;
  for (std::size_t pos = 0; pos < total; pos += static_cast<std::size_t>(blockFrames)) {
    const std::size_t end = std::min(total, pos + static_cast<std::size_t>(blockFrames));
    double blockLargest = 0.0;
    for (std::size_t c = 0; c < output.channels.size(); ++c) {
      const std::vector<float>* source = c < input.channels.size() ? &input.channels[c] : nullptr;
      for (std::size_t f = pos; f < end; ++f) {
        const double expected = f >= shift && source ? static_cast<double>(gain) * (*source)[f - shift] : 0.0;
        blockLargest = std::max(blockLargest, std::fabs(static_cast<double>(output.channels[c][f]) - expected));
      }
    }
    largest = std::max(largest, blockLargest);
    if (pos >= shift) {
      ++compared;
      if (blockLargest > 0.0) ++dropped;
    }
  }
  std::printf("latency: %d samples = %.2f blocks of %d (%.2f ms)\n", delay, static_cast<double>(delay) / blockFrames,
              blockFrames, 1000.0 * delay / input.sampleRate);
  std::printf("dropouts: %zu of %zu blocks after the latency\n", dropped, compared);
  std::printf("max abs difference from %g x input: %g%s\n", static_cast<double>(gain), largest,
              largest == 0.0 ? " (sample-exact)" : "");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    usage(stdout);
    return 0;
  }
  Options o;
  if (!parse(argc, argv, o)) {
    usage(stderr);
    return 2;
  }
  if (o.scriptedDiscovery) win::dnssd::UseDriverFromStart(win::dnssd::Driver::kScripted);
  RenderOptions render;
  render.realtime = o.realtime;
  {
    std::string error;
    if (!MidiScript::gather(o.midiFile, o.notes, render.midi, error)) {
      std::fprintf(stderr, "pelorin-vst-host: %s\n", error.c_str());
      return 2;
    }
  }
  // Plug-ins ask the host's rate while they are made: an input file's rate is read first.
  AudioData fileInput;
  if (o.run && !o.inFile.empty()) {
    std::string error;
    if (!WavFile::read(o.inFile, fileInput, error)) {
      std::fprintf(stderr, "pelorin-vst-host: %s\n", error.c_str());
      return 1;
    }
    o.rate = static_cast<float>(fileInput.sampleRate);
  }
  o.settings.sampleRate = o.rate;
  o.settings.blockSize = o.block;
  VstHost host(o.settings);
  host.time().setMode(o.time);
  if (!host.load(o.plugin)) {
    std::fprintf(stderr, "pelorin-vst-host: %s\n", host.error().c_str());
    return 1;
  }
  host.open();
  AEffect* e = host.effect();
  std::printf(
      "entry %s, id 0x%08x, version %d, %d inputs, %d outputs, %d parameters, %d programs, flags 0x%x, "
      "initial delay %d\n",
      host.entryName().c_str(), static_cast<unsigned>(e->uniqueID), e->version, e->numInputs, e->numOutputs,
      e->numParams, e->numPrograms, static_cast<unsigned>(e->flags), e->initialDelay);

  int status = 0;
  std::string error;
  if (!o.setChunk.empty() && !ChunkFile::restore(host, o.setChunk, o.preset, error)) {
    std::fprintf(stderr, "pelorin-vst-host: %s\n", error.c_str());
    status = 1;
  }
  if (o.list) {
    std::printf("effect \"%s\", vendor \"%s\", product \"%s\"\n", host.fetchText(effGetEffectName).c_str(),
                host.fetchText(effGetVendorString).c_str(), host.fetchText(effGetProductString).c_str());
    for (const auto& p : host.parameters())
      std::printf("parameter %d: \"%s\" = %s \"%s\" (%g)\n", p.index, p.name.c_str(), p.display.c_str(),
                  p.label.c_str(), static_cast<double>(p.value));
    int i = 0;
    for (const auto& name : host.programs()) std::printf("program %d: \"%s\"\n", i++, name.c_str());
  }
  if (o.editor) {
    bool opened = host.openEditor(nullptr);
    ERect r = host.editorRect();
    std::printf("editor %s, rect %d,%d-%d,%d\n", opened ? "open" : "not opened", r.left, r.top, r.right, r.bottom);
    for (int i = 0; i < 10; ++i) {
      host.idleEditor();
      host.pump(0);
    }
    host.closeEditor();
  }
  if (o.x11Editor) {
    X11EditorWindow window(host);
    if (!window.open(100, 100, "pelorin-vst-host: " + host.fetchText(effGetEffectName))) {
      std::fprintf(stderr, "pelorin-vst-host: %s\n", window.error().c_str());
      status = 1;
    } else {
      std::printf("editor open in X window 0x%lx, %dx%d\n", window.window(), window.width(), window.height());
      std::fflush(stdout);
      const bool closed =
          window.runUntilClosed(std::chrono::milliseconds(static_cast<long long>(std::llround(*o.x11Editor * 1000.0))));
      std::printf("editor %s\n", closed ? "window closed" : "time is up");
      window.closeEditor();
    }
  }
  if (o.run) {
    AudioData input;
    Signal signal;
    if (!o.inFile.empty()) {
      input = std::move(fileInput);
    } else if (SignalGenerator::parse(o.signal, signal)) {
      std::size_t frames = o.frames;
      if (!o.framesGiven && !render.midi.empty()) frames = MidiScript::framesToHear(render.midi, o.rate);
      input = SignalGenerator::generate(signal, std::max(e->numInputs, 1), frames, static_cast<int>(o.rate));
    } else {
      usage(stderr);
      return 2;
    }
    if (!o.inputCopy.empty() && !WavFile::write(o.inputCopy, input, WavFormat::Float32, error)) {
      std::fprintf(stderr, "pelorin-vst-host: %s\n", error.c_str());
      status = 1;
    }
    host.resume();
    // The delay the plug-in announces for the blocks it is about to get.
    const VstInt32 delay = e->initialDelay;
    // A host may declare one block size and process in smaller pieces, as the adapter does.
    VstInt32 frames = o.piece > 0 ? o.piece : o.block;
    AudioData output = Renderer::render(host, input, frames, render);
    host.suspend();
    std::printf("processed %zu frames in blocks of %d\n", input.frames(), frames);
    if (o.expectedGain) compareWithInput(input, output, *o.expectedGain, delay, frames);
    if (!o.outFile.empty() && !WavFile::write(o.outFile, output, WavFormat::Float32, error)) {
      std::fprintf(stderr, "pelorin-vst-host: %s\n", error.c_str());
      status = 1;
    }
  }
  if (!o.getChunk.empty() && !ChunkFile::save(host, o.getChunk, o.preset, error)) {
    std::fprintf(stderr, "pelorin-vst-host: %s\n", error.c_str());
    status = 1;
  }

  for (VstInt32 delay : host.reportedDelays()) std::printf("initial delay reported: %d\n", delay);
  for (const auto& call : host.calls()) {
    if (call.opcode == audioMasterGetTime) continue;  // once per block: too many to list
    std::printf("asked %s (%d) index %d value %lld opt %g%s%s\n", opcodeName(call.opcode), call.opcode, call.index,
                static_cast<long long>(call.value), static_cast<double>(call.opt), call.text.empty() ? "" : " text ",
                call.text.c_str());
  }
  std::printf("asked GetTime %zu times\n", host.callsOf(audioMasterGetTime).size());
  host.unload();
  for (const auto& label : host.guardDamage()) {
    std::fprintf(stderr, "pelorin-vst-host: guard bytes damaged around %s\n", label.c_str());
    status = 3;
  }
  return status;
}
