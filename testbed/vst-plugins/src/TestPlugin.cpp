/*
 * Runs a small gain plug-in whose extra behaviour, from a test tone to deliberate crashes, is
 * switched at compile time by the fields of kVariant, and notes what the host does in one trace.
 * Host calls enter through dispatcher, which logs them before acting and passes most on to
 * AudioEffectX. Requests for the processing calls travel in atomics: dispatcher stores them, and
 * the next processing call waits, sends its batches and takes a pending program before it renders.
 * Parameters, program names and chunks all work on programs_, indexed by curProgram.
 */
#include "TestPlugin.h"

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "TestGuiEditor.h"
#include "TestPluginTrace.h"
#include "VariantTraits.h"
#include "vst/AEffEditor.h"
#include "vst/PluginEntry.h"
#include "win/message.h"
#include "win/window.h"

namespace {

constexpr VstInt32 kChunkMagic = CCONST('P', 'g', 'C', 'k');
constexpr VstInt32 kChunkVersion = 1;

// strncpy leaves no terminator when the source fills the space, so the last byte is set by hand: a
// size of 8 keeps 7 characters. The size must be at least 1.
void copyName(char* to, const char* from, std::size_t size) {
  std::strncpy(to, from, size - 1);
  to[size - 1] = 0;
}

// Writes at most `limit` characters plus the terminator.
void writeLimited(char* text, const char* value, VstInt32 limit) {
  // snprintf counts the terminator in its size, so the target needs room for limit + 1 bytes. A
  // null target is skipped.
  if (text) std::snprintf(text, static_cast<std::size_t>(limit) + 1, "%s", value);
}

// One trace for the whole module: instances loaded from it write to the same counters.
TestPluginTrace g_trace;

// A real fault: the compiler cannot see the null, and the sanitizers do not stop the write
// before the processor does.
float* volatile g_nowhere = nullptr;
[[maybe_unused]] __attribute__((no_sanitize("address", "undefined"), noinline)) void writeThroughNull() {
  *g_nowhere = 1.0f;
}

// Opens and closes the file for each call, so a line is already written out if the call it
// describes then crashes or hangs. Without the variable, or with an empty one, nothing is written.
void appendToTraceFile(VstInt32 opcode, VstInt32 index, VstIntPtr value) {
  const char* path = std::getenv(kTestTraceVariable);
  if (!path || !*path) return;
  if (FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%d %d %ld\n", opcode, index, static_cast<long>(value));
    std::fclose(file);
  }
}

// Sized like a common plug-in window and asks its host for that size when opened.
class TestEditor : public AEffEditor {
 public:
  explicit TestEditor(AudioEffect* effect) : AEffEditor(effect) {}
  bool getRect(ERect** rect) override {
    if (rect) *rect = &rect_;
    return true;
  }
  bool open(void* parent) override {
    AEffEditor::open(parent);
    g_trace.editorParent = parent;
    g_trace.editorParentWasWindow = win::IsWindow(static_cast<win::HWND>(parent)) != 0;
    g_trace.editorSizeAnswer = static_cast<AudioEffectX*>(effect)->sizeWindow(300, 200);
    return true;
  }

 private:
  // Top, left, bottom, right: 300 wide and 200 high, the size open asks for.
  ERect rect_{0, 0, 200, 300};
};

}  // namespace

// A host cannot close an object without the magic, so the module frees it at unload.
static AudioEffect* g_unclosable = nullptr;
// Deleting null does nothing, so this is harmless when no such object was made.
__attribute__((destructor)) static void freeUnclosable() { delete g_unclosable; }

// With badMagic the module owns the newest object: making another deletes the one before, whose
// AEffect must not be used from then on. Otherwise the object belongs to whoever asked for it. A
// failed allocation gives null.
AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
  if constexpr (kVariant.crashInMain) std::raise(SIGSEGV);
  if constexpr (kVariant.nullMain) return nullptr;
  auto* plugin = new (std::nothrow) TestPlugin(audioMaster);
  if constexpr (kVariant.badMagic) {
    delete g_unclosable;
    g_unclosable = plugin;
  }
  return plugin;
}

