// The exported entry of a plug-in built on the frame. Compiled into each plug-in, not
// into the frame library, so that the exports land in the plug-in itself.
#include "vst/PluginEntry.h"

#include "vst/AudioEffect.h"
#include "win/module.h"

namespace {

thread_local bool t_constructionFailed = false;
win::HMODULE g_module = nullptr;

// The library counterpart of the system's DLL entry: remember our own module.
__attribute__((constructor)) void rememberModule() {
  g_module = win::ModuleFromAddress(reinterpret_cast<const void*>(&rememberModule));
}

AEffect* createEffect(audioMasterCallback audioMaster) {
  if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
  t_constructionFailed = false;
  AudioEffect* effect = nullptr;
  try {
    effect = createEffectInstance(audioMaster);
  } catch (...) {
    // Nothing may unwind into the host.
    return nullptr;
  }
  if (!effect) return nullptr;
  if (t_constructionFailed) {
    t_constructionFailed = false;
    delete effect;
    return nullptr;
  }
  return effect->getAeffect();
}

}  // namespace

void reportConstructionFailure() { t_constructionFailed = true; }
bool constructionFailed() { return t_constructionFailed; }
win::HMODULE pluginModule() { return g_module; }

// A C++ function cannot be called main with this signature; the assembler label gives
// the exported symbol that name.
extern "C" __attribute__((visibility("default"))) AEffect* pluginMainEntry(audioMasterCallback audioMaster) __asm__(
    "main");
extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback audioMaster);

AEffect* pluginMainEntry(audioMasterCallback audioMaster) { return createEffect(audioMaster); }
AEffect* VSTPluginMain(audioMasterCallback audioMaster) { return createEffect(audioMaster); }
