// Construction, destruction, suspend and resume, and the buffers sized by the block size.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <strings.h>

#include "CycleLearner.h"
#include "DebugMessage.h"
#include "ExchangeWorker.h"
#include "IdleScheduler.h"
#include "ProcessLockGuard.h"
#include "ProcessSwitches.h"
#include "ProcessTraces.h"
#include "Quorvin.h"
#include "QuorvinClient.h"
#include "QuorvinEditorLink.h"
#include "QuorvinServerList.h"
#include "vst/AEffEditor.h"
#include "vst/PluginEntry.h"
#include "win/message.h"

namespace {

#define LOG(function, ...) PrettyDebugMessage(__FILE_NAME__, function, __LINE__, __VA_ARGS__)

// Hosts may fill the product string up to the published limit without a terminator.
constexpr std::size_t kHostTextBytes = 256;

// Set when the variable exists and its first character is not '0'.
bool SwitchedOn(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] != '0';
}

// Lets a due idle timer of this thread fire; never from inside a pump.
void PumpOwnQueue() {
  static thread_local bool pumping = false;
  if (pumping) return;
  pumping = true;
  win::PumpMessages(0);
  pumping = false;
}

bool TraceRequested(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] == '1';
}

}  // namespace

Quorvin::Quorvin(audioMasterCallback audioMaster) : AudioEffectX(audioMaster, kNumPrograms, kNumParams) {
  creatingThread_ = std::this_thread::get_id();
  exchangeOwner_ = ExchangeWorker::Get().attach();
  lastIdleTickNanos_ = std::chrono::steady_clock::now().time_since_epoch().count();
  try {
    construct();
  } catch (const std::exception& failure) {
    LOG("Quorvin::Quorvin", "%s\n", failure.what());
    reportConstructionFailure();
  } catch (...) {
    reportConstructionFailure();
  }
}

void Quorvin::construct() {
  setUniqueID(kBuild.uniqueId);
  setNumInputs(kBuild.numInputs);
  setNumOutputs(2);
  canProcessReplacing();
  programsAreChunks();
  if (kBuild.isSynth) isSynth();
  readHostProduct();

  if (SwitchedOn("QUORVIN_DISABLE_PROCESS_LOCK")) {
    Switches().processLock = false;
    LOG("Quorvin::Quorvin", "QUORVIN_DISABLE_PROCESS_LOCK: disabled\n");
  }

  buildPrograms();

  const QuorvinEditorParts editorParts = CreateQuorvinEditor(*this);
  if (editorParts.editor) setEditor(editorParts.editor);
  editorLink_ = editorParts.link;

  QuorvinClient::AddInstance(this);
  HostPace::Module().instanceOpened();
  latency_ = static_cast<int>(QuorvinClient::BufferLatency());

  char product[kHostTextBytes] = {};
  getHostProductString(product);
  product[kHostTextBytes - 1] = 0;
  if (strcasecmp(product, "rendaro2") == 0) coalesce_ = true;

  reportInitialDelay(streamDelay(getBlockSize()));

  publishSettings();
  if (QuorvinServerList::GetNumberOfServers() != 0) {
    working_.autoSelect = 0;
    selectUnit(0);
  }
  checkChannelBusy();

  savedTimeInfo_ = VstTimeInfo{};
  readEnvironmentSwitches();
  traces_ = std::make_unique<ProcessTraces>();

  if (SwitchedOn("QUORVIN_NO_COALESCE_BUFFERS")) {
    LOG("Quorvin::Quorvin", "Honoring QUORVIN_NO_COALESCE_BUFFERS\n");
    coalesce_ = false;
  }

  // Last: the scheduler's own thread may run the idle timer at once, and reads what the
  // lines above set.
  switch (IdleScheduler::Get().attach(this, &timerId_)) {
    case IdleScheduler::TimerStart::Started:
      break;
    case IdleScheduler::TimerStart::Failed:
      LOG("Quorvin::Quorvin", "Cannot start idle timer.\n");
      break;
    case IdleScheduler::TimerStart::AlreadyMapped:
      LOG("Quorvin::Quorvin", "Already started timer.\n");
      break;
  }
}

void Quorvin::readHostProduct() {
  char product[kHostTextBytes] = {};
  getHostProductString(product);
  product[kHostTextBytes - 1] = 0;
  if (std::strncmp(product, "Live", 4) == 0) {
    timeMode_ = 1;
  } else if (std::strncmp(product, "live", 4) == 0) {
    timeMode_ = 2;
  } else if (std::strncmp(product, "logic", 5) == 0) {
    timeMode_ = 1;
  }
}

