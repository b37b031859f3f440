#pragma once
// Saving a plug-in's chunk to a file and restoring it, as a host stores a project.
#include <string>
#include <vector>

#include "VstHost.h"

namespace vsthost {

class ChunkFile {
 public:
  static bool save(VstHost& host, const std::string& path, bool preset, std::string& error);
  static bool restore(VstHost& host, const std::string& path, bool preset, std::string& error);
  // A file's whole bytes, written and read back; false with a reason in `error`.
  static bool write(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error);
  static bool read(const std::string& path, std::vector<unsigned char>& bytes, std::string& error);
};

}  // namespace vsthost
