#pragma once
// The streaming plug-in: a VST 2.4 effect that streams every audio block and its MIDI
// to a unit on the network through the client library, and plays what the unit sends
// back a fixed number of blocks later.
//
// Threads: the host's GUI thread builds, destroys and configures the instance and
// runs its idle tick; the audio thread runs processReplacing and processEvents and
// reads only atomics and the receive ring; the client library calls the instance
// operations from its own threads. The working record belongs to the GUI side and is
// guarded by the state lock; what the audio thread needs of it is published in one
// atomic word (StreamSettings), what the host and the editor read of it without the
// lock in PublishedProgramNames and PublishedUnitState. Talking to the unit's patch
// service is left to the module's exchange thread (ExchangeWorker), so the state lock
// is never held, and no host call waits, while a unit is slow to answer.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "CycleFrames.h"
#include "DropoutHysteresis.h"
#include "ExchangeWorker.h"
#include "HostPace.h"
#include "MidiEventList.h"
#include "ProgramRecord.h"
#include "PublishedProgramNames.h"
#include "PublishedUnitState.h"
#include "QuorvinBuild.h"
#include "QuorvinInstance.h"
#include "ReceiveRing.h"
#include "StreamSettings.h"
#include "UnitBlocks.h"
#include "vst/AudioEffectX.h"
#include "win/types.h"

class CycleLearner;
class QuorvinEditorLink;
class ProcessLockGuard;
class ProcessTraces;

class Quorvin : public AudioEffectX, public QuorvinInstance {
 public:
  static constexpr int kNumParams = 3;
  static constexpr int kSaveMidiEventLimit = 1024;
  static constexpr VstInt32 kTimeInfoMask = 0x7f00;

  // Failures are reported through the frame's construction-failed flag.
  explicit Quorvin(audioMasterCallback audioMaster);
  ~Quorvin() override;

  // --- VST operations ---
  VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;
  void suspend() override;
  void resume() override;
  void setBlockSize(VstInt32 frames) override;
  void processReplacing(float** inputs, float** outputs, VstInt32 frames) override;
  VstInt32 processEvents(VstEvents* events) override;

  VstInt32 getProgram() override { return programNames_.current(); }
  void setProgram(VstInt32 program) override;
  void setProgramName(char* name) override;
  void getProgramName(char* name) override;
  bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
  VstInt32 getChunk(void** data, bool isPreset) override;
  VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;

  void setParameter(VstInt32 index, float value) override;
  float getParameter(VstInt32 index) override;
  void getParameterName(VstInt32 index, char* text) override;
  void getParameterDisplay(VstInt32 index, char* text) override;
  void getParameterLabel(VstInt32 index, char* text) override;
  // Tells the host that the editor changed a parameter, so that it can record the change.
  void tellHostAutomated(VstInt32 index, float value) { callHost(audioMasterAutomate, index, 0, nullptr, value); }

  bool getEffectName(char* name) override;
  bool getVendorString(char* text) override;
  bool getProductString(char* text) override;
  VstInt32 getVendorVersion() override { return 1000; }
  VstInt32 canDo(char* text) override;
  bool getInputProperties(VstInt32 index, VstPinProperties* properties) override;
  bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
  VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