TestPlugin::TestPlugin(audioMasterCallback audioMaster) : AudioEffectX(audioMaster, kNumPrograms, kNumParams) {
  static constexpr Program kFactory[] = {{"Unity", 1.0f}, {"Half", 0.5f}, {"Silent", 0.0f}};
  // Stops the build if more programs are stored than the factory table holds, which would make the
  // copy read past its end.
  static_assert(kStoredPrograms <= std::size(kFactory));
  std::copy(std::begin(kFactory), std::begin(kFactory) + kStoredPrograms, programs_);
  setUniqueID(kVariant.uniqueId);
  setNumInputs(kVariant.numInputs);
  setNumOutputs(kVariant.numOutputs);
  canProcessReplacing(kVariant.replacing);
  programsAreChunks(kVariant.chunks);
  isSynth(kVariant.synth);
  canMono(kVariant.canMono);
  if constexpr (kVariant.editor) setEditor(new TestEditor(this));
  if constexpr (kVariant.guiEditor) new TestGuiEditor(this, kMuteParam, kGainParam);  // registers itself
  // Plug-ins size their voices and tables by the rate the host gives while they are made.
  if constexpr (kVariant.strict) rateWhenMade_ = callHost(audioMasterGetSampleRate);
  if constexpr (kVariant.fixedBlock) {
    constexpr VstIntPtr kLargest = 1 << 16;
    // The buffer is sized once, here; a later effSetBlockSize does not change it. The clamp turns
    // an answer of 0 into 1 frame and 100000 into 65536, so the mean is never divided by zero
    // frames.
    const auto frames = static_cast<std::size_t>(std::clamp<VstIntPtr>(callHost(audioMasterGetBlockSize), 1, kLargest));
    buffer_.assign(kVariant.numInputs, std::vector<float>(frames, 0.0f));
    bufferSums_.assign(kVariant.numInputs, 0.0);
  }
  if constexpr (kVariant.delayFrames > 0) {
    // The delay told to the host and the length of the ring must stay the same number, or its
    // compensation would be off.
    setInitialDelay(kVariant.delayFrames);
    delayLine_.assign(kVariant.numOutputs, std::vector<float>(kVariant.delayFrames, 0.0f));
  }
  // Has to come after the base constructor, which fills in the real magic.
  if constexpr (kVariant.badMagic) cEffect.magic = CCONST('N', 'o', 'p', 'e');
  g_trace.lastEffect = &cEffect;
}

TestPlugin::~TestPlugin() {
  // A negative descriptor means the pipe was never made.
  for (int fd : waitPipe_)
    if (fd >= 0) ::close(fd);
}

// A value of 2 asks, 1 starts the waiting and anything else ends it. The pipe is made on the first
// start and reused after that.
VstIntPtr TestPlugin::controlWaiting(VstIntPtr value) {
  if (value == 2) return waiting_.load() ? 1 : 0;
  if (value == 1) {
    // The pipe must exist before waitAsked_ is raised, since a processing call that sees the flag
    // reads from it straight away.
    if (waitPipe_[0] < 0 && ::pipe2(waitPipe_, O_CLOEXEC) != 0) return 0;
    waitAsked_.store(true);
    return 1;
  }
  // Lowered before the byte is written, so a released call's successor does not wait again. The
  // byte goes out only while a call is waiting; left unread in the pipe, it would end a later wait
  // at once.
  waitAsked_.store(false);
  if (waiting_.load() && waitPipe_[1] >= 0) {
    const char release = 1;
    if (::write(waitPipe_[1], &release, 1) != 1) return 0;
  }
  return 1;
}

