/*
 * Computes each sample from its frame number alone, so that the file written and the later search
 * for a frame agree bit for bit.
 */
#include "SignatureClip.h"

#include <sndfile.h>

#include <cstddef>
#include <cstdlib>
#include <vector>

namespace testsupport {

float SignatureClip::Sample(long frame, int channel) const {
  if (frame < soundStart || frame >= soundEnd) return 0.0f;
  // A prime period far past any delay a test looks for, the channels apart in it.
  const long step = (frame + channel * 7919) % 16381 + 1;
  // `step` runs from 1 to 16381, so a sounding sample is never zero and stays below 0.5. At frame
  // 0 the channels have steps 1 and 7920.
  const float magnitude = static_cast<float>(step) / 32768.0f;
  // The period is odd, so one period later the sign is the opposite; only after two does a sample
  // repeat.
  return frame % 2 ? -magnitude : magnitude;
}

bool SignatureClip::Write(const std::string& path, int sampleRate) const {
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  std::vector<float> samples(2 * static_cast<std::size_t>(frames));
  for (long frame = 0; frame < frames; ++frame)
    for (int channel = 0; channel < 2; ++channel)
      samples[2 * static_cast<std::size_t>(frame) + channel] = Sample(frame, channel);
  const sf_count_t written = sf_writef_float(file, samples.data(), frames);
  return sf_close(file) == 0 && written == frames;
}

long SignatureClip::NegatedFrameOf(float left, float right, long near) const {
  // On a tie the earlier frame stays, as only a strictly nearer one replaces it.
  long found = -1;
  for (long frame = soundStart; frame < soundEnd; ++frame)
    if (-Sample(frame, 0) == left && -Sample(frame, 1) == right &&
        (found < 0 || std::labs(frame - near) < std::labs(found - near)))
      found = frame;
  return found;
}

}  // namespace testsupport