  // --- QuorvinInstance, in declaration order ---
  // The unit getters read what the GUI side published and never wait for the state lock.
  void applyProgram(const ProgramRecord* record) override;
  void onIdleTimer() override;
  void serverListChanged() override;
  // The published name: it stays valid while the instance lives, on any thread.
  const char* getUnitName() const override;
  std::uint32_t getUnitAddress() const override;
  std::uint32_t getNumUnits() const override;
  int getConnectionState() const override;
  int getRouting() const override;
  void setRouting(int routing) override;
  int getMidiTarget() const override;
  void setMidiTarget(int target) override;
  bool getAudioEnabled() const override;
  void setAudioEnabled(bool enabled) override;
  int getUnitIndex() const override;
  // The person's choice: no unit let go of comes back behind it, and a choice of no
  // listed unit forgets the name, so that the unit list does not bring that unit back.
  void selectUnit(int index) override;
  bool isSuspended() const override;
  bool getBufferSizeMismatch() const override;
  void setBufferSizeMismatch(bool mismatch) override;
  bool getSampleRateMismatch() const override;
  void setSampleRateMismatch(bool mismatch) override;
  void resolveUnit() override;
  std::uint32_t getBufferCount() const override;
  int getAudioChannel() const override;
  // The unit block: what the host processes per cycle (CycleFrames), which every call is
  // collected into; the announced size until the host showed otherwise, and always inside
  // the adapter. A block larger than a datagram goes to the unit as its parts (UnitBlocks.h).
  int getBufferFrames() const override;
  // The frames of the unit block, of which the delay reported to the host is made.
  int getProcessedFrames() const { return getBufferFrames(); }
  // The delay, in frames, that a latency of `latency` blocks gives unit blocks of `frames`
  // (a whole number of host blocks, within what the ring allows, when each is split); 0
  // for blocks too large to stream.
  static VstInt32 delayOf(int latency, VstInt32 frames);
  AudioPacket* getReceiveSlot(int index) override;
  std::uint32_t getLatency() const override;
  void setLatency(std::uint32_t blocks) override;
  void setBufferLatency(std::uint32_t blocks) override;
  void resetDropoutState() override;
  bool isChannelFree(int channel) const override;
  void updateChannelBusy() override;
  void setReceiveBufferShortfall(std::uint32_t needed) override;
  // The net.core.rmem_max that would hold the replies of this instance's unit; 0 when
  // they fit. Any thread.
  std::uint32_t receiveBufferNeeded() const { return receiveBufferNeeded_; }
  void setSendBufferShortfall(std::uint32_t needed) override;
  // The net.core.wmem_max that would queue this instance's unit's datagrams; 0 when
  // they fit. Any thread.
  std::uint32_t sendBufferNeeded() const { return sendBufferNeeded_; }

  // --- Unit selection ---
  bool isChannelBusy() const { return settings_.load().channelBusy; }
  bool hasManualAddress() const { return unitState_.load().manualAddressValid; }
  std::uint32_t getManualAddress() const { return unitState_.load().manualAddress; }
  // The address of the list entry when it carries the chosen unit's name at another address
  // than the unit had (a namesake, for the person to choose); else 0. GUI thread.
  std::uint32_t namesakeAddress(std::int16_t listIndex);
  // The one test for "the unit menu lists a manual address": the flag alone is not
  // enough, a loaded chunk may carry it with address 0.
  bool listsManualAddress() const {
    const UnitStateValue unit = unitState_.load();
    return unit.manualAddressValid && unit.manualAddress != 0;
  }
  // The chosen unit's name, whole, from any thread; false when there is none.
  bool readUnitName(char (&name)[kUnitNameBytes]) const { return unitState_.readUnitName(name); }
  void setManualAddress(std::uint32_t address);
  // Text the user typed; false, changing nothing, when it is not an address.
  bool setManualAddressText(const char* text);
  void clearManualAddress();
  void onServerListChanged();

  // --- Patch selection ---
  int getMultiBankCount() const;
  int getSingleBankCount() const;
  bool getMultiBank(int bank, std::uint8_t* msb, std::uint8_t* lsb, char* name, unsigned length) const;
  bool getSingleBank(int bank, std::uint8_t* msb, std::uint8_t* lsb, char* name, unsigned length) const;
  bool getMultiPatchName(int bank, int patch, char* name, unsigned length) const;
  bool getSinglePatchName(int bank, int patch, char* name, unsigned length) const;
  int findMultiBankIndex() const;
  int findSingleBankIndex() const;
  void readCurrentMulti();
  void readCurrentSingle(int channel);
  void loadCurrentPatches();
  void sendMulti(std::uint8_t msb, std::uint8_t lsb, std::uint8_t program);
  void sendSingle(int channel, std::uint8_t msb, std::uint8_t lsb, std::uint8_t program);
  void selectMultiBank(int bank);
  void selectMultiPatch(int program);
  void selectSingleBank(int bank);
  void selectSinglePatch(int program);
  // Starts the confirmation; its outcome is applied when the unit has answered.
  void checkPatchesLoaded();

  // --- Idle work ---
  // The tick with the work deferred from other threads and the outcome of finished
  // exchanges; takes the state lock.
  void runIdleTick();
  std::chrono::steady_clock::time_point lastIdleTick() const;
  // Guards the working record against the tick of another thread; the editor takes it
  // around its own changes.
  std::unique_lock<std::recursive_mutex> lockState() { return std::unique_lock(stateMutex_); }
  // Runs the deferred work now and applies the outcome of finished exchanges.
  void runDeferredWork();

