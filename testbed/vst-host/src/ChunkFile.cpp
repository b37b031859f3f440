/*
 * Moves a plug-in's state between a host and a file, as a bank or a single preset. The bytes pass
 * through unchanged. An empty chunk is refused before the file is opened, so that an existing file
 * is not truncated for nothing.
 */
#include "ChunkFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "FileBytes.h"

namespace vsthost {

bool ChunkFile::save(VstHost& host, const std::string& path, bool preset, std::string& error) {
  std::vector<unsigned char> bytes = host.getChunk(preset);
  if (bytes.empty()) {
    error = "the plug-in gave no chunk";
    return false;
  }
  return write(path, bytes, error);
}

bool ChunkFile::restore(VstHost& host, const std::string& path, bool preset, std::string& error) {
  std::vector<unsigned char> bytes;
  if (!read(path, bytes, error)) return false;
  if (host.setChunk(bytes, preset) == 0) {
    error = path + ": the plug-in refused it as its " + (preset ? "preset" : "bank");
    return false;
  }
  return true;
}

bool ChunkFile::write(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // After a failed open this write does nothing and the stream stays failed, so the one test below
  // covers both steps.
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool ChunkFile::read(const std::string& path, std::vector<unsigned char>& bytes, std::string& error) {
  return ReadFileBytes(path, bytes, error);
}

}  // namespace vsthost
