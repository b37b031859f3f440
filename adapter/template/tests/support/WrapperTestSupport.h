#pragma once
// Loading test plug-in variants through the host object, and reading what they saw.
#include <string>

#include "CPluginWrapper.h"
#include "TestPluginTrace.h"
#include "test_support.h"

inline std::string VariantPath(const std::string& variant) { return testsupport::BinDir() + "/vst_" + variant + ".so"; }

inline TestPluginTrace* TraceOf(CPluginWrapper& wrapper) {
  return reinterpret_cast<TestPluginTrace*>(wrapper.Dispatcher(effVendorSpecific, kTestTraceIndex, 0, nullptr, 0.0f));
}

inline AEffect* EffectOf(CPluginWrapper& wrapper) {
  return reinterpret_cast<AEffect*>(wrapper.Dispatcher(effVendorSpecific, kTestEffectIndex, 0, nullptr, 0.0f));
}
