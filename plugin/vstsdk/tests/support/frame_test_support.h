#pragma once
// A host callback that records every call and answers from a table the test sets, a plain
// one-parameter effect and a dispatcher call through the effect record.
#include <map>
#include <vector>

#include "vst/AudioEffectX.h"
#include "vst/vst24.h"

namespace frametest {

struct Call {
  VstInt32 opcode;
  VstInt32 index;
  VstIntPtr value;
  void* ptr;
  float opt;
};

struct RecordingHost {
  std::vector<Call> calls;
  std::map<VstInt32, VstIntPtr> answers;

  // Cleared on every fetch: each test starts with a host that has seen nothing.
  static RecordingHost& fresh() {
    RecordingHost& host = instance();
    host.calls.clear();
    host.answers.clear();
    return host;
  }
  static RecordingHost& instance() {
    static RecordingHost host;
    return host;
  }
  static VstIntPtr callback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
    RecordingHost& host = instance();
    host.calls.push_back({opcode, index, value, ptr, opt});
    auto it = host.answers.find(opcode);
    return it == host.answers.end() ? 0 : it->second;
  }
  int count(VstInt32 opcode) const {
    int n = 0;
    for (const auto& c : calls) n += c.opcode == opcode;
    return n;
  }
};

struct Effect : AudioEffectX {
  explicit Effect(audioMasterCallback master) : AudioEffectX(master, 1, 1) {}
  void processReplacing(float**, float**, VstInt32) override {}
};

inline VstIntPtr dispatch(AudioEffect& e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                          float opt = 0.0f) {
  AEffect* record = e.getAeffect();
  return record->dispatcher(record, opcode, index, value, ptr, opt);
}

}  // namespace frametest