void Quorvin::readEnvironmentSwitches() {
  const struct {
    const char* name;
    std::atomic<bool>& flag;
  } traces[] = {
      {"QUORVIN_TRACE_DROPOUTS", Switches().traceDropouts}, {"QUORVIN_TRACE_TIMEINFO", Switches().traceTimeInfo},
      {"QUORVIN_TRACE_TIMING", Switches().traceTiming},     {"QUORVIN_TRACE_MIDI", Switches().traceMidi},
      {"QUORVIN_TRACE_LEVELS", Switches().traceLevels},
  };
  for (const auto& trace : traces) {
    if (!TraceRequested(trace.name)) continue;
    trace.flag = true;
    PrettyDebugMessage(__FILE_NAME__, "Quorvin::Quorvin", __LINE__, "%s: %d\n", trace.name, 1);
  }
}

Quorvin::~Quorvin() {
  // No tick may run while the instance comes apart, and no exchange result may reach it.
  IdleScheduler::Get().detach(this);
  ExchangeWorker::Get().detach(exchangeOwner_);

  QuorvinClient::RemoveInstance(this);
  HostPace::Module().instanceClosed();
  if (QuorvinClient::NumInstances() == 0) QuorvinServerList::StopRendezvous();

  releaseBuffers();
  // The dropout trace's last lines, which no idle tick will write now.
  if (traces_) traces_->writeNotes(*this);

  if (timerId_ != 0) {
    if (!IdleScheduler::Get().killTimer(timerId_)) LOG("Quorvin::~Quorvin", "Cannot kill idle timer.\n");
    timerId_ = 0;
  }
  // The frame deletes the editor; the link is part of it.
  editorLink_ = nullptr;
}

void Quorvin::suspend() {
  resetDropoutState();
  suspended_ = true;
  if (editorLink_ && onGuiThread()) editorLink_->suspendHook();
}

void Quorvin::resume() {
  followHostAnswer();
  reportInitialDelay(streamDelay(unitFrames_));
  resetDropoutState();
  // The host starts afresh: so does the block, on the host's new first frame.
  requestCollectRestart();
  callHost(audioMasterWantMidi, 0, 1);
  suspended_ = false;
  if (editorLink_ && onGuiThread()) editorLink_->resumeHook();
}

void Quorvin::setBlockSize(VstInt32 frames) {
  AudioEffectX::setBlockSize(frames);
  const int size = frames < 0 ? 0 : frames;
  if (size != blockFrames_) {
    allocateBuffers(size);
    // Room for the larger replies, made here rather than on the audio thread.
    QuorvinClient::InstanceChanged(this);
    if (QuorvinClient::UnitBlocksOf(size).span == 0) {
      // Advice for the person at the host, who reads its log: plain text, with no source
      // place before it as the debugging lines have.
      DebugMessagePrint(
          "Quorvin: the host's blocks of %d samples are more than can be streamed to a unit (at most %d samples "
          "a block); the plug-in plays silence. Choose a smaller buffer size in the host.\n",
          size, QuorvinClient::kMaxStreamedHostFrames);
      // The editor's buffer-size light shows it.
      setBufferSizeMismatch(true);
    }
  } else {
    followHostAnswer();
  }
  reportInitialDelay(streamDelay(unitFrames_));
  requestRefresh(kRebuildLatencyMenu);
}

void Quorvin::allocateBuffers(int frames) {
  // A slot holds one reply: of a unit block up to the announced size, or of one part of a
  // split one, whatever the host turns out to process.
  const int slotFrames = std::min(frames, QuorvinClient::kMaxDatagramFrames);
  int failures = 0;
  ReceiveRing ring = ReceiveRing::Make(slotFrames, &failures);
  for (int i = 0; i < failures; ++i) LOG("Quorvin::AllocateBuffers", "Output bufffers allocation failed.\n");

  // Every call is collected into a unit block of at most the announced size; a split one
  // is sent and played as whole parts, the padding after the block silent.
  const QuorvinClient::UnitBlocks parts = QuorvinClient::UnitBlocksOf(frames);
  const std::size_t carried = static_cast<std::size_t>(parts.span) * static_cast<std::size_t>(parts.frames);
  const std::size_t samples = std::max(static_cast<std::size_t>(frames), carried) +
                              static_cast<std::size_t>(QuorvinClient::kMaxUnitBlocksPerHostBlock);
  std::array<std::vector<float>, 2> in, out;
  for (auto& buffer : out) buffer.assign(samples, 0.0f);
  if (kBuild.sendsAudio) {
    for (auto& buffer : in) buffer.assign(samples, 0.0f);
  }
  auto saveList = std::make_unique<MidiEventList<kSaveMidiEventLimit>>();
  // Asked before the locks: the host may take a lock of its own to answer.
  CycleLearner* learner = attachLearner(frames);
  const int unitFrames = learner ? learner->unitBlock().frames : frames;

  {
    // The processing lock keeps this instance's own block out (while the switch is on);
    // any instance's receive, on any audio thread, may be filing into the ring whatever
    // the switch says, so the ring and the block sizes change between streaming
    // operations.
    QuorvinClient::ProcessLock();
    QuorvinClient::RunBetweenStreamingOperations([&] {
      ring_.swap(ring);
      blockFrames_ = frames;
      unitFrames_ = unitFrames;
    });
    coalesceIn_.swap(in);
    coalesceOut_.swap(out);
    saveList_.swap(saveList);
    savedEvents_ = 0;
    savedTimeInfo_ = VstTimeInfo{};
    cycle_.reset(frames, learner);
    std::swap(learner_, learner);
    unitBlockResized_ = true;
    QuorvinClient::ProcessUnlock();
  }
  CycleLearner::Detach(learner);
  requestCollectRestart();
  // The old buffers are freed here, outside the locks.
}

