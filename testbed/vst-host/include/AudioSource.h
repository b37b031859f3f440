#pragma once
// Audio the host feeds a plug-in, handed out in pieces: a sound file read as it goes, a
// generated signal, or audio already in memory.
#include <cstddef>
#include <vector>

namespace vsthost {

class AudioSource {
 public:
  virtual ~AudioSource() = default;
  virtual int channels() const = 0;
  virtual int sampleRate() const = 0;
  // The whole length, as far as it is known before reading (a file's header).
  virtual std::size_t frames() const = 0;
  // The next `frames` frames into planar[c] (each with room for them); fewer only at the
  // end, 0 after it.
  virtual std::size_t read(const std::vector<float*>& planar, std::size_t frames) = 0;
};

}  // namespace vsthost
