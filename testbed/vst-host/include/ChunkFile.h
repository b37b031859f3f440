#pragma once
// Saving a plug-in's chunk to a file and restoring it, as a host stores a project.
#include <string>

#include "VstHost.h"

namespace vsthost {

class ChunkFile {
 public:
  static bool save(VstHost& host, const std::string& path, bool preset, std::string& error);
  static bool restore(VstHost& host, const std::string& path, bool preset, std::string& error);
};

}  // namespace vsthost
