// The simulated unit's decoder: every decoder sees every input, since a receiver
// may try any of them before it trusts the type bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "codec/DatagramCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  std::string why;
  unitcodec::PeekKind(bytes, &why);
  if (auto midi = unitcodec::DecodeMidi(bytes, &why)) unitcodec::EncodeMidi(*midi);
  if (auto audio = unitcodec::DecodeAudio(bytes, &why)) unitcodec::EncodeAudio(*audio);
  if (auto request = unitcodec::DecodeAudioRequest(bytes, &why)) unitcodec::EncodeAudioRequest(*request);
  if (auto error = unitcodec::DecodeError(bytes, &why)) unitcodec::EncodeError(*error);
  return 0;
}
