/*
 * Reads a whole sound file into interleaved floats; `read` stays false when the file cannot be
 * opened or yields fewer frames than its header gives.
 */
#include "ExportedWave.h"

namespace testsupport {

ExportedWave ExportedWave::Read(const std::string& path) {
  ExportedWave file;
  SNDFILE* sound = sf_open(path.c_str(), SFM_READ, &file.info);
  if (!sound) return file;
  file.samples.resize(static_cast<std::size_t>(file.info.frames * file.info.channels));
  file.read = sf_readf_float(sound, file.samples.data(), file.info.frames) == file.info.frames;
  sf_close(sound);
  return file;
}

}  // namespace testsupport
