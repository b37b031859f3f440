// pelorin-vst-host PLUGIN.so [options]: loads a VST 2.4 plug-in, optionally lists it,
// runs audio through it and saves or restores its chunk, then prints what the plug-in
// asked of the host and any damage to the guard bytes around the host's buffers.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "ChunkFile.h"
#include "Renderer.h"
#include "SignalGenerator.h"
#include "VstHost.h"
#include "WavFile.h"

namespace {

using namespace vsthost;

// The defaults describe a bare invocation: the plug-in is loaded and its calls are reported, but
// no audio runs, since run stays false until --in, --out or --signal sets it. When inFile is set,
// signal and frames go unused.
struct Options {
  std::string plugin, inFile, outFile, getChunk, setChunk;
  std::string signal = "ramp";
  bool list = false, preset = false, editor = false;
  bool run = false;
  VstInt32 block = 512;
  VstInt32 piece = 0;  // frames per processing call when smaller than the declared block
  float rate = 44100.0f;
  std::size_t frames = 44100;
  HostSettings settings;
  TimeMode time = TimeMode::Advancing;
};

void usage() {
  std::fprintf(
      stderr,
      "usage: pelorin-vst-host PLUGIN.so [--list] [--in IN.wav | --signal silence|ramp|sine|impulse]\n"
      "         [--frames N] [--out OUT.wav] [--block N] [--piece N] [--rate HZ] [--product TEXT] [--vendor TEXT]\n"
      "         [--vendor-version N] [--host-version N] [--time advancing|frozen|nanos|null]\n"
      "         [--get-chunk FILE] [--set-chunk FILE] [--preset] [--editor]\n");
}

// Takes argv[1] as the plug-in whatever it looks like, then reads options from argv[2] on, a later
// one overwriting an earlier one. False means main prints the usage and exits with 2.
bool parse(int argc, char** argv, Options& o) {
  if (argc < 2) return false;
  o.plugin = argv[1];
  // Each handler stores its value and uses the comma operator to return true; only --time can
  // refuse its text, through ParseTimeMode. The handlers hold o by reference, so they write
  // straight into the caller's options.
  const std::map<std::string, std::function<bool(const char*)>> withValue = {
      {"--in", [&](const char* v) { return o.inFile = v, o.run = true; }},
      {"--out", [&](const char* v) { return o.outFile = v, o.run = true; }},
      {"--signal", [&](const char* v) { return o.signal = v, o.run = true; }},
      {"--frames", [&](const char* v) { return o.frames = std::strtoul(v, nullptr, 10), true; }},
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
  };
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--list") {
      o.list = true;
    } else if (a == "--preset") {
      o.preset = true;
    } else if (a == "--editor") {
      o.editor = true;
    } else {
      auto option = withValue.find(a);
      // The order of the tests matters: the name must be known and a value must follow before ++i
      // steps onto it. The value is taken as it stands, so "--out --list" names a file "--list"
      // and lists nothing.
      if (option == withValue.end() || i + 1 >= argc || !option->second(argv[++i])) return false;
    }
  }
  // A piece of 0 is allowed because it means a whole block. Text that atoi cannot read gives 0, so
  // "--block abc" is refused here.
  return o.block > 0 && o.piece >= 0 && o.rate > 0.0f;
}

// Opcodes without a name here all give the word "opcode"; main prints the number beside it, so
// they can still be told apart.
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

}  // namespace

// Exits with 0 when all went well, 1 when loading, a chunk or a sound file failed, 2 for wrong
// usage and 3 for damaged guard bytes. A failed chunk or output file only sets the status and the
// remaining steps still run, while a failed load or an unreadable input returns at once.
int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    usage();
    return 2;
  }
  // The rate and block size must be in the settings before the host is built from them. The time
  // mode follows before load, so no code of the plug-in runs under another one.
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
  // Restoring comes before the listing, the editor and the run, so all three work on the restored
  // state.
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
    // The ten rounds of idling run whether or not the editor opened, and so does the close after
    // them.
    for (int i = 0; i < 10; ++i) {
      host.idleEditor();
      host.pump(0);
    }
    host.closeEditor();
  }
  if (o.run) {
    AudioData input;
    Signal signal;
    if (!o.inFile.empty()) {
      if (!WavFile::read(o.inFile, input, error)) {
        std::fprintf(stderr, "pelorin-vst-host: %s\n", error.c_str());
        return 1;
      }
      // The file's rate wins over --rate: a 48000 Hz file with the default 44100 moves the host to
      // 48000. This has to happen before resume, as a VST 2.4 plug-in expects rate changes while
      // it is suspended.
      if (static_cast<float>(input.sampleRate) != o.rate) host.setSampleRate(static_cast<float>(input.sampleRate));
    } else if (SignalGenerator::parse(o.signal, signal)) {
      // At least one channel is generated, so a plug-in with no inputs, such as an instrument,
      // still has a signal whose length sets how long the run is.
      input = SignalGenerator::generate(signal, std::max(e->numInputs, 1), o.frames, static_cast<int>(o.rate));
    } else {
      usage();
      return 2;
    }
    host.resume();
    // A host may declare one block size and process in smaller pieces, as the adapter does.
    VstInt32 frames = o.piece > 0 ? o.piece : o.block;
    // With --block 512 --piece 64 the plug-in was told 512 at the start and is now run in blocks
    // of 64; without --piece both numbers are 512.
    AudioData output = Renderer::render(host, input, frames);
    host.suspend();
    std::printf("processed %zu frames in blocks of %d\n", input.frames(), frames);
    // The output is written as 32-bit float whatever the input's sample format was.
    if (!o.outFile.empty() && !WavFile::write(o.outFile, output, WavFormat::Float32, error)) {
      std::fprintf(stderr, "pelorin-vst-host: %s\n", error.c_str());
      status = 1;
    }
  }
  // Saved after the run, so the chunk holds the state the plug-in ended with. Given together with
  // --set-chunk and no run, it shows whether a chunk survives the round trip.
  if (!o.getChunk.empty() && !ChunkFile::save(host, o.getChunk, o.preset, error)) {
    std::fprintf(stderr, "pelorin-vst-host: %s\n", error.c_str());
    status = 1;
  }

  // The reports wait until the end so that they take in what the plug-in asked during loading, the
  // editor, the run and the chunk calls.
  for (VstInt32 delay : host.reportedDelays()) std::printf("initial delay reported: %d\n", delay);
  for (const auto& call : host.calls()) {
    if (call.opcode == audioMasterGetTime) continue;  // once per block: too many to list
    std::printf("asked %s (%d) index %d value %lld opt %g%s%s\n", opcodeName(call.opcode), call.opcode, call.index,
                static_cast<long long>(call.value), static_cast<double>(call.opt), call.text.empty() ? "" : " text ",
                call.text.c_str());
  }
  std::printf("asked GetTime %zu times\n", host.callsOf(audioMasterGetTime).size());
  host.unload();
  // Guard damage is read after unload, so the plug-in has finished its work by then. Its status 3
  // replaces an earlier 1: a failed save together with a damaged buffer exits with 3.
  for (const auto& label : host.guardDamage()) {
    std::fprintf(stderr, "pelorin-vst-host: guard bytes damaged around %s\n", label.c_str());
    status = 3;
  }
  return status;
}