// A cancellation unwinds this frame without telling AddressSanitizer, which would take the
// poisoned guards of its locals for live ones later: it has none.
__attribute__((no_sanitize("address"), noinline)) void TestPlugin::waitIfAsked() {
  if (!waitAsked_.load()) return;
  // Cleared also when the thread is cancelled inside the read and unwinds.
  struct Waiting {
    std::atomic<bool>& flag;
    ~Waiting() { flag.store(false); }
  } waiting{waiting_};
  // Raised before the read. A byte written in between is not lost, as it stays in the pipe until
  // the read takes it.
  waiting_.store(true);
  char byte = 0;
  // Only a read interrupted by a signal is repeated; a byte, the end of the pipe or another error
  // ends the wait.
  while (::read(waitPipe_[0], &byte, 1) < 0 && errno == EINTR) {
  }
}

// Answers 0 for a program out of range. Any `when` but exactly 0 or 1 leaves the program for the
// next processReplacing call, and a second request made before then replaces the first.
VstIntPtr TestPlugin::selectOwnProgram(VstIntPtr program, float when) {
  if (program < 0 || program >= kNumPrograms) return 0;
  const auto chosen = static_cast<VstInt32>(program);
  if (when == 0.0f) {
    takeProgram(chosen);
  } else if (when == 1.0f) {
    std::thread own([this, chosen] { takeProgram(chosen); });
    // Joined before returning, so the switch is complete when the host gets its answer and the
    // thread cannot outlive the plug-in.
    own.join();
  } else {
    programAsked_.store(chosen);
  }
  return 1;
}

// Switches first and tells the host second, so a host that reads back during the notice finds the
// new program.
void TestPlugin::takeProgram(VstInt32 program) {
  setProgram(program);
  updateDisplay();
}

void TestPlugin::sendBatches() {
  // Both numbers are read once, so a change from dispatcher cannot alter the loops halfway. The
  // count is read before the size, the reverse of the order they are stored in: a new count is
  // never paired with an older size.
  const int batches = batches_.load();
  const int size = batchSize_.load();
  for (int b = 0; b < batches; ++b) {
    // The host copies what it keeps during the call, so one storage serves every batch.
    for (int i = 0; i < size; ++i) {
      VstMidiEvent& note = batchEvents_[i];
      note = VstMidiEvent{};
      note.type = kVstMidiType;
      note.byteSize = sizeof note;
      note.deltaFrames = i;
      // Note 300 of batch 2 gets status 0x92, key 44 and velocity 3. The 1 added to the velocity
      // matters because a note-on with velocity 0 means note-off.
      note.midiData[0] = static_cast<char>(0x90 | b);
      note.midiData[1] = static_cast<char>(i % 128);
      note.midiData[2] = static_cast<char>(i / 128 + 1);
      batch_.events[i] = reinterpret_cast<VstEvent*>(&note);
    }
    batch_.numEvents = size;
    sendVstEventsToHost(reinterpret_cast<VstEvents*>(&batch_));
  }
}

