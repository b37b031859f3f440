#pragma once
// The identity and shape of each test plug-in variant. Every variant is the same
// source compiled with one definition TEST_PLUGIN_VARIANT_<NAME>; a new variant adds
// its block here and its behaviour under the same definition in TestPlugin.cpp.
#include "vst/vst24.h"

struct VariantTraits {
  VstInt32 uniqueId;
  const char* effectName;
  const char* productName;
  VstInt32 numInputs;
  VstInt32 numOutputs;
};

#if defined(TEST_PLUGIN_VARIANT_GAIN)
inline constexpr VariantTraits kVariant{CCONST('P', 'g', 'G', 'n'), "Pelorin Test Gain", "Test Gain", 2, 2};
#else
#error "define one TEST_PLUGIN_VARIANT_<NAME>"
#endif
