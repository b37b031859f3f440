#pragma once
// What the unit plays back: its processing of the input it received for a block,
// plus the notes sounding at each of its frames.

#include <cstdint>

#include "codec/Datagrams.h"
#include "sim/BlockStore.h"
#include "sim/NoteTracker.h"
#include "sim/UnitConfig.h"

namespace simunit {

struct RenderSettings {
  float gain = -1.0f;
  AudioProcessor processor;
  std::uint32_t delayBlocks = 0;
  NoteVoice noteVoice = NoteVoice::Held;
};

class BlockRenderer {
 public:
  void TakeAudio(const unitcodec::AudioDatagram& audio) { inputs_.Store(audio); }
  void TakeMidi(const unitcodec::MidiDatagram& midi) { notes_.Add(midi); }

  // Brings the notes up to the request's block; called once per request before rendering.
  void BeginRequest(std::uint32_t sequence) { notes_.Advance(sequence); }
  // The answer to `request` for one channel: the block `delayBlocks` before it.
  unitcodec::AudioDatagram Render(const unitcodec::AudioRequestDatagram& request, unsigned channel,
                                  const RenderSettings& settings) const;

 private:
  BlockStore inputs_;
  NoteTracker notes_;
};

}  // namespace simunit