VstIntPtr TestPlugin::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  // Recorded before anything can throw, crash or hang. The counter goes on past the array: after
  // 5000 calls it reads 5000 with the first 4096 opcodes kept, which is why Count checks both
  // limits.
  if (g_trace.opcodeCount < TestPluginTrace::kMaxOpcodes) g_trace.opcodes[g_trace.opcodeCount] = opcode;
  ++g_trace.opcodeCount;
  appendToTraceFile(opcode, index, value);
  insistOnReportedIndex(opcode, index, value);
  // A case that breaks goes on to the base class below; one that returns has answered the host
  // itself.
  switch (opcode) {
    case effOpen:
      if constexpr (kVariant.wantsMidi) wantEvents();
      if constexpr (kVariant.idleInOpen) callHost(audioMasterIdle);
      if constexpr (kVariant.hangInOpen)
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
      break;
    case effMainsChanged:
      if constexpr (kVariant.strict) {
        // Both checks compare with the state left by the call before, so active_ is updated after
        // them. Two resumes in a row count one breach.
        if (value == 0 && !active_.load()) breach(g_trace.suspendWithoutResume, "suspended while not resumed");
        if (value != 0 && active_.load()) breach(g_trace.resumeWhileResumed, "resumed while resumed");
        active_.store(value != 0);
      }
      g_trace.resumed = static_cast<int>(value);
      if constexpr (kVariant.crashInResume)
        if (value != 0) std::raise(SIGSEGV);
      break;
    case effSetSampleRate:
      if constexpr (kVariant.strict) {
        // Only the first rate is compared, and only if the host gave a positive one during
        // construction; later changes of rate are allowed.
        if (!rateSet_ && rateWhenMade_ > 0 && static_cast<float>(rateWhenMade_) != opt)
          breach(g_trace.rateOtherThanWhenMade, "first told the rate it was made at");
        rateSet_ = true;
      }
      g_trace.sampleRate = opt;
      break;
    case effSetBlockSize:
      if constexpr (kVariant.strict) {
        if (value < 1) breach(g_trace.blockSizeBelowOne, "a block size of 1 or more");
        // Kept even when it was a breach; checkBlock measures later blocks against it.
        blockSize_.store(static_cast<VstInt32>(value));
      }
      g_trace.blockSize = static_cast<int>(value);
      break;
    case effIdle:
      ++g_trace.idleCalls;
      return 0;
    case effVendorSpecific:
      if (index == kTestTraceIndex) return reinterpret_cast<VstIntPtr>(&g_trace);
      if (index == kTestEffectIndex) return reinterpret_cast<VstIntPtr>(&cEffect);
      // An index outside the parameters is not handled here and ends up at the base class.
      if (index == kTestAutomateIndex && value >= 0 && value < kNumParams) {
        const auto parameter = static_cast<VstInt32>(value);
        beginEdit(parameter);
        setParameterAutomated(parameter, opt);
        endEdit(parameter);
        return 1;
      }
      if (index == kTestWaitIndex) return controlWaiting(value);
      if (index == kTestSendIndex) {
        // Limited to the fixed storage that sendBatches fills.
        batchSize_.store(std::clamp(static_cast<int>(opt), 0, static_cast<int>(kMaxBatchEvents)));
        // At most 16, because the batch number goes into the low four bits of the status byte.
        // Stored after the size, as sendBatches relies on.
        batches_.store(static_cast<int>(std::clamp<VstIntPtr>(value, 0, 16)));
        return 1;
      }
      if constexpr (kVariant.selfProgram)
        if (index == kTestProgramIndex) return selectOwnProgram(value, opt);
      break;
    default:
      break;
  }
  return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
}

// Throws before the base class sees the call. Where the number sits depends on the opcode:
// effSetProgram carries it in value, most others in index, and the two calls on the current
// program's name have none, so curProgram is checked. Opcodes not listed pass.
void TestPlugin::insistOnReportedIndex(VstInt32 opcode, VstInt32 index, VstIntPtr value) {
  if constexpr (kVariant.throwsOnUnknownIndex) {
    auto within = [](VstIntPtr i, VstInt32 count) { return i >= 0 && i < count; };
    bool reported = true;
    switch (opcode) {
      case effSetProgram:
        reported = within(value, kNumPrograms);
        break;
      case effGetProgramNameIndexed:
        reported = within(index, kNumPrograms);
        break;
      case effSetProgramName:
      case effGetProgramName:
        reported = within(curProgram, kNumPrograms);
        break;
      case effGetParamName:
      case effGetParamLabel:
      case effGetParamDisplay:
      case effGetParameterProperties:
      case effCanBeAutomated:
      case effString2Parameter:
        reported = within(index, kNumParams);
        break;
      case effGetInputProperties:
        reported = within(index, kVariant.numInputs);
        break;
      case effGetOutputProperties:
        reported = within(index, kVariant.numOutputs);
        break;
      default:
        break;
    }
    if (!reported) throw std::out_of_range("no such program, parameter or channel");
  }
}

