// A plug-in for the entry's tests: the host's product string tells its construction
// how to go wrong.
#include <cstring>
#include <new>
#include <stdexcept>

#include "vst/AudioEffectX.h"
#include "vst/PluginEntry.h"

namespace {

struct ProbeEffect : AudioEffectX {
  explicit ProbeEffect(audioMasterCallback master) : AudioEffectX(master, 1, 0) {}
  void processReplacing(float**, float**, VstInt32) override {}
};

}  // namespace

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) {
  char product[kVstMaxProductStrLen + 1] = {};
  audioMaster(nullptr, audioMasterGetProductString, 0, 0, product, 0.0f);
  if (std::strcmp(product, "null") == 0) return nullptr;
  if (std::strcmp(product, "throw") == 0) throw std::runtime_error("construction failed");
  auto* effect = new ProbeEffect(audioMaster);
  if (std::strncmp(product, "fail", 4) == 0) {
    reportConstructionFailure();
    // "fail-wait": the host holds this thread here while another thread creates an instance.
    if (std::strcmp(product, "fail-wait") == 0) audioMaster(nullptr, audioMasterIdle, 0, 0, nullptr, 0.0f);
  }
  return effect;
}
