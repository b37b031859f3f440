/*
 * Presents an AudioData through the AudioSource interface, with the read position kept in the
 * source, so several sources can share the same audio.
 */
#pragma once
// Audio already in memory, handed out as a source.
#include "AudioData.h"
#include "AudioSource.h"

namespace vsthost {

class AudioDataSource : public AudioSource {
 public:
  explicit AudioDataSource(const AudioData& audio) : audio_(audio) {}

  int channels() const override { return static_cast<int>(audio_.channels.size()); }
  int sampleRate() const override { return audio_.sampleRate; }
  std::size_t frames() const override { return audio_.frames(); }
  std::size_t read(const std::vector<float*>& planar, std::size_t frames) override;

 private:
  // A reference, not a copy: the AudioData must outlive this source.
  const AudioData& audio_;
  std::size_t at_ = 0;
};

}  // namespace vsthost
