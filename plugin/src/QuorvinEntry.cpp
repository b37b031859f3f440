// The plug-in module's object for one host instance.
#include <new>

#include "Quorvin.h"
#include "vst/PluginEntry.h"

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) { return new (std::nothrow) Quorvin(audioMaster); }
