#pragma once
// Renders whole signals through a hosted process on the library's render path, one block
// after another on the main thread, as a host's engine would on its audio thread: every
// block has the chosen size but the signal's last, which has the frames left (the host's
// buffer size stays, so that a process does not take it for a change of the block size),
// the MIDI of a block waits in the process's input node with its offset in the block, and
// the main thread's queue is pumped between blocks.
//
// Before the signal starts, the engine runs one block of silence at the chosen size and
// the main thread idles: a process that applies a new block size on its idle tick (the
// adapter) is then ready for the signal's first sample.
//
// As fast as it goes by default; in real time, each block is due when the one before it
// would have played, as an audio device asks, the main thread's queue pumped meanwhile.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "AudioData.h"
#include "HostedProcess.h"
#include "MidiMessage.h"

namespace rtashost {

class ProcessRenderer {
 public:
  // `outputs` is the number of outputs of the process's type: its aux output ports (a
  // plug-in with more outputs than the type has) are rendered, not written.
  ProcessRenderer(HostedProcess& process, std::int32_t blockFrames, std::int32_t outputs, bool realtime = false)
      : m_process(process), m_block(blockFrames), m_outputs(outputs), m_realtime(realtime) {}

  // Output has one channel per output of the type and the input's length; input channels beyond
  // the input ports are left out and missing ones are silent. A `stop` that turns non-zero
  // (a signal's number) ends the render before the next block, the output ending with
  // the last block rendered. False with a reason in `error`.
  bool Render(const vsthost::AudioData& input, const std::vector<vsthost::MidiMessage>& midi,
              vsthost::AudioData& output, std::string& error, const std::atomic<int>* stop = nullptr);

 private:
  void Preroll();
  // Returns when the block at `frame` is due: when the audio before it would have played.
  static void AwaitBlock(std::chrono::steady_clock::time_point start, std::size_t frame, int sampleRate);
  bool QueueMidi(const std::vector<std::uint8_t>& records, std::string& error);

  HostedProcess& m_process;
  std::int32_t m_block;
  std::int32_t m_outputs;
  bool m_realtime;
};

}  // namespace rtashost