void TestPlugin::recordTime() {
  ++g_trace.processCalls;
  g_trace.processThread = static_cast<std::uint64_t>(win::GetCurrentThreadId());
  // The host may answer null; the last time then stays as it was. The struct is copied because the
  // pointer belongs to the host.
  if (VstTimeInfo* time = getTimeInfo(0)) {
    g_trace.lastTime = *time;
    g_trace.haveTime = true;
  }
}

// A null list still counts as a block. Events beyond kMaxEvents raise eventCount but are not
// stored.
VstInt32 TestPlugin::processEvents(VstEvents* events) {
  ++g_trace.eventBlocks;
  for (VstInt32 i = 0; events && i < events->numEvents; ++i) {
    const VstEvent* event = events->events[i];
    int n = g_trace.eventCount++;
    if (n >= TestPluginTrace::kMaxEvents) continue;
    g_trace.eventTypes[n] = event->type;
    g_trace.eventByteSizes[n] = event->byteSize;
    g_trace.eventDeltas[n] = event->deltaFrames;
    if (event->type != kVstMidiType) continue;
    const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
    std::memcpy(g_trace.eventBytes[n], midi->midiData, 4);
    // The mask drops the channel, so 0x93 counts as 0x90, and it also works where char is signed.
    // Velocity 0 is a note-off and starts nothing.
    if ((midi->midiData[0] & 0xF0) == 0x90 && midi->midiData[2] != 0) {
      sounding_ = true;
      // Counted from the start of the coming block; with several notes the last one in the list
      // sets it.
      noteStart_ = midi->deltaFrames;
    }
  }
  if constexpr (kVariant.transpose != 0) sendTransposed(events);
  return 1;
}

void TestPlugin::sendTransposed(const VstEvents* events) {
  // Sent on from fixed storage: processEvents runs on the host's audio thread.
  VstInt32 count = 0;
  // Stops when the storage is full; further notes of the block are not sent on.
  for (VstInt32 i = 0; events && i < events->numEvents && count < kMaxSentEvents; ++i) {
    const VstEvent* event = events->events[i];
    if (event->type != kVstMidiType) continue;
    // A copy, so the host's own event keeps its key.
    VstMidiEvent note = *reinterpret_cast<const VstMidiEvent*>(event);
    const int status = note.midiData[0] & 0xF0;
    if (status != 0x90 && status != 0x80) continue;
    // Note-ons and note-offs are shifted alike, so each pair still matches. A shift of 12 moves
    // key 60 to 72 and key 120 to the top, 127.
    note.midiData[1] = static_cast<char>(std::min(127, note.midiData[1] + kVariant.transpose));
    sentEvents_[count] = note;
    sent_.events[count] = reinterpret_cast<VstEvent*>(&sentEvents_[count]);
    ++count;
  }
  sent_.numEvents = count;
  // A block without notes sends nothing rather than an empty list.
  if (count > 0) sendVstEventsToHost(reinterpret_cast<VstEvents*>(&sent_));
}

bool TestPlugin::getParameterProperties(VstInt32 index, VstParameterProperties* p) {
  if (!p || index != kMuteParam || !kVariant.muteParam) return false;
  p->flags = kVstParameterIsSwitch;
  return true;
}

// The tone's phase moves on channel 0 alone and the other channels reuse it, so channel 0 has to
// come first in a frame. At 44100 the step is about 0.063 radians, some 100 frames a cycle; a rate
// of 0 falls back to 44100.
float TestPlugin::sample(float in, VstInt32 channel, VstInt32 frame) {
  if constexpr (kVariant.synth) {
    if (!sounding_ || frame < noteStart_) return 0.0f;
    if (channel == 0) phase_ += 2.0 * 3.14159265358979 * 440.0 / (sampleRate > 0 ? sampleRate : 44100.0f);
    return 0.5f * static_cast<float>(std::sin(phase_));
  }
  return mute_ >= 0.5f ? 0.0f : in * Gain();
}

