#pragma once
// What a test plug-in saw of its host. In-process, a host reads it through the
// dispatcher: effVendorSpecific with index kTestTraceIndex answers a pointer to it
// (kTestEffectIndex answers the AEffect; kTestAutomateIndex makes the plug-in move parameter
// `value` to `opt` as a user would, between a begin and an end of the edit, and tell its
// host; kTestWaitIndex with value 1 makes every later processing call wait in a read of a
// pipe, a cancellation point, until value 0 ends the waiting and releases a waiting call;
// value 2 answers 1 while a processing call waits; kTestSendIndex makes every later
// processing call send its host `value` batches of `opt` MIDI notes, one
// audioMasterProcessEvents each: note i of batch b has status 0x90 | b, key i % 128, velocity
// i / 128 + 1 and deltaFrames i; kTestProgramIndex makes the self-program variant select
// program `value` on its own and tell its host with audioMasterUpdateDisplay: at once on the
// calling thread for opt 0, from a thread of its own that the call waits for for opt 1, in its
// next processing call for opt 2). Across processes, every dispatcher call is also appended as
// "<opcode> <index> <value>" to the file named by kTestTraceVariable.
#include <atomic>
#include <cstdint>

#include "vst/vst24.h"

inline constexpr VstInt32 kTestTraceIndex = CCONST('P', 'T', 'r', 'c');
inline constexpr VstInt32 kTestEffectIndex = CCONST('P', 'E', 'f', 'f');
inline constexpr VstInt32 kTestAutomateIndex = CCONST('P', 'A', 'u', 't');
inline constexpr VstInt32 kTestWaitIndex = CCONST('P', 'W', 'a', 'i');
inline constexpr VstInt32 kTestSendIndex = CCONST('P', 'S', 'n', 'd');
inline constexpr VstInt32 kTestProgramIndex = CCONST('P', 'P', 'r', 'g');
inline constexpr const char* kTestTraceVariable = "PELORIN_TEST_PLUGIN_TRACE";

struct TestPluginTrace {
  static constexpr int kMaxOpcodes = 4096;
  static constexpr int kMaxEvents = 4096;

  int opcodes[kMaxOpcodes];
  int opcodeCount;
  float sampleRate;
  int blockSize;
  int resumed;  // last effMainsChanged value
  int idleCalls;
  int processCalls;
  int accumulatingCalls;
  int lastFrames;
  int eventBlocks;
  int eventCount;
  int eventTypes[kMaxEvents];
  int eventByteSizes[kMaxEvents];
  int eventDeltas[kMaxEvents];
  unsigned char eventBytes[kMaxEvents][4];
  bool haveTime;
  VstTimeInfo lastTime;  // what audioMasterGetTime answered in the last processed block
  std::uint64_t processThread;
  void* editorParent;
  bool editorParentWasWindow;  // a live window of the platform layer when handed over
  VstIntPtr editorSizeAnswer;
  AEffect* lastEffect;  // of the plug-in made last by this module
  // What the strict variant counts of its host's breaches of the VST protocol, each also
  // written to standard error as a plug-in's failed assertion: processing while suspended
  // (or before the first resume), a block longer than the block size, a block size below 1,
  // a suspend while suspended, a resume while resumed, a first rate other than the one the
  // host answered while the plug-in was made. Counted from any thread.
  std::atomic<int> processWhileSuspended;
  std::atomic<int> oversizeBlocks;
  std::atomic<int> blockSizeBelowOne;
  std::atomic<int> suspendWithoutResume;
  std::atomic<int> resumeWhileResumed;
  std::atomic<int> rateOtherThanWhenMade;
  // The largest magnitude the wide variant read from its inputs beyond the first two.
  std::atomic<float> extraInputPeak;
  int automations;      // gains the automating variant reported from its processing
  float lastAutomated;  // the last of them

  int Count(int opcode) const {
    int n = 0;
    for (int i = 0; i < opcodeCount && i < kMaxOpcodes; ++i) n += opcodes[i] == opcode;
    return n;
  }
};
