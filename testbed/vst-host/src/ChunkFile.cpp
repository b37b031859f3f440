#include "ChunkFile.h"

#include <fstream>
#include <iterator>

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
    error = "the plug-in refused the chunk";
    return false;
  }
  return true;
}

bool ChunkFile::write(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

bool ChunkFile::read(const std::string& path, std::vector<unsigned char>& bytes, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace vsthost
