#pragma once
// How a simulated unit behaves: its address, the streaming rules it follows and the
// patches it holds.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "codec/Datagrams.h"
#include "sim/ControlService.h"
#include "sim/PatchConfig.h"

namespace simunit {

inline constexpr std::uint16_t kStreamingPort = 50000;
// Channels 0-15, the two effect buses and the master.
inline constexpr unsigned kChannelCount = 19;

// What the unit has for one channel of one block when it answers a request.
struct BlockInput {
  unsigned channel = 0;
  std::uint32_t sequence = 0;                       // the block whose audio is produced
  const unitcodec::AudioDatagram* audio = nullptr;  // the input received for it; null when none
};

// Produces one block: `left` and `right` hold the request's frames, zeroed on entry.
// Runs on the unit's thread and must not call back into the unit.
using AudioProcessor = std::function<void(const BlockInput& input, std::span<float> left, std::span<float> right)>;

// What each sounding note adds to both sides of its channel, frame by frame.
enum class NoteVoice {
  // note / 128 on every frame: a level that says which notes sound.
  Held,
  // note / 128 plus (frames since its note-on, modulo 4093, + 1) / 2^20, the frames counted
  // as the unit's blocks follow one another (sequence times the block's frames): every frame
  // of a note within seconds differs, so a block played early, late or twice shows, and a
  // note-on that reached the unit off its frame shifts the whole note. Exact in float for a
  // few notes at once.
  Counting,
};

// One line per datagram received or sent, for a person watching the unit.
using LineSink = std::function<void(std::string_view line)>;

// Told each request the unit answered (its sequence and the host's time in its head), on
// the unit's thread, after the replies went out.
using AnswerSink = std::function<void(const unitcodec::AudioRequestDatagram& request)>;

struct StreamingConfig {
  float gain = -1.0f;             // applied to the input when no processor is set
  AudioProcessor processor{};     // replaces the gain when set
  std::uint32_t delayBlocks = 0;  // the answer to request n carries block n - delayBlocks
  NoteVoice noteVoice = NoteVoice::Held;
  // Each request is answered this long after it came, as a unit that processes every
  // channel of the block first spends most of a period before it answers.
  std::chrono::microseconds answerAfter{0};
  std::uint16_t expectedBlockSize = 0;  // 0: every block size is accepted, else ERRR 1 on a mismatch
  double expectedSampleRate = 0;        // 0: every rate is accepted, else ERRR 2 on a mismatch
  std::uint32_t faultSeed = 1;          // seeds the chance of rules with a probability
  std::size_t recordLimit = 65536;      // the recorder keeps this many of the latest datagrams
  LineSink log{};
  AnswerSink answered{};
  // The streaming thread sleeps until a datagram comes, and whoever sends it pays for
  // the wake-up. A unit on the network costs its sender no such thing; busy polling
  // stands in for it on this machine, at the price of a core kept busy while the
  // unit runs, best one the sender does not use (busyPollCore, -1: any).
  bool busyPoll = false;
  int busyPollCore = -1;
};

struct UnitConfig {
  std::string address = "127.0.0.2";
  // The unit name, advertised over DNS-SD when advertise is set.
  std::string name = "Pelorin";
  bool advertise = false;
  StreamingConfig streaming{};
  PatchServiceConfig patches{};
  ControlServiceConfig control{};
};

}  // namespace simunit