  // --- Inspection ---
  const ProgramRecord& workingRecord() const { return working_; }
  const ProgramRecord& tableRecord(int index) const { return programs_[static_cast<std::size_t>(index)]; }
  int timeMode() const { return timeMode_; }
  bool coalescing() const { return coalesce_; }
  bool connected() const { return hysteresis_.connected(); }
  // The unit's audio plays, and has since the unit was chosen or the host resumed: what
  // the editor needs before it claims a connection. Any thread.
  bool unitReplying() const { return hysteresis_.replying(); }
  bool autoSelectArmed() const { return autoSelectArmed_; }
  int unitFailures() const { return unitFailures_; }
  win::UINT_PTR idleTimerId() const { return timerId_; }
  QuorvinEditorLink* editorLink() const { return editorLink_; }

 private:
  enum Refresh : unsigned {
    kRefreshAll = 1u << 0,
    kRefreshControls = 1u << 1,
    kRefreshUnitMenu = 1u << 2,
    kRefreshLatencyMenu = 1u << 3,
    kRebuildLatencyMenu = 1u << 4,
    kRefreshBufferSizeLed = 1u << 5,
    kRefreshSampleRateLed = 1u << 6,
    kRefreshMultiBankMenu = 1u << 7,
    kRefreshMultiPatchMenu = 1u << 8,
    kRefreshSingleBankMenu = 1u << 9,
    kRefreshSinglePatchMenu = 1u << 10,
    kRefreshPatchMenus =
        kRefreshMultiBankMenu | kRefreshMultiPatchMenu | kRefreshSingleBankMenu | kRefreshSinglePatchMenu,
  };

  // Construction steps.
  void construct();
  void readHostProduct();
  void readEnvironmentSwitches();
  void buildPrograms();

  // Buffers and reports.
  void allocateBuffers(int frames);
  void releaseBuffers();
  // The module's learner of the host's cycle for blocks told as `announced`, its first
  // guess asked of the host (null inside the adapter, or when none is left).
  CycleLearner* attachLearner(int announced);
  // The host may answer audioMasterGetBlockSize anew once the block size is set again or
  // at a resume (its period changed): the learner of that answer.
  void followHostAnswer();
  // Asks the audio thread to start a fresh block at its next call.
  void requestCollectRestart();
  void reportInitialDelay(VstInt32 delay);
  // The delay, in frames, of blocks of `frames`: the latency in blocks of that size, or
  // in unit blocks when each host block is split (UnitBlocks.h).
  VstInt32 streamDelay(VstInt32 frames) const;
  void reportPendingDelay();

  // Processing (QuorvinProcessing.cpp): every call is collected into unit blocks.
  const VstTimeInfo* timeFor(VstTimeInfo& fallback);
  void collect(const StreamSettingsValue& settings, float** inputs, float** outputs, VstInt32 frames,
               const VstTimeInfo& time, ProcessLockGuard& lock);
  void applyCollectRestart();
  // Tells the host's cycle what this call shows.
  void followCycle(VstInt32 frames, const VstTimeInfo& time);
  // At the start of a block: the unit block it is collected into, changed from `frames`
  // when the learner says so from this block on (true then).
  bool followUnitBlock(int& frames);
  // The block begins `offset` frames into the call (`withinCall`: after another block
  // began in the same call): it joins the shared counter.
  void startBlock(const VstTimeInfo& time, VstInt32 offset, bool withinCall);
  // None of the replies to this instance's blocks before the one it is in plays.
  void silenceRepliesBeforeThisBlock();
  // The block goes out, `frames` of it with the host's audio, and ends its part: from
  // `source` (the host's two channels, either may be null) or, when that is null, from
  // the collected input. With `thenReceive` it drains the replies too and leaves the
  // stream lock held for fetchBlock's `received`.
  void sendBlock(const StreamSettingsValue& settings, int frames, const float* const* source, bool thenReceive = false);
  // Drains the replies (unless `received`: sendBlock did, and the stream lock is held) and
  // takes the one this block plays, into `target` (the host's outputs, either may be null)
  // or, when that is null, into the output buffers. In an offline render it first waits
  // for them, without the processing lock.
  void fetchBlock(const StreamSettingsValue& settings, float* const* target, ProcessLockGuard& lock,
                  bool received = false);
  // Offline renders (QuorvinOfflineRender.cpp): the unit blocks this instance asked for,
  // and the wait for the replies to those from `first` on that the block plays.
  void noteAsked(QuorvinClient::UnitBlocks parts, std::uint32_t last);
  void awaitReplies(const StreamSettingsValue& settings, QuorvinClient::UnitBlocks parts, std::uint32_t first,
                    ProcessLockGuard& lock);
  // How long after its request a unit answering within the latency has answered, in seconds.
  double replyDueAfter(QuorvinClient::UnitBlocks parts) const;
  void countBlock(bool played, bool audioEnabled);
  // Unit blocks and their parts (QuorvinBlockParts.cpp).
  QuorvinClient::UnitBlocks unitBlocks() const;
  void sendAudioParts(const StreamSettingsValue& settings, QuorvinClient::UnitBlocks parts, std::uint32_t first);
  // How many unit blocks back the reply a unit block plays lies.
  std::uint32_t replyBack(QuorvinClient::UnitBlocks parts) const;
  // Takes the replies to the unit blocks from `first` on, the latency earlier, into the
  // two channels of `target` (either may be null); false when one was missing (silence
  // in its place, as for a block asked for before the unit block last changed). With the
  // stream lock held: any instance's receive may be filing into the ring.
  bool fetchParts(const StreamSettingsValue& settings, QuorvinClient::UnitBlocks parts, std::uint32_t first,
                  float* const* target);
  // Each event goes with the unit block its frame falls in; the events are stamped already.
  void sendEventParts(const VstEvents& events, std::uint32_t unit, QuorvinClient::UnitBlocks parts,
                      std::uint32_t first);
  void saveEvents(const VstEvents& events, const StreamSettingsValue& settings);