void TestPlugin::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) {
  // With a limit of 3, three calls succeed and the fourth throws before it touches any output.
  if constexpr (kVariant.throwInProcessAfter > 0)
    if (++blocksProcessed_ > kVariant.throwInProcessAfter) throw std::runtime_error("the test plug-in failed");
  if constexpr (kVariant.crashInProcess) writeThroughNull();
  waitIfAsked();
  sendBatches();
  // The exchange takes the request and clears it in one step, so it is carried out once, and
  // before rendering, so this block already has the new program's gain.
  if constexpr (kVariant.selfProgram)
    if (const VstInt32 asked = programAsked_.exchange(-1); asked >= 0) takeProgram(asked);
  // On this path the strict variant leaves the plain fields of the trace alone and reports through
  // atomic counters.
  if constexpr (kVariant.strict) {
    checkBlock(sampleFrames);
  } else {
    recordTime();
    if constexpr (kVariant.automateInProcess) automateFromProcessing();
    g_trace.lastFrames = sampleFrames;
  }
  // Frame by frame across channels, so that the tone's phase advances once per frame and
  // an in-place host sees each input before its output replaces it.
  constexpr VstInt32 kChannels = std::max(kVariant.numInputs, kVariant.numOutputs);
  float extraPeak = 0.0f;
  for (VstInt32 i = 0; i < sampleFrames; ++i) {
    float in[kChannels] = {};
    for (VstInt32 c = 0; c < kVariant.numInputs; ++c) in[c] = inputs[c][i];
    for (VstInt32 c = 2; c < kVariant.numInputs; ++c) extraPeak = std::max(extraPeak, std::fabs(in[c]));
    if constexpr (kVariant.fixedBlock) takeIntoBuffer(in);
    for (VstInt32 c = 0; c < kVariant.numOutputs; ++c) {
      // An output with no input of the same number is fed silence.
      outputs[c][i] = sample(c < kVariant.numInputs ? in[c] : 0.0f, c, i);
      // With two inputs, output 0 also gets input 1 and output 1 gets input 0, untouched by gain
      // or mute. The max avoids a modulo by zero when there are no inputs.
      if constexpr (kVariant.crossfeed) outputs[c][i] += in[(c + 1) % std::max(kVariant.numInputs, 1)];
      // The swap stores the new sample and takes out the one put in that slot delayFrames ago.
      // With a delay of 3, frame 3 outputs frame 0, and the first three frames are the zeros of
      // the ring.
      if constexpr (kVariant.delayFrames > 0) std::swap(outputs[c][i], delayLine_[c][delayAt_]);
    }
    // All channels share the position, so it moves only after the last of them.
    if constexpr (kVariant.delayFrames > 0) delayAt_ = (delayAt_ + 1) % kVariant.delayFrames;
  }
  if (kVariant.numInputs > 2 && extraPeak > g_trace.extraInputPeak.load()) g_trace.extraInputPeak.store(extraPeak);
  if constexpr (kVariant.fixedBlock) takeBufferMeanOff(outputs, sampleFrames);
  // The offset held for this block only; a tone already sounding fills the next one from frame 0.
  noteStart_ = 0;
}

// Keeps a running sum instead of adding up the buffer each time. If a buffer of 2 holds 1 and 3,
// sum 4, an incoming 5 replaces the 1 and makes the sum 8. Sums are double to limit rounding
// drift.
void TestPlugin::takeIntoBuffer(const float* in) {
  for (std::size_t c = 0; c < buffer_.size(); ++c) {
    float& oldest = buffer_[c][bufferAt_];
    bufferSums_[c] += static_cast<double>(in[c]) - static_cast<double>(oldest);
    oldest = in[c];
  }
  if (!buffer_.empty() && ++bufferAt_ == buffer_[0].size()) bufferAt_ = 0;
}

// Runs after the whole block was taken in, so one mean, that of the buffer as it stands at the
// last frame, comes off all frames. The zeros the buffer starts with count in it too.
void TestPlugin::takeBufferMeanOff(float** outputs, VstInt32 sampleFrames) {
  for (std::size_t c = 0; c < buffer_.size() && c < static_cast<std::size_t>(kVariant.numOutputs); ++c) {
    const auto mean = static_cast<float>(bufferSums_[c] / static_cast<double>(buffer_[c].size()));
    for (VstInt32 i = 0; i < sampleFrames; ++i) outputs[c][i] -= mean;
  }
}

