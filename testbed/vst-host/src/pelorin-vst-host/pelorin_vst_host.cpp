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

#include <sys/stat.h>
#include <unistd.h>

#include "AudioInputRule.h"
#include "ChunkFile.h"
#include "EditorParent.h"
#include "HostOptions.h"
#include "MidiScript.h"
#include "PluginFile.h"
#include "OutputComparison.h"
#include "ProgressLine.h"
#include "Renderer.h"
#include "RunOutput.h"
#include "SignalSource.h"
#include "SoundFileKind.h"
#include "SoundFileReader.h"
#include "SoundFileWriter.h"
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
std::optional<std::string> ComparisonFailure(const Comparison& c, std::size_t inputFrames, float gain, VstInt32 delay,
                                             VstInt32 blockFrames, bool streamed,
                                             const std::optional<std::string>& refusal) {
  if (c.compared == 0)
    return "nothing was compared: the input's " + std::to_string(inputFrames) +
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

// The samples a file named by `option` is written with: the ones asked for, or its kind's own.
WavFormat SamplesFor(const HostOptions& o, const std::string& file) {
  return o.outFormat ? *o.outFormat : SoundFileKind(file).defaultFormat();
}

// Whether `written` names the file `read` (a link, another spelling): writing it would
// destroy the input before it is read.
bool IsTheInputFile(const std::string& written, const std::string& read) {
  struct stat a {
  }, b{};
  return !read.empty() && ::stat(written.c_str(), &a) == 0 && ::stat(read.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// The line that tells what --out holds.
void TellOutput(const std::string& path, std::size_t frames, WavFormat format, VstInt32 delay, bool raw) {
  std::printf("output: %zu %s to %s (%s, %s)", frames, frames == 1 ? "frame" : "frames", path.c_str(),
              SoundFileKind(path).name(), SoundFileKind::formatName(format));
  if (delay > 0 && raw)
    std::printf(", as played: the plug-in's delay of %d frames at its start", delay);
  else if (delay > 0)
    std::printf(", compensated for the plug-in's delay of %d frames", delay);
  std::printf("\n");
}

// Renders the input while the editor is open in an X window: the audio on a thread of
// its own in real time, the editor idled on this one, as a Linux host does.
std::size_t RenderWithEditor(VstHost& host, X11EditorWindow& window, AudioSource& input, VstInt32 frames,
                             const RenderOptions& render, double seconds, BlockListener& listener) {
  RenderOptions live = render;
  live.realtime = true;
  host.settings().processLevel = kVstProcessLevelRealtime;
  std::atomic<int> halt{0};
  live.stop = &halt;
  std::size_t processed = 0;
  std::mutex doneMutex;
  std::condition_variable doneChanged;
  std::atomic<bool> done{false};
  std::thread audio([&] {
    processed = Renderer::stream(host, input, frames, live, listener);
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
  return processed;
}

int Run(HostOptions& o) {
  if (o.scriptedDiscovery) win::dnssd::UseDriverFromStart(win::dnssd::Driver::kScripted);
  RenderOptions render;
  render.realtime = o.realtime;
  render.stop = &StopSignal::flag();
  std::string error;
  if (!MidiScript::gather(o.midiFile, o.notes, render.midi, error)) return Fail("--midi: " + error);
  // Plug-ins ask the host's rate while they are made: an input file's rate is read first.
  // The file is read as the run goes, a piece at a time.
  SoundFileReader fileInput;
  if (o.run && !o.inFile.empty()) {
    if (!fileInput.open(o.inFile, error) ||
        !AudioInputRule::check(fileInput.sampleRate(), fileInput.frames(), o.inFile, error))
      return Fail("--in: " + error);
    o.rate = static_cast<float>(fileInput.sampleRate());
  }
  std::vector<unsigned char> savedChunk;
  if (!o.setChunk.empty() && !ChunkFile::read(o.setChunk, savedChunk, error)) return Fail("--set-chunk: " + error);
  o.settings.sampleRate = o.rate;
  o.settings.blockSize = o.block;
  // What a host tells its plug-ins: a render as fast as it goes is offline (an export),
  // and a streaming plug-in then waits for its unit's answers.
  o.settings.processLevel = o.realtime ? kVstProcessLevelRealtime : kVstProcessLevelOffline;
  VstHost host(o.settings);
  host.setRecordingTimeQueries(false);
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
  // The files of the run are checked before any work: no wait for a unit and no long run
  // is lost to an input the plug-in cannot take or an output that cannot be written.
  const int inputChannels = o.inFile.empty() ? std::max(e->numInputs, 1) : e->numInputs;
  if (o.run) {
    const int rate = static_cast<int>(o.rate);
    if (!o.inFile.empty() &&
        !AudioInputRule::fits(static_cast<std::size_t>(fileInput.fileChannels()), o.inFile, e->numInputs, error))
      return Fail("--in: " + error);
    for (const auto& [option, file] : {std::pair{"--out", o.outFile}, std::pair{"--write-input", o.inputCopy}}) {
      if (file.empty()) continue;
      if (IsTheInputFile(file, o.inFile))
        return Fail(std::string(option) + ": " + file + " is the input file (--in): give the output another name");
      const int channels = file == o.outFile ? e->numOutputs : inputChannels;
      if (!SoundFileWriter::check(file, channels, rate, SamplesFor(o, file), error))
        return Fail(std::string(option) + ": " + error);
    }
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
    std::optional<SignalSource> generated;
    AudioSource* input = &fileInput;
    if (!o.inFile.empty()) {
      fileInput.spreadTo(e->numInputs);
    } else {
      std::size_t frames = o.frames;
      if (!o.framesGiven && !render.midi.empty()) frames = MidiScript::framesToHear(render.midi, o.rate);
      if (frames > (std::size_t{1} << 24)) return Fail("the MIDI lasts longer than 16777216 frames: give --frames");
      input = &generated.emplace(o.signal, inputChannels, frames, static_cast<int>(o.rate));
    }
    const int rate = input->sampleRate();
    SoundFileWriter outFile, inputCopy;
    if (!o.outFile.empty() && !outFile.open(o.outFile, e->numOutputs, rate, SamplesFor(o, o.outFile), error))
      return Fail("--out: " + error);
    if (!o.inputCopy.empty() && !inputCopy.open(o.inputCopy, inputChannels, rate, SamplesFor(o, o.inputCopy), error))
      return Fail("--write-input: " + error);
    host.resume();
    // The delay the plug-in announces for the blocks it is about to get.
    const VstInt32 delay = e->initialDelay;
    const std::size_t delaysBefore = host.reportedDelays().size();
    // A host may declare one block size and process in smaller pieces, as the adapter does.
    VstInt32 frames = o.piece > 0 ? o.piece : o.block;
    // As a DAW's export: the delay taken off the start, and as much silence fed after the
    // input so that its end plays out.
    const std::size_t compensation = o.rawTiming ? 0 : static_cast<std::size_t>(std::max(delay, 0));
    render.tailFrames = compensation;
    const std::size_t inputFrames = input->frames();
    std::optional<OutputComparison> comparison;
    if (o.expectedGain) comparison.emplace(*o.expectedGain, delay, static_cast<std::size_t>(inputChannels), frames);
    ProgressLine progress(inputFrames, rate, ::isatty(STDERR_FILENO) != 0);
    RunOutput heard(inputFrames, compensation,
                    {outFile.isOpen() ? &outFile : nullptr, inputCopy.isOpen() ? &inputCopy : nullptr,
                     comparison ? &*comparison : nullptr, &progress});
    // A line as the run starts, for a person (or a test) who stops it with Ctrl-C.
    std::printf("running %zu %s in blocks of %d\n", inputFrames, inputFrames == 1 ? "frame" : "frames", frames);
    std::fflush(stdout);
    g_stopped = ": the summary and files above hold what was processed";
    const std::size_t processed = window ? RenderWithEditor(host, *window, *input, frames, render, *o.x11Editor, heard)
                                         : Renderer::stream(host, *input, frames, render, heard);
    progress.finish();
    if (window) {
      window->closeEditor();
      window.reset();
    }
    // The flags stand for the unit's last answers: read before the plug-in is suspended.
    const std::optional<std::string> refusal = UnitRefusal(host, unit, o.inFile);
    host.suspend();
    // A run that was stopped compares and keeps what it processed.
    const bool stopped = processed < inputFrames + compensation;
    const std::size_t fed = std::min(processed, inputFrames);
    std::printf("processed %zu %s in blocks of %d%s\n", fed, fed == 1 ? "frame" : "frames", frames,
                stopped ? ", then stopped" : "");
    const std::vector<VstInt32> delays = host.reportedDelays();
    for (std::size_t i = delaysBefore; i < delays.size() && compensation > 0; ++i)
      if (delays[i] != delay) {
        std::printf(
            "the plug-in changed its delay to %d frames during the run: the output is compensated for the %d "
            "it reported at the start\n",
            delays[i], delay);
        break;
      }
    if (comparison) {
      comparison->print(rate);
      if (auto failure =
              ComparisonFailure(comparison->result(), fed, *o.expectedGain, delay, frames, unit != 0, refusal))
        status = Fail(*failure);
    } else if (refusal && unit != 0) {
      status = Fail(*refusal);
    } else if (unit != 0 && heard.inputSounded() && !heard.outputSounded()) {
      status = Fail("no audio came back from the unit at " + AddressText(unit) + ": is it running?");
    }
    std::string written = heard.outputError();
    if (outFile.isOpen() && !outFile.close(written) && written.empty()) written = "the file could not be completed";
    if (!written.empty())
      status = Fail("--out: " + written);
    else if (!o.outFile.empty())
      TellOutput(o.outFile, outFile.framesWritten(), SamplesFor(o, o.outFile), delay, o.rawTiming);
    std::string copied = heard.inputCopyError();
    if (inputCopy.isOpen() && !inputCopy.close(copied) && copied.empty()) copied = "the file could not be completed";
    if (!copied.empty()) status = Fail("--write-input: " + copied);
  }
  if (!o.getChunk.empty() && !ChunkFile::save(host, o.getChunk, o.preset, error))
    status = Fail("--get-chunk: " + error);

  for (VstInt32 reported : host.reportedDelays()) std::printf("initial delay reported: %d\n", reported);
  for (const auto& call : host.calls()) {
    std::printf("asked %s (%d) index %d value %lld opt %g%s%s\n", opcodeName(call.opcode), call.opcode, call.index,
                static_cast<long long>(call.value), static_cast<double>(call.opt), call.text.empty() ? "" : " text ",
                call.text.c_str());
  }
  std::printf("asked GetTime %zu times\n", host.timeQueries());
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
