/*
 * Rebuilds the stream a unit was fed from the audio datagrams it received. The blocks are sorted
 * by sequence number, then joined until one is missing or has the wrong shape; what came before
 * the gap is kept. Samples and transport flags grow together, so call n starts at frame n *
 * blockFrames.
 */
#include "FedStream.h"

#include <algorithm>
#include <cstdint>

#include "codec/Datagrams.h"
#include "vst/vst24.h"

namespace testsupport {

FedStream FedStream::FromReceived(const std::vector<simunit::ReceivedDatagram>& audio, long blockFrames) {
  FedStream stream;
  stream.blockFrames = blockFrames;
  std::vector<const unitcodec::AudioDatagram*> blocks;
  for (const auto& datagram : audio)
    if (datagram.audio) blocks.push_back(&*datagram.audio);
  std::sort(blocks.begin(), blocks.end(),
            [](const auto* a, const auto* b) { return a->head.sequence < b->head.sequence; });
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const unitcodec::AudioDatagram& block = *blocks[i];
    // The first block may carry any number; after it, sequences 7, 8, 10 keep two calls and name 9
    // as the gap.
    if (i > 0 && block.head.sequence != blocks[i - 1]->head.sequence + 1) {
      stream.gap = "the unit has no block " + std::to_string(blocks[i - 1]->head.sequence + 1);
      break;
    }
    if (block.frames != blockFrames || block.channelCount != 2) {
      stream.gap = "block " + std::to_string(block.head.sequence) + " holds " + std::to_string(block.frames) +
                   " frames of " + std::to_string(block.channelCount) + " channels";
      break;
    }
    for (long frame = 0; frame < blockFrames; ++frame)
      for (std::size_t channel = 0; channel < 2; ++channel)
        stream.samples.push_back(block.Sample(channel, static_cast<std::size_t>(frame)));
    stream.playing.push_back((block.head.time.flags & kVstTransportPlaying) != 0);
  }
  return stream;
}

// Searches from the end; an empty stream gives -1 as well.
long FedStream::LastPlayingCall() const {
  for (long call = static_cast<long>(playing.size()) - 1; call >= 0; --call)
    if (playing[static_cast<std::size_t>(call)]) return call;
  return -1;
}

}  // namespace testsupport