CycleLearner* Quorvin::attachLearner(int announced) {
  // Inside the adapter the announced block is the one to keep.
  if (coalesce_ || announced <= 0) return nullptr;
  // What the host really processes, as some hosts answer it (Qtractor: 256 where it told
  // 1024), so that the delay reported before the first play is already right.
  const int guess = CycleLearner::GuessOf(announced, callHost(audioMasterGetBlockSize));
  return CycleLearner::Attach(announced, guess);
}

void Quorvin::followHostAnswer() {
  const int announced = blockFrames_;
  CycleLearner* learner = attachLearner(announced);
  if (learner == learner_) {
    CycleLearner::Detach(learner);
    return;
  }
  const int unitFrames = learner ? learner->unitBlock().frames : announced;
  QuorvinClient::ProcessLock();
  QuorvinClient::RunBetweenStreamingOperations([&] { unitFrames_ = unitFrames; });
  cycle_.reset(announced, learner);
  std::swap(learner_, learner);
  unitBlockResized_ = true;
  QuorvinClient::ProcessUnlock();
  CycleLearner::Detach(learner);
  QuorvinClient::InstanceChanged(this);
  requestCollectRestart();
}

void Quorvin::releaseBuffers() {
  ReceiveRing empty;
  std::array<std::vector<float>, 2> in, out;
  std::unique_ptr<MidiEventList<kSaveMidiEventLimit>> saveList;
  QuorvinClient::ProcessLock();
  QuorvinClient::RunBetweenStreamingOperations([&] { ring_.swap(empty); });
  coalesceIn_.swap(in);
  coalesceOut_.swap(out);
  saveList_.swap(saveList);
  savedEvents_ = 0;
  coalescePos_ = 0;
  savedTimeInfo_ = VstTimeInfo{};
  CycleLearner* learner = nullptr;
  cycle_.reset(0, nullptr);
  std::swap(learner_, learner);
  QuorvinClient::ProcessUnlock();
  CycleLearner::Detach(learner);
}

void Quorvin::requestCollectRestart() { collectRestart_.store(true, std::memory_order_release); }

void Quorvin::reportInitialDelay(VstInt32 delay) {
  reportedDelay_ = delay;
  pendingDelay_ = -1;
  setInitialDelay(delay);
  ioChanged();
}

VstInt32 Quorvin::streamDelay(VstInt32 frames) const { return delayOf(latency_.load(), frames); }

VstInt32 Quorvin::delayOf(int latency, VstInt32 frames) {
  const QuorvinClient::UnitBlocks parts = QuorvinClient::UnitBlocksOf(frames);
  if (parts.span == 0) return 0;
  if (parts.span == 1) return latency * frames;
  return static_cast<VstInt32>(QuorvinClient::HostBlockLatency(static_cast<std::uint32_t>(latency), parts.span)) *
         frames;
}

void Quorvin::reportPendingDelay() {
  const VstInt32 delay = pendingDelay_.exchange(-1);
  if (delay >= 0 && delay != reportedDelay_) reportInitialDelay(delay);
}

VstIntPtr Quorvin::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  // While the editor is open, the thread it was opened on is the GUI side: hosts open
  // and idle editors on threads of their own, and only that thread may draw.
  if (opcode == effEditOpen) {
    editorThread_ = std::this_thread::get_id();
    const VstIntPtr opened = AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    if (!opened) editorThread_ = std::thread::id();
    return opened;
  }
  if (opcode == effEditClose) {
    const VstIntPtr closed = AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    editorThread_ = std::thread::id();
    return closed;
  }
  // Idle calls are our chance to run the tick in a host that never pumps our queue.
  if ((opcode == effEditIdle || opcode == effIdle) && onGuiThread()) {
    PumpOwnQueue();
    runDeferredWork();
  }
  return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
}