  // Programs: what the host reads without the state lock.
  void publishProgramNames();

  // Unit selection and parameters.
  // Publishes the stream settings and the unit state after every change of either.
  void publishSettings();
  bool unitsKnown() const;
  void checkChannelBusy();
  void applyParameter(int index, float value);
  void applyPendingParameters();
  void setErrorFlags(bool first, bool second);

  // Exchanges with the unit.
  // `exchange` runs on the exchange thread with values it captured, never with this
  // instance; `apply` (may be empty) runs here, under the state lock, once it is done.
  void postExchange(std::function<void()> exchange, std::function<void()> apply);
  void applyExchangeResults();
  void startUnitCheck();
  void finishUnitCheck(std::uint32_t unit, bool answered);

  // A unit the checks let go of comes back (QuorvinComeback.cpp): while no unit is
  // chosen, it is asked again every tick at the address given for it, or, for a listed
  // unit, at the address it had while the list shows its name there, and chosen again once
  // it answers. Any choice of a unit, by the person, a program or the list, ends the wait;
  // so does a change of the list for a listed unit, which the list then finds by its name
  // when it lists it at the address it had. Its name at another address is a namesake the
  // person may choose (the unit menu shows that address), never taken by itself.
  enum class AwayUnit : std::uint8_t { kNone, kGivenAddress, kListedName };
  void letUnitGo();
  void forgetAwayUnit() { awayUnit_ = AwayUnit::kNone; }
  // The address to ask now; 0 when there is none (the name is not listed there).
  std::uint32_t awayUnitAddress() const;
  // The list entry of the unit's name at the address the named unit had (at any address
  // while it had none yet); -1 when there is none.
  int findNamedUnit() const;
  void startAwayCheck();
  void finishAwayCheck(std::uint64_t absence, bool answered);
  void bringBackAwayUnit();
  // selectUnit's steps, for the changes the person did not make: the name stays, so
  // that the unit list can find the unit again.
  void changeUnit(int index);
  // resolveUnit's steps once the unit is settled: `oldAddress` and `oldValid` are the
  // unit's address before the change.
  void settleResolvedUnit(bool found, std::uint32_t oldAddress, std::uint8_t oldValid);

  // The editor.
  void requestRefresh(unsigned what);
  void runRefreshes(unsigned what);
  // The thread the open editor lives on, else the one that made the plug-in.
  bool onGuiThread() const {
    const std::thread::id editor = editorThread_.load();
    return std::this_thread::get_id() == (editor != std::thread::id() ? editor : creatingThread_);
  }

  static std::int64_t idleClockSeconds();

