#pragma once
// What the host tells a plug-in about itself.
#include <map>
#include <string>

#include "vst/vst24.h"

namespace vsthost {

struct HostSettings {
  VstIntPtr version = kVstVersion;  // answer to audioMasterVersion; 0 poses as a host too old
  std::string vendor = "Pelorin";
  std::string product = "pelorin-vst-host";
  VstInt32 vendorVersion = 1000;
  float sampleRate = 44100.0f;
  VstInt32 blockSize = 512;
  // Answer to audioMasterGetBlockSize; 0 answers blockSize. A host may tell a plug-in one
  // size and answer the frames it really processes (Qtractor tells 1024, answers 256).
  VstInt32 answeredBlockSize = 0;
  VstInt32 inputLatency = 0;
  VstInt32 outputLatency = 0;
  // The answer to audioMasterGetCurrentProcessLevel: kVstProcessLevelRealtime for a host
  // playing to a device, kVstProcessLevelOffline for one rendering as fast as it can (an
  // export); by default what a host answers on a thread that is not its audio thread.
  VstInt32 processLevel = kVstProcessLevelUser;
  // audioMasterIdle pumps the platform's queue; off, the host stands for an outside host,
  // which knows nothing of that queue.
  bool pumpsQueue = true;
  // audioMasterCanDo answers; texts not listed answer 0.
  std::map<std::string, VstIntPtr> canDo = {
      {"sendVstEvents", 1},       {"sendVstMidiEvent", 1}, {"sendVstTimeInfo", 1}, {"receiveVstEvents", 1},
      {"receiveVstMidiEvent", 1}, {"sizeWindow", 1},       {"supplyIdle", 1},      {"startStopProcess", 1},
  };
};

// One call of the plug-in into the host, as recorded.
struct HostCall {
  VstInt32 opcode;
  VstInt32 index;
  VstIntPtr value;
  float opt;
  std::string text;  // the text the call carried (audioMasterCanDo)
};

}  // namespace vsthost
