/*
 * Writes a warning when the audio packet for a block, with its IP and UDP headers, is larger than
 * the MTU. On false the text is left untouched.
 */
#include "FragmentAdvice.h"

#include <cstdio>

#include "StreamPacket.h"

namespace {

// An IPv4 header without options and a UDP header.
constexpr int kPacketHeadBytes = 20 + 8;

}  // namespace

bool FragmentAdvice(int frames, int mtu, char* text, std::size_t size) {
  if (frames <= 0 || mtu <= kPacketHeadBytes) return false;
  const auto replyBytes = static_cast<long>(AudioPacketBytes(static_cast<std::size_t>(frames)));
  if (replyBytes + kPacketHeadBytes <= mtu) return false;
  // Whole samples that fit one packet, rounded down to a power of two below: 180 gives 128. Under
  // 16, the message names no size to change to.
  const long fits = (mtu - kPacketHeadBytes - static_cast<long>(kAudioPacketHeadBytes)) /
                    static_cast<long>(sizeof(float) * kAudioChannelCount);
  // Hosts offer block sizes in powers of two.
  long offered = 1;
  while (offered * 2 <= fits) offered *= 2;
  if (fits < 16) {
    std::snprintf(text, size, "Sound drops out: blocks of %d samples cross the network in pieces (MTU %d).", frames,
                  mtu);
  } else {
    std::snprintf(text, size,
                  "Sound drops out: blocks of %d samples cross the network in pieces (MTU %d). Use a block size "
                  "of %ld samples or less.",
                  frames, mtu, offered);
  }
  return true;
}