  // Working state (GUI side, under stateMutex_).
  ProgramRecord working_{};
  // What the last preset chunk handed the host: it copies it after the call, while the idle
  // tick or the editor may change the working record.
  ProgramRecord presetChunk_{};
  std::unique_ptr<ProgramRecord[]> programs_;
  PublishedUnitState unitState_;
  mutable std::recursive_mutex stateMutex_;
  std::thread::id creatingThread_;
  std::atomic<std::thread::id> editorThread_{};
  QuorvinEditorLink* editorLink_ = nullptr;
  bool autoSelectArmed_ = true;
  bool unitErrorFirst_ = false;
  bool unitErrorSecond_ = false;
  int unitFailures_ = 0;
  std::int64_t lastUnitCheck_ = 0;
  std::int64_t nextPatchCheck_ = 0;
  ExchangeWorker::Owner exchangeOwner_ = 0;
  int unitChecksRunning_ = 0;
  AwayUnit awayUnit_ = AwayUnit::kNone;
  // The address the named unit had when it was last chosen or found by its name; 0 while
  // none is known (a name restored from a session). Kept while the unit is away.
  std::uint32_t namedUnitAddress_ = 0;
  std::uint32_t awayAddress_ = 0;
  // Counts the units let go of, so that the answer to an earlier absence is not taken
  // for the current one.
  std::uint64_t absences_ = 0;
  std::int64_t lastAwayCheck_ = 0;
  int patchChecksRunning_ = 0;
  win::UINT_PTR timerId_ = 0;
  int timeMode_ = 0;
  bool coalesce_ = false;
  CycleLearner* learner_ = nullptr;  // followed by cycle_, changed under the processing lock

  // Shared with the audio thread and the client library.
  StreamSettings settings_;
  // The block size the host announced, and the unit block it processes (CycleFrames),
  // which the audio thread changes between streaming operations.
  std::atomic<int> blockFrames_{0};
  std::atomic<int> unitFrames_{0};
  std::atomic<std::uint32_t> bufferCount_{0};
  std::atomic<int> latency_{0};
  std::atomic<bool> suspended_{true};
  std::atomic<bool> bufferSizeMismatch_{false};
  std::atomic<bool> sampleRateMismatch_{false};
  std::atomic<bool> serverListChanged_{false};
  std::atomic<std::uint32_t> receiveBufferNeeded_{0};
  std::atomic<std::uint32_t> sendBufferNeeded_{0};
  DropoutHysteresis hysteresis_;

  // Work collected on other threads for the creating thread.
  std::atomic<unsigned> pendingRefreshes_{0};
  std::atomic<unsigned> pendingParameters_{0};
  std::array<std::atomic<float>, kNumParams> pendingValues_{};
  std::atomic<VstInt32> pendingDelay_{-1};
  std::atomic<VstInt32> reportedDelay_{-1};
  std::atomic<std::int64_t> lastIdleTickNanos_{0};
  // Set by the GUI side, taken by the audio thread: the block buffers and position
  // belong to the audio thread, which restarts its block when it finds this.
  std::atomic<bool> collectRestart_{false};

  // Audio thread only.
  ReceiveRing ring_;
  bool lastBlockPlayed_ = false;
  // The unit block being collected: its input, the reply it plays, the frames so far, its
  // time, and where on the host's transport it began (what its cycle
  // shows of the host's block it belongs to).
  std::array<std::vector<float>, 2> coalesceIn_;
  std::array<std::vector<float>, 2> coalesceOut_;
  int coalescePos_ = 0;
  VstTimeInfo savedTimeInfo_{};
  double blockStartPosition_ = 0.0;
  bool blockStartKnown_ = false;
  CycleFrames cycle_;
  // The unit block changed (GUI side under the processing lock, or this thread): the
  // replies to blocks before the next one begun were asked for at another size, and one
  // may come back at this size with another stretch of audio. None of them plays; nor do
  // those before a block the instance was placed in by a guess (JoinBlock's guessedPast).
  bool unitBlockResized_ = false;
  bool olderRepliesSilent_ = false;
  std::uint32_t firstPlayableBlock_ = 0;
  // What the host answered to the process level in this call (HostPace tells whether it
  // renders ahead of real time); the unit blocks this instance asked for, each in its
  // receive slot (kNotAsked: none).
  VstInt32 processLevel_ = kVstProcessLevelUnknown;
  static constexpr std::uint64_t kNotAsked = ~std::uint64_t{0};
  std::array<std::uint64_t, ReceiveRing::kSlots> askedBlocks_ = [] {
    std::array<std::uint64_t, ReceiveRing::kSlots> blocks{};
    blocks.fill(kNotAsked);
    return blocks;
  }();
  std::unique_ptr<MidiEventList<kSaveMidiEventLimit>> saveList_;
  // The events saveList_ holds, here so that a block without MIDI leaves the list's own
  // memory, far from this object, untouched.
  int savedEvents_ = 0;
  std::unique_ptr<ProcessTraces> traces_;

  // The large tables last, so that what a block reads lies within a page or two of the
  // object's start rather than on both sides of them: after every datagram sent, each
  // page costs a TLB walk again where system calls flush it (QUORVIN_AUDIO_PATH).
  PublishedProgramNames programNames_;  // GUI side
  MidiEventList<256> forwardList_;      // audio thread

  friend class ProcessTraces;
};
