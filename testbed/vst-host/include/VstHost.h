#pragma once
// A VST 2.4 host for tests and the command-line host: loads one plug-in module,
// answers its audioMaster calls from HostSettings, records them, and drives the
// plug-in with guarded buffers so that writes out of bounds are reported.
#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "GuardedBuffer.h"
#include "HostSettings.h"
#include "HostTime.h"
#include "vst/vst24.h"
#include "win/types.h"

namespace vsthost {

struct ParameterInfo {
  VstInt32 index;
  std::string name, label, display;
  float value;
};

class VstHost {
 public:
  explicit VstHost(HostSettings settings = {});
  ~VstHost();

  VstHost(const VstHost&) = delete;
  VstHost& operator=(const VstHost&) = delete;

  // Loads the module and calls its entry ("main", "Main", then "VSTPluginMain"). False
  // with error() set when the module, the entry or the effect is missing or invalid.
  bool load(const std::string& path);
  // effOpen, the sample rate and block size of the settings.
  void open();
  // Suspends when running, closes the editor, effClose, frees the module.
  void unload();

  AEffect* effect() const { return effect_; }
  const std::string& error() const { return error_; }
  const std::string& entryName() const { return entryName_; }
  HostSettings& settings() { return settings_; }
  HostTime& time() { return time_; }

  VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f);
  // Texts are fetched into guarded buffers; what the plug-in wrote, up to the terminator.
  std::string fetchText(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, const char* what = "text");

  void setSampleRate(float rate);
  void setBlockSize(VstInt32 frames);
  void resume();
  void suspend();
  bool running() const { return running_; }

  // MIDI for the next block.
  void queueMidi(unsigned char status, unsigned char data1, unsigned char data2, VstInt32 deltaFrames = 0);
  // One block: queued events, then processReplacing. Channels missing from `inputs`
  // get silence; `outputs` receives numOutputs channels of `frames` samples.
  void processBlock(const std::vector<const float*>& inputs, std::vector<std::vector<float>>& outputs, VstInt32 frames);

  std::vector<ParameterInfo> parameters();
  std::vector<std::string> programs();

  // Chunks: the plug-in's bytes, copied out; setting passes a guarded copy.
  std::vector<unsigned char> getChunk(bool preset);
  VstIntPtr setChunk(const std::vector<unsigned char>& bytes, bool preset);

  // Editor on a headless parent (null now); opening answers the plug-in's result.
  bool openEditor(void* parent = nullptr);
  void idleEditor();
  void closeEditor();
  bool editorOpen() const { return editorOpen_; }
  ERect editorRect() const { return editorRect_; }
  // Pumps the platform's queue of this thread for at most maxMs of clock time.
  void pump(unsigned maxMs = 0);

  std::vector<HostCall> calls() const;
  std::vector<HostCall> callsOf(VstInt32 opcode) const;
  void clearCalls();
  // On by default. Off, the host answers without recording, so a timed loop of
  // processReplacing neither allocates nor takes the host's lock for its calls.
  void setRecordingCalls(bool recording) { recordingCalls_ = recording; }
  // On by default. Off, time queries (a few a block) are only counted, so that a long run's
  // record does not grow with its length.
  void setRecordingTimeQueries(bool recording) { recordingTimeQueries_ = recording; }
  std::size_t timeQueries() const { return timeQueries_.load(std::memory_order_relaxed); }
  bool wantsMidi() const { return wantsMidi_; }
  // The effect's initialDelay as read at each audioMasterIOChanged.
  std::vector<VstInt32> reportedDelays() const;
  // Labels of every buffer whose guards were found damaged.
  std::vector<std::string> guardDamage() const;

  // The audioMaster the host gives its plug-ins.
  static VstIntPtr audioMaster(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

 private:
  VstIntPtr answer(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
  void record(HostCall call);
  void checkGuards(const GuardedBuffer& buffer, const std::string& label);
  void prepareBuffers(VstInt32 frames);

  HostSettings settings_;
  HostTime time_;
  win::HMODULE module_ = nullptr;
  AEffect* effect_ = nullptr;
  std::string error_;
  std::string entryName_;
  bool running_ = false;
  bool editorOpen_ = false;
  ERect editorRect_{};
  std::atomic<bool> wantsMidi_{false};
  std::atomic<bool> recordingCalls_{true};
  std::atomic<bool> recordingTimeQueries_{true};
  std::atomic<std::size_t> timeQueries_{0};
  bool inIdle_ = false;

  std::vector<GuardedBuffer> inputBuffers_, outputBuffers_;
  std::vector<float*> inputPointers_, outputPointers_;
  std::vector<VstMidiEvent> pendingMidi_;
  std::vector<unsigned char> eventsBlock_;

  mutable std::mutex mutex_;
  std::vector<HostCall> calls_;
  std::vector<std::string> guardDamage_;
  std::vector<VstInt32> reportedDelays_;
};

}  // namespace vsthost