// Counts and reports, then lets the call go on, so one run can gather several breaches.
void TestPlugin::breach(std::atomic<int>& count, const char* expected) {
  count.fetch_add(1);
  std::fprintf(stderr, "%s: assertion failed: %s\n", kVariant.effectName, expected);
}

void TestPlugin::checkBlock(VstInt32 sampleFrames) {
  if (!active_.load()) breach(g_trace.processWhileSuspended, "processed only while resumed");
  if (sampleFrames > blockSize_.load()) breach(g_trace.oversizeBlocks, "blocks no longer than the block size");
}

void TestPlugin::automateFromProcessing() {
  // Counting from 0, step 1 gives 0.01, step 100 gives 1.00 and step 101 starts again at 0.00.
  const float value = static_cast<float>(++automationStep_ % 101) / 100.0f;
  beginEdit(kGainParam);
  setParameterAutomated(kGainParam, value);
  endEdit(kGainParam);
  updateDisplay();
  sizeWindow(400, 300);
  ++g_trace.automations;
  g_trace.lastAutomated = value;
}

// Adds to what the outputs hold instead of replacing it. Of the variants' sound only what sample
// makes appears here; delay, crossfeed and the buffer mean belong to processReplacing.
void TestPlugin::process(float** inputs, float** outputs, VstInt32 sampleFrames) {
  waitIfAsked();
  sendBatches();
  if constexpr (kVariant.strict) checkBlock(sampleFrames);
  recordTime();
  ++g_trace.accumulatingCalls;
  g_trace.lastFrames = sampleFrames;
  for (VstInt32 c = 0; c < kVariant.numOutputs; ++c)
    for (VstInt32 i = 0; i < sampleFrames; ++i)
      outputs[c][i] += sample(c < kVariant.numInputs ? inputs[c][i] : 0.0f, c, i);
}

void TestPlugin::setParameter(VstInt32 index, float value) {
  if constexpr (kVariant.throwsOnUnknownIndex)
    if (index < 0 || index >= kNumParams) throw std::out_of_range("no such parameter");
  // Goes into the current program, so each program has its own gain, while mute is shared by them
  // all. The store is atomic because a host may set the gain while another thread is processing.
  if (index == kGainParam) std::atomic_ref<float>(programs_[curProgram].gain).store(std::clamp(value, 0.0f, 1.0f));
  if (index == kMuteParam && kVariant.muteParam) mute_ = std::clamp(value, 0.0f, 1.0f);
}

float TestPlugin::getParameter(VstInt32 index) {
  if constexpr (kVariant.throwsOnUnknownIndex)
    if (index < 0 || index >= kNumParams) throw std::out_of_range("no such parameter");
  if (index == kMuteParam && kVariant.muteParam) return mute_;
  return index == kGainParam ? Gain() : 0.0f;
}

void TestPlugin::getParameterName(VstInt32 index, char* text) {
  const char* name = index == kGainParam ? "Gain" : index == kMuteParam && kVariant.muteParam ? "Mute" : "";
  writeLimited(text, name, kVstMaxParamStrLen);
}

void TestPlugin::getParameterLabel(VstInt32 index, char* text) {
  writeLimited(text, index == kGainParam ? "x" : "", kVstMaxParamStrLen);
}

void TestPlugin::getParameterDisplay(VstInt32 index, char* text) {
  if (index == kGainParam)
    float2string(Gain(), text, kVstMaxParamStrLen);
  else
    writeLimited(text, "", kVstMaxParamStrLen);
}

// An unknown program is ignored, which keeps curProgram fit to index programs_.
void TestPlugin::setProgram(VstInt32 program) {
  if (program >= 0 && program < kNumPrograms) curProgram = program;
}

