/*
 * Turns one audio reply and the fault rules that fired for it into the bytes to send and the flags
 * on how to send them. The loop over the rules sets flags, gathers amounts and edits the channel
 * or first sample directly. The gathered changes follow in a fixed order whatever the order of the
 * rules: frame count, claimed frames, sequence, encoding, forged copy and last the cut. Sending,
 * delaying and dropping are left to the caller.
 */
#include "sim/ReplyShaper.h"

#include <algorithm>
#include <utility>

#include "codec/DatagramCodec.h"

namespace simunit {
namespace {

// A fault that fired must have some effect, so zero and negative amounts count as 1.
std::uint32_t AtLeastOne(int amount) { return amount > 0 ? static_cast<std::uint32_t>(amount) : 1u; }

// The same audio with another frame count: cut, or padded with silence.
void ChangeFrames(unitcodec::AudioDatagram& reply, std::uint16_t frames) {
  // The samples of side 0 come first, then those of side 1, so a new frame count moves the start
  // of side 1. That is why a new array is filled instead of resizing the old one.
  std::vector<float> samples(2 * std::size_t{frames}, 0.0f);
  const std::size_t kept = std::min(frames, reply.frames);
  for (std::size_t side = 0; side < 2; ++side)
    for (std::size_t i = 0; i < kept; ++i) samples[side * frames + i] = reply.Sample(side, i);
  reply.frames = frames;
  reply.samples = std::move(samples);
}

}  // namespace

ShapedReply ShapeReply(unitcodec::AudioDatagram reply, const std::vector<FaultRule>& rules) {
  ShapedReply shaped;
  std::optional<std::uint16_t> wrongFrames;
  std::uint32_t overClaim = 0;
  std::uint32_t renumber = 0;
  std::size_t cut = 0;
  bool forged = false;
  for (const FaultRule& rule : rules) {
    switch (rule.kind) {
      case FaultKind::Drop:
        shaped.drop = true;
        break;
      case FaultKind::Duplicate:
        // Copies starts at 1 for the reply itself, so two such rules give 3.
        ++shaped.copies;
        break;
      case FaultKind::Reorder:
        shaped.reorder = true;
        break;
      case FaultKind::Delay:
        shaped.delayBlocks = AtLeastOne(rule.amount);
        break;
      case FaultKind::WrongFrames:
        // Clamped to what 16 bits hold: -5 gives 0 frames and 70000 gives 65535. The last such
        // rule wins, whereas over-claims, cuts and renumberings add up.
        wrongFrames = static_cast<std::uint16_t>(std::clamp(rule.amount, 0, 65535));
        break;
      case FaultKind::OverClaim:
        overClaim += AtLeastOne(rule.amount);
        break;
      case FaultKind::Truncate:
        cut += AtLeastOne(rule.amount);
        break;
      case FaultKind::OneByte:
        shaped.junkFirst = true;
        break;
      case FaultKind::Renumber:
        // A negative amount works through unsigned wrap: -1 becomes 0xFFFFFFFF, and adding that to
        // sequence 10 gives 9.
        renumber += static_cast<std::uint32_t>(rule.amount);
        break;
      case FaultKind::Rechannel:
        reply.channel = static_cast<std::uint16_t>(reply.channel + rule.amount);
        break;
      case FaultKind::Sample:
        if (!reply.samples.empty()) reply.samples.front() = rule.value;
        break;
      case FaultKind::ForgedPort:
        forged = true;
        break;
      case FaultKind::Error:
      case FaultKind::Stall:
        break;  // they act on the request, not on a reply
    }
  }

  // Must come before the over-claim, which then counts from the new frame number: 64 wrong frames
  // and a claim of 16 leave samples for 64 and a field of 80.
  if (wrongFrames) ChangeFrames(reply, *wrongFrames);
  // The frames field wraps like the 16-bit field it is; the samples stay as they are.
  reply.frames = static_cast<std::uint16_t>(reply.frames + overClaim);
  reply.head.sequence += renumber;
  shaped.bytes = unitcodec::EncodeAudio(reply);
  if (forged) {
    // Audio the unit never made: the same block a little louder.
    unitcodec::AudioDatagram other = reply;
    for (float& sample : other.samples) sample += 0.25f;
    shaped.forgedFirst = unitcodec::EncodeAudio(other);
  }
  // Cut after the forged copy was encoded, so that one keeps its full length. A cut larger than
  // the datagram leaves zero bytes.
  shaped.bytes.resize(shaped.bytes.size() - std::min(cut, shaped.bytes.size()));
  return shaped;
}

}  // namespace simunit
