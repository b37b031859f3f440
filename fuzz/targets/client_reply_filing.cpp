// Replies from a unit as the client library receives them: the datagrams are sent from
// a stand-in unit over loopback, and the client's drain checks each and files what it
// takes into the instances on that unit. The instances' receive slots are heap blocks
// of exactly one block, so a write past one is reported. The first input byte tells
// how many datagrams (1 to 4) the rest is cut into.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Client.h"
#include "FakeInstance.h"
#include "FakeUnit.h"
#include "QuorvinClientObject.h"
#include "codec/DatagramCodec.h"

namespace {

constexpr std::uint32_t kUnit = (127u << 24) | 1u;
constexpr std::uint32_t kCounter = 1000;
constexpr std::size_t kLargestDatagram = 65507;

QuorvinClient::QuorvinClient* g_client = nullptr;
FakeUnit* g_unit = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_client = new QuorvinClient::QuorvinClient();
  g_client->SetBufferCount(kCounter);
  // Two block sizes on one channel, and a third instance on another.
  for (const auto& [channel, frames] : {std::pair{0, 64}, std::pair{0, 128}, std::pair{3, 64}}) {
    auto* instance = new FakeInstance(kUnit, channel, frames);
    instance->bufferCount = kCounter;
    g_client->AddInstance(instance);
  }
  g_unit = new FakeUnit(kUnit);
  // The unit learns the client's port from its request.
  g_client->RequestAudio(nullptr);
  while (auto datagram = g_unit->Receive()) {
    if (unitcodec::PeekKind(*datagram) == unitcodec::DatagramKind::AudioRequest) return 0;
  }
  std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t parts = 1 + data[0] % 4;
  const std::uint8_t* at = data + 1;
  const std::uint8_t* end = data + size;
  const std::size_t step = std::max<std::size_t>(1, static_cast<std::size_t>(end - at) / parts);
  std::vector<unitcodec::Bytes> datagrams;
  for (std::size_t i = 0; i < parts && at < end; ++i) {
    const std::uint8_t* stop = i + 1 == parts ? end : std::min(end, at + step);
    datagrams.emplace_back(at, at + std::min<std::size_t>(static_cast<std::size_t>(stop - at), kLargestDatagram));
    at = stop;
  }
  g_unit->Deliver(datagrams);
  g_client->ReceiveAudio();
  // The drain may stop early on an unknown error; what is left is taken on the next call.
  g_client->ReceiveAudio();
  return 0;
}