void TestPlugin::setProgramName(char* name) {
  if (name) copyName(programs_[curProgram].name, name, sizeof programs_[curProgram].name);
}

void TestPlugin::getProgramName(char* name) { writeLimited(name, programs_[curProgram].name, kVstMaxProgNameLen); }

bool TestPlugin::getProgramNameIndexed(VstInt32, VstInt32 index, char* text) {
  if (index < 0 || index >= kNumPrograms) return false;
  writeLimited(text, programs_[index].name, kVstMaxProgNameLen);
  return true;
}

// Lays out a head followed by one program or the whole bank, copied byte for byte, so a change to
// either struct changes the format. The memory stays the plug-in's and holds until the next
// getChunk call.
VstInt32 TestPlugin::getChunk(void** data, bool isPreset) {
  if (!data) return 0;
  VstInt32 count = isPreset ? 1 : kNumPrograms;
  const Program* first = isPreset ? &programs_[curProgram] : programs_;
  ChunkHead head{kChunkMagic, kChunkVersion, count, curProgram};
  chunk_.assign(sizeof head + static_cast<std::size_t>(count) * sizeof(Program), 0);
  // Only a bank is padded, with zeros: a chunkSize of 5000 makes a smaller bank 5000 bytes long.
  // setChunk expects the same size.
  if (!isPreset && kVariant.chunkSize > 0)
    chunk_.resize(std::max<std::size_t>(chunk_.size(), static_cast<std::size_t>(kVariant.chunkSize)), 0);
  std::memcpy(chunk_.data(), &head, sizeof head);
  std::memcpy(chunk_.data() + sizeof head, first, static_cast<std::size_t>(count) * sizeof(Program));
  *data = chunk_.data();
  return static_cast<VstInt32>(chunk_.size());
}

// Checks everything before changing anything, so a refused chunk answers 0 and leaves the programs
// as they were. The size must match exactly, and the count must fit the kind of chunk asked for.
VstInt32 TestPlugin::setChunk(void* data, VstInt32 byteSize, bool isPreset) {
  ChunkHead head;
  if (!data || byteSize < static_cast<VstInt32>(sizeof head)) return 0;
  std::memcpy(&head, data, sizeof head);
  VstInt32 expected = isPreset ? 1 : kNumPrograms;
  auto needed = static_cast<VstInt32>(sizeof head + static_cast<std::size_t>(expected) * sizeof(Program));
  if (!isPreset && kVariant.chunkSize > 0) needed = std::max(needed, kVariant.chunkSize);
  if (head.magic != kChunkMagic || head.version != kChunkVersion || head.count != expected || byteSize != needed)
    return 0;
  Program loaded[kStoredPrograms];
  std::memcpy(loaded, static_cast<unsigned char*>(data) + sizeof head,
              static_cast<std::size_t>(expected) * sizeof(Program));
  for (VstInt32 i = 0; i < expected; ++i) {
    // The bytes come from outside, so the name is terminated and the gain brought into 0 to 1
    // before either is used.
    loaded[i].name[sizeof loaded[i].name - 1] = 0;
    loaded[i].gain = std::clamp(loaded[i].gain, 0.0f, 1.0f);
  }
  if (isPreset) {
    programs_[curProgram] = loaded[0];
  } else {
    std::copy(loaded, loaded + kNumPrograms, programs_);
    // A current program out of range is skipped, but the bank is still loaded.
    if (head.current >= 0 && head.current < kNumPrograms) curProgram = head.current;
  }
  return 1;
}

// Like the two methods below, answers true even for a null target, which writeLimited leaves
// alone.
bool TestPlugin::getEffectName(char* name) {
  writeLimited(name, kVariant.effectName, kVstMaxEffectNameLen);
  return true;
}

bool TestPlugin::getVendorString(char* text) {
  writeLimited(text, kVariant.vendor, kVstMaxVendorStrLen);
  return true;
}

bool TestPlugin::getProductString(char* text) {
  writeLimited(text, kVariant.productName, kVstMaxProductStrLen);
  return true;
}
