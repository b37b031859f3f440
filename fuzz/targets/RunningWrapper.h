#pragma once
// A host object with a test plug-in loaded and running, as the fuzz targets that feed it
// states and files keep it for the whole run.
#include <cstdlib>

#include "CPluginWrapper.h"

inline CPluginWrapper* RunningWrapper(const char* path) {
  auto* wrapper = new CPluginWrapper();
  if (!wrapper->Load(path)) std::abort();
  wrapper->SetSampleRate(48000.0f);
  wrapper->SetBlockSize(64);
  wrapper->Resume();
  return wrapper;
}
