#pragma once
// What a plug-in built on the frame provides to the entry glue, and what the glue
// offers back. The glue exports "main" and "VSTPluginMain".
#include "vst/vst24.h"
#include "win/types.h"

class AudioEffect;

// Defined by each plug-in: its object for one host instance, or null.
AudioEffect* createEffectInstance(audioMasterCallback audioMaster);

// A constructor that caught a failure reports it here; the entry then deletes the object
// and answers null. The flag belongs to the constructing thread, so two hosts' threads
// creating instances at once cannot see each other's failures.
void reportConstructionFailure();
bool constructionFailed();

// The plug-in's own module, from which the toolkit loads its resources.
win::HMODULE pluginModule();
