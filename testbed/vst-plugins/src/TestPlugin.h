#pragma once
// The test plug-in: one "Gain" parameter per program, programs with names, and its
// state as a chunk. Variants change its identity and add behaviour (VariantTraits.h).
#include <atomic>
#include <cstdint>
#include <vector>

#include "VariantTraits.h"
#include "vst/AudioEffectX.h"

class TestPlugin : public AudioEffectX {
 public:
  static constexpr VstInt32 kNumPrograms = kVariant.numPrograms;
  // A plug-in without programs still keeps its settings in one.
  static constexpr VstInt32 kStoredPrograms = kNumPrograms > 0 ? kNumPrograms : 1;
  static constexpr VstInt32 kNumParams = kVariant.muteParam ? 2 : 1;
  static constexpr VstInt32 kGainParam = 0;
  static constexpr VstInt32 kMuteParam = 1;

  explicit TestPlugin(audioMasterCallback audioMaster);
  ~TestPlugin() override;

  VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;
  void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
  void process(float** inputs, float** outputs, VstInt32 sampleFrames) override;
  VstInt32 processEvents(VstEvents* events) override;
  bool getParameterProperties(VstInt32 index, VstParameterProperties* p) override;
  void setParameter(VstInt32 index, float value) override;
  float getParameter(VstInt32 index) override;
  void getParameterName(VstInt32 index, char* text) override;
  void getParameterLabel(VstInt32 index, char* text) override;
  void getParameterDisplay(VstInt32 index, char* text) override;

  void setProgram(VstInt32 program) override;
  void setProgramName(char* name) override;
  void getProgramName(char* name) override;
  bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;

  VstInt32 getChunk(void** data, bool isPreset) override;
  VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;

  bool getEffectName(char* name) override;
  bool getVendorString(char* text) override;
  bool getProductString(char* text) override;
  VstInt32 getVendorVersion() override { return 1000; }

 private:
  struct Program {
    char name[kVstMaxProgNameLen];  // always terminated
    float gain;
  };
  // Chunk: a head, then the programs (one for a preset, all for a bank).
  struct ChunkHead {
    VstInt32 magic;
    VstInt32 version;
    VstInt32 count;
    VstInt32 current;
  };

  static constexpr VstInt32 kMaxSentEvents = 64;
  // VstEvents with room for every event sent on in one block.
  struct SentEvents {
    VstInt32 numEvents;
    VstIntPtr reserved;
    VstEvent* events[kMaxSentEvents];
  };
  static constexpr VstInt32 kMaxBatchEvents = 1024;
  struct BatchEvents {
    VstInt32 numEvents;
    VstIntPtr reserved;
    VstEvent* events[kMaxBatchEvents];
  };

  // The variant that insists throws for an index it does not report.
  void insistOnReportedIndex(VstInt32 opcode, VstInt32 index, VstIntPtr value);
  void recordTime();
  // Waiting for a release, as a plug-in waiting for its own worker would.
  VstIntPtr controlWaiting(VstIntPtr value);
  void waitIfAsked();
  // The batches of notes a test asked for, one host call each.
  void sendBatches();
  // The self-program variant: a program taken on its own (`when`: 0 at once, 1 from a thread
  // of its own, 2 in the next processing call), then a display update.
  VstIntPtr selectOwnProgram(VstIntPtr program, float when);
  void takeProgram(VstInt32 program);
  // The strict variant's checks of its host.
  void breach(std::atomic<int>& count, const char* expected);
  void checkBlock(VstInt32 sampleFrames);
  void automateFromProcessing();
  void sendTransposed(const VstEvents* events);
  float sample(float in, VstInt32 channel, VstInt32 frame);
  // The fixed-block variant's buffer: one frame in, then the mean taken off the call's output.
  void takeIntoBuffer(const float* in);
  void takeBufferMeanOff(float** outputs, VstInt32 sampleFrames);
  // The host may set the gain from its main thread while a block reads or automates it.
  float Gain() { return std::atomic_ref<float>(programs_[curProgram].gain).load(); }

  Program programs_[kStoredPrograms];
  float mute_ = 0.0f;
  // The instrument's tone: starts at a note-on's deltaFrames.
  bool sounding_ = false;
  VstInt32 noteStart_ = -1;
  double phase_ = 0.0;
  // Counted per plug-in object, so each copy fails after its own good blocks.
  int blocksProcessed_ = 0;
  int automationStep_ = 0;
  std::vector<unsigned char> chunk_;
  // Set by the host's main thread, read by its audio thread.
  std::atomic<bool> active_{false};
  std::atomic<VstInt32> blockSize_{0};
  // What the host answered for its rate while the plug-in was made (0: no answer), until
  // the host first sets the rate.
  VstIntPtr rateWhenMade_ = 0;
  bool rateSet_ = false;
  // The fixed-block variant's inputs of the last buffer's length, per channel, and their sums.
  std::vector<std::vector<float>> buffer_;
  std::vector<double> bufferSums_;
  std::size_t bufferAt_ = 0;
  // The delaying variant's outputs still to play, per channel: frame i at i mod its length.
  std::vector<std::vector<float>> delayLine_;
  std::size_t delayAt_ = 0;
  VstMidiEvent sentEvents_[kMaxSentEvents] = {};
  SentEvents sent_ = {};
  // A byte written to the pipe releases a waiting processing call.
  int waitPipe_[2] = {-1, -1};
  std::atomic<bool> waitAsked_{false};
  std::atomic<bool> waiting_{false};
  // The program the next processing call takes on its own; -1: none.
  std::atomic<VstInt32> programAsked_{-1};
  std::atomic<int> batches_{0};
  std::atomic<int> batchSize_{0};
  VstMidiEvent batchEvents_[kMaxBatchEvents] = {};
  BatchEvents batch_ = {};
};
