#pragma once
// A generated test signal (SignalGenerator's) handed out a piece at a time, so that a long
// one is never held whole.
#include "AudioSource.h"
#include "SignalGenerator.h"

namespace vsthost {

class SignalSource : public AudioSource {
 public:
  SignalSource(Signal signal, int channels, std::size_t frames, int sampleRate)
      : signal_(signal), channels_(channels), frames_(frames), rate_(sampleRate) {}

  int channels() const override { return channels_; }
  int sampleRate() const override { return rate_; }
  std::size_t frames() const override { return frames_; }
  std::size_t read(const std::vector<float*>& planar, std::size_t frames) override;

 private:
  Signal signal_;
  int channels_;
  std::size_t frames_;
  int rate_;
  std::size_t at_ = 0;
};

}  // namespace vsthost
