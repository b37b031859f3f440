// pelorin-vst-host PLUGIN.so [options]: loads a VST 2.4 plug-in, optionally lists it,
// runs audio and MIDI through it and saves or restores its chunk, then prints what the
// plug-in asked of the host and any damage to the guard bytes around the host's buffers.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AudioInputRule.h"
#include "ChunkFile.h"
#include "EditorParent.h"
#include "HostOptions.h"
#include "MidiScript.h"
#include "PluginFile.h"
#include "Renderer.h"
#include "SignalGenerator.h"
#include "StopSignal.h"
#include "UnitChoice.h"
#include "UnitRefusal.h"
#include "VstHost.h"
#include "WavFile.h"
#include "X11EditorWindow.h"
#include "win/testing/dnssd.h"

namespace {

using namespace vsthost;

using testbedcli::StopSignal;

constexpr int kFailed = 1;
constexpr int kGuardsDamaged = 3;

// What a stop signal ended, for the line that tells it: said after "stopped by SIGINT".
const char* g_stopped = "";

// One line, prefixed with the program's name.
int Fail(const std::string& message, int status = kFailed) {
  std::fprintf(stderr, "pelorin-vst-host: %s\n", message.c_str());
  return status;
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

struct Comparison {
  std::size_t compared = 0;
  std::size_t differing = 0;
  std::size_t nans = 0;      // samples that were NaN, in or out
  std::size_t missing = 0;   // differing blocks with a channel silent where audio was due: no reply
  std::size_t trailing = 0;  // differing blocks in a row at the end
  double largest = 0.0;
};

// How far the output is from gain x the input `delay` frames earlier (silence before).
// A block that differs after the delay is counted as dropped.
Comparison compareWithInput(const AudioData& input, const AudioData& output, float gain, VstInt32 delay,
                            VstInt32 blockFrames) {
  Comparison result;
  const std::size_t total = std::min(input.frames(), output.frames());
  const std::size_t shift = static_cast<std::size_t>(std::max(delay, 0));
  for (std::size_t pos = 0; pos < total; pos += static_cast<std::size_t>(blockFrames)) {
    const std::size_t end = std::min(total, pos + static_cast<std::size_t>(blockFrames));
    double blockLargest = 0.0;
    bool blockMissing = false;
    for (std::size_t c = 0; c < output.channels.size(); ++c) {
      const std::vector<float>* source = c < input.channels.size() ? &input.channels[c] : nullptr;
      bool silent = true, due = false;
      for (std::size_t f = pos; f < end; ++f) {
        const double expected = f >= shift && source ? static_cast<double>(gain) * (*source)[f - shift] : 0.0;
        const double difference = std::fabs(static_cast<double>(output.channels[c][f]) - expected);
        silent = silent && output.channels[c][f] == 0.0f;
        due = due || expected != 0.0;
        // A NaN, in or out, is a difference: std::max would keep the old value over it.
        blockLargest = std::isnan(difference) ? difference : std::max(blockLargest, difference);
        if (std::isnan(difference)) ++result.nans;
      }
      blockMissing = blockMissing || (silent && due);
    }
    if (std::isnan(blockLargest) || std::isnan(result.largest))
      result.largest = std::numeric_limits<double>::quiet_NaN();
    else
      result.largest = std::max(result.largest, blockLargest);
    if (pos >= shift) {
      ++result.compared;
      const bool differs = !(blockLargest == 0.0);
      if (differs) ++result.differing;
      if (differs && blockMissing) ++result.missing;
      result.trailing = differs ? result.trailing + 1 : 0;
    }
  }
  std::printf("latency: %d samples = %.2f blocks of %d (%.2f ms)\n", delay, static_cast<double>(delay) / blockFrames,
              blockFrames, 1000.0 * delay / input.sampleRate);
  std::printf("dropouts: %zu of %zu blocks after the latency\n", result.differing, result.compared);
  std::printf("max abs difference from %g x input: %g%s\n", static_cast<double>(gain), result.largest,
              result.largest == 0.0 && result.compared > 0 ? " (sample-exact)" : "");
  if (result.nans > 0)
    std::printf("not a number (NaN): %zu %s, in or out\n", result.nans, result.nans == 1 ? "sample" : "samples");
  return result;
}

// Why the blocks of a run streamed to a unit differ, from where the silent ones fell:
// before blocks that came back right, their replies were lost or came too late to be
// played; silence to the end is a unit that stopped answering in time.
std::string StreamedDifference(const Comparison& c, VstInt32 blockFrames) {
  const std::string counted = std::to_string(c.differing) + " of " + std::to_string(c.compared);
  if (c.missing < c.differing) return counted + " blocks after the latency differ";
  if (c.trailing == c.compared)
    return "none of the " + std::to_string(c.compared) +
           " blocks after the latency came back from the unit in time: it is not answering, or its replies take "
           "longer than the latency";
  if (c.trailing == c.differing)
    return "the last " + counted +
           " blocks after the latency came back silent: the unit stopped answering, or answering in time";
  return counted +
         " blocks after the latency came back silent, in part or whole, while later ones came back right: "
         "dropouts, their replies lost or too late to be played, as on a busy machine or a slow link; a larger "
         "block gives each reply more time (--block " +
         std::to_string(std::max(1024, 2 * blockFrames)) + ", say)";
}

// The one line a comparison that showed nothing, or a difference, ends the run with.
std::optional<std::string> ComparisonFailure(const Comparison& c, const AudioData& input, float gain, VstInt32 delay,
                                             VstInt32 blockFrames, bool streamed,
                                             const std::optional<std::string>& refusal) {
  if (c.compared == 0)
    return "nothing was compared: the input's " + std::to_string(input.frames()) +
           " frames end before the plug-in's delay of " + std::to_string(delay) + " frames; give a longer input";
  if (c.differing > 0) {
    char factor[32];
    std::snprintf(factor, sizeof factor, "%g", static_cast<double>(gain));
    const std::string head = "the output is not " + std::string(factor) + " x the input: ";
    if (refusal) return head + *refusal;
    if (c.nans > 0)
      return head + std::to_string(c.nans) + (c.nans == 1 ? " sample is" : " samples are") +
             " not a number (NaN), in " + std::to_string(c.differing) + " of " + std::to_string(c.compared) +
             " blocks after the latency";
    if (streamed) return head + StreamedDifference(c, blockFrames);
    return head + std::to_string(c.differing) + " of " + std::to_string(c.compared) +
           " blocks after the latency differ";
  }
  return std::nullopt;
}

bool Silent(const AudioData& audio, std::size_t from) {
  for (const auto& channel : audio.channels)
    for (std::size_t f = from; f < channel.size(); ++f)
      if (channel[f] != 0.0f) return false;
  return true;
}

// Renders the input while the editor is open in an X window: the audio on a thread of
// its own in real time, the editor idled on this one, as a Linux host does.
AudioData RenderWithEditor(VstHost& host, X11EditorWindow& window, const AudioData& input, VstInt32 frames,
                           const RenderOptions& render, double seconds) {
  RenderOptions live = render;
  live.realtime = true;
  host.settings().processLevel = kVstProcessLevelRealtime;
  std::atomic<int> halt{0};
  live.stop = &halt;
  AudioData output;
  std::mutex doneMutex;
  std::condition_variable doneChanged;
  std::atomic<bool> done{false};
  std::thread audio([&] {
    output = Renderer::render(host, input, frames, live);
    std::lock_guard<std::mutex> lock(doneMutex);
    done = true;
    doneChanged.notify_all();
  });
  // The person's close and Ctrl-C end the audio at once, at its next block.
  const auto ended = [&] {
    if (const int signal = StopSignal::received()) halt = signal;
    if (window.closeRequested()) halt = 1;
    return done.load() || halt.load() != 0;
  };
  window.runUntil(ended, std::chrono::milliseconds(static_cast<long long>(std::llround(seconds * 1000.0))));
  const bool finished = done.load();
  const bool timeUp = !finished && halt.load() == 0;
  std::printf("editor %s\n", finished                      ? "closed when the audio ended"
                             : window.closeRequested()     ? "window closed: the audio stops"
                             : StopSignal::received() != 0 ? "closed: stopped"
                                                           : "time is up: closed, the audio plays on to its end");
  std::fflush(stdout);
  if (timeUp) {
    // No window is left on the screen that nobody idles; Ctrl-C still ends the audio at its
    // next block, as in a run without the editor.
    window.closeEditor();
    window.destroyWindow();
    std::unique_lock<std::mutex> lock(doneMutex);
    while (!done.load()) {
      if (const int signal = StopSignal::received()) {
        halt = signal;
        break;
      }
      // A signal cannot wake the wait: it is looked for once an editor frame's time.
      doneChanged.wait_for(lock, X11EditorWindow::kFramePeriod);
    }
  }
  audio.join();
  return output;
}

int Run(HostOptions& o) {
  if (o.scriptedDiscovery) win::dnssd::UseDriverFromStart(win::dnssd::Driver::kScripted);
  RenderOptions render;
  render.realtime = o.realtime;
  render.stop = &StopSignal::flag();
  std::string error;
  if (!MidiScript::gather(o.midiFile, o.notes, render.midi, error)) return Fail("--midi: " + error);
  // Plug-ins ask the host's rate while they are made: an input file's rate is read first.
  AudioData fileInput;
  if (o.run && !o.inFile.empty()) {
    if (!WavFile::read(o.inFile, fileInput, error) || !AudioInputRule::check(fileInput, o.inFile, error))
      return Fail("--in: " + error);
    o.rate = static_cast<float>(fileInput.sampleRate);
  }
  std::vector<unsigned char> savedChunk;
  if (!o.setChunk.empty() && !ChunkFile::read(o.setChunk, savedChunk, error)) return Fail("--set-chunk: " + error);
  o.settings.sampleRate = o.rate;
  o.settings.blockSize = o.block;
  // What a host tells its plug-ins: a render as fast as it goes is offline (an export),
  // and a streaming plug-in then waits for its unit's answers.
  o.settings.processLevel = o.realtime ? kVstProcessLevelRealtime : kVstProcessLevelOffline;
  VstHost host(o.settings);
  host.time().setMode(o.time);
  if (const auto problem = PluginFileProblem(o.plugin)) return Fail(*problem);
  if (!host.load(PluginPath(o.plugin))) return Fail(host.error());
  host.open();
  AEffect* e = host.effect();
  std::printf(
      "entry %s, id 0x%08x, version %d, %d inputs, %d outputs, %d parameters, %d programs, flags 0x%x, "
      "initial delay %d\n",
      host.entryName().c_str(), static_cast<unsigned>(e->uniqueID), e->version, e->numInputs, e->numOutputs,
      e->numParams, e->numPrograms, static_cast<unsigned>(e->flags), e->initialDelay);
  std::fflush(stdout);

  int status = 0;
  if (!o.setChunk.empty() && host.setChunk(savedChunk, o.preset) == 0) {
    status = Fail("--set-chunk: " + o.setChunk + ": the plug-in refused it as its " + (o.preset ? "preset" : "bank"));
  }
  std::uint32_t unit = 0;
  if (o.unit) {
    if (!ChooseUnit(host, *o.unit, error)) return Fail(error);
    unit = *o.unit;
    std::printf("unit: %s, the plug-in's manual address\n", AddressText(unit).c_str());
  }
  if (o.waitForUnit) {
    g_stopped = " while waiting for a unit";
    unit = WaitForUnit(host, *o.waitForUnit, error);
    if (unit == 0) return error.empty() ? kFailed : Fail(error);
    g_stopped = "";
    std::printf("unit: %s, found on the network\n", AddressText(unit).c_str());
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
    if (TryEditor(host, error)) {
      const ERect r = host.editorRect();
      std::printf("editor closed, rect %d,%d-%d,%d\n", r.left, r.top, r.right, r.bottom);
    } else {
      status = Fail("--editor: " + error);
    }
  }
  std::optional<X11EditorWindow> window;
  if (o.x11Editor) {
    window.emplace(host);
    if (!window->open(100, 100, "pelorin-vst-host: " + host.fetchText(effGetEffectName))) {
      status = Fail("--x11-editor: " + window->error());
      window.reset();
    } else {
      std::printf("editor open in X window 0x%lx, %dx%d\n", window->window(), window->width(), window->height());
      std::fflush(stdout);
      if (!o.run) {
        const bool closed =
            window->runUntil([&] { return window->closeRequested() || StopSignal::received() != 0; },
                             std::chrono::milliseconds(static_cast<long long>(std::llround(*o.x11Editor * 1000.0))));
        std::printf("editor %s\n", !closed                    ? "time is up"
                                   : window->closeRequested() ? "window closed"
                                                              : "closed: stopped");
        window->closeEditor();
        window.reset();
      }
    }
  }
  if (o.run) {
    AudioData input;
    if (!o.inFile.empty()) {
      input = std::move(fileInput);
      if (!AudioInputRule::fit(input, o.inFile, e->numInputs, error)) return Fail("--in: " + error);
    } else {
      std::size_t frames = o.frames;
      if (!o.framesGiven && !render.midi.empty()) frames = MidiScript::framesToHear(render.midi, o.rate);
      if (frames > (std::size_t{1} << 24)) return Fail("the MIDI lasts longer than 16777216 frames: give --frames");
      input = SignalGenerator::generate(o.signal, std::max(e->numInputs, 1), frames, static_cast<int>(o.rate));
    }
    if (!o.inputCopy.empty() && !WavFile::write(o.inputCopy, input, o.outFormat, error))
      status = Fail("--write-input: " + error);
    host.resume();
    // The delay the plug-in announces for the blocks it is about to get.
    const VstInt32 delay = e->initialDelay;
    // A host may declare one block size and process in smaller pieces, as the adapter does.
    VstInt32 frames = o.piece > 0 ? o.piece : o.block;
    // A line as the run starts, for a person (or a test) who stops it with Ctrl-C.
    std::printf("running %zu %s in blocks of %d\n", input.frames(), input.frames() == 1 ? "frame" : "frames", frames);
    std::fflush(stdout);
    g_stopped = ": the summary and files above hold what was processed";
    AudioData output = window ? RenderWithEditor(host, *window, input, frames, render, *o.x11Editor)
                              : Renderer::render(host, input, frames, render);
    if (window) {
      window->closeEditor();
      window.reset();
    }
    // The flags stand for the unit's last answers: read before the plug-in is suspended.
    const std::optional<std::string> refusal = UnitRefusal(host, unit, o.inFile);
    host.suspend();
    // A run that was stopped compares and keeps what it processed.
    const bool stopped = output.frames() < input.frames();
    if (stopped)
      for (auto& channel : input.channels) channel.resize(output.frames());
    std::printf("processed %zu %s in blocks of %d%s\n", input.frames(), input.frames() == 1 ? "frame" : "frames",
                frames, stopped ? ", then stopped" : "");
    if (o.expectedGain) {
      const Comparison comparison = compareWithInput(input, output, *o.expectedGain, delay, frames);
      if (auto failure = ComparisonFailure(comparison, input, *o.expectedGain, delay, frames, unit != 0, refusal))
        status = Fail(*failure);
    } else if (refusal && unit != 0) {
      status = Fail(*refusal);
    } else if (unit != 0 && !Silent(input, 0) && Silent(output, 0)) {
      status = Fail("no audio came back from the unit at " + AddressText(unit) + ": is it running?");
    }
    if (!o.outFile.empty() && !WavFile::write(o.outFile, output, o.outFormat, error)) status = Fail("--out: " + error);
  }
  if (!o.getChunk.empty() && !ChunkFile::save(host, o.getChunk, o.preset, error))
    status = Fail("--get-chunk: " + error);

  for (VstInt32 reported : host.reportedDelays()) std::printf("initial delay reported: %d\n", reported);
  for (const auto& call : host.calls()) {
    if (call.opcode == audioMasterGetTime) continue;  // once per block: too many to list
    std::printf("asked %s (%d) index %d value %lld opt %g%s%s\n", opcodeName(call.opcode), call.opcode, call.index,
                static_cast<long long>(call.value), static_cast<double>(call.opt), call.text.empty() ? "" : " text ",
                call.text.c_str());
  }
  std::printf("asked GetTime %zu times\n", host.callsOf(audioMasterGetTime).size());
  std::fflush(stdout);
  host.unload();
  for (const auto& label : host.guardDamage())
    status =
        Fail("guard bytes damaged around " + label + ": the plug-in wrote outside the host's buffers", kGuardsDamaged);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  std::optional<HostOptions> options = ParseHostOptions(std::vector<std::string>(argv + 1, argv + argc), status);
  if (!options) return status;
  StopSignal::install();
  // A file or plug-in that breaks a library's promise ends the run with its reason, not an abort.
  try {
    status = Run(*options);
  } catch (const std::exception& e) {
    status = Fail(e.what());
  }
  // Stopped on the way: whatever else went wrong was said above; the status says it was stopped.
  if (const int signal = StopSignal::received(); signal != 0 && status != kGuardsDamaged) {
    std::fflush(stdout);
    status = Fail(std::string("stopped by ") + StopSignal::name(signal) + g_stopped, StopSignal::status(signal));
  }
  return status;
}
