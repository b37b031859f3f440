// Steady streaming allocates nothing on the audio thread: after a warm-up, whole
// blocks of MIDI, audio, draining and requests are counted for heap allocations.
// Under AddressSanitizer every malloc reaches its hook; otherwise the global
// operator new of this program counts.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

#include "QuorvinClientObject.h"
#include "codec/DatagramCodec.h"
#include "support/FakeInstance.h"
#include "support/FakeUnit.h"

namespace {

// Counting covers only the thread that asked for it, and only while it asks.
thread_local bool counting = false;
std::atomic<long> allocations{0};

void NoteAllocation() {
  if (counting) allocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                                         void (*freeHook)(const volatile void*));
namespace {
void MallocHook(const volatile void*, std::size_t) { NoteAllocation(); }
void FreeHook(const volatile void*) {}
void StartAllocationHooks() {
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook) != 0;
  ASSERT_TRUE(installed);
}
}  // namespace
#else
void* operator new(std::size_t size) {
  NoteAllocation();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
namespace {
void StartAllocationHooks() {}
}  // namespace
#endif

namespace {

constexpr std::uint32_t kUnit = (127u << 24) | (77u << 16) | (3u << 8) | 1u;
constexpr int kFrames = 256;

class CountAllocations {
 public:
  CountAllocations() { counting = true; }
  ~CountAllocations() { counting = false; }
};

TEST(SteadyStreaming, AllocatesNothingOnTheAudioThread) {
  StartAllocationHooks();
  FakeUnit unit(kUnit);
  QuorvinClient::QuorvinClient client;
  FakeInstance instance(kUnit, 2, kFrames);
  client.AddInstance(&instance);

  std::vector<float> left(kFrames, 0.5f), right(kFrames, -0.5f);
  VstMidiEvent note{};
  note.type = kVstMidiType;
  note.byteSize = sizeof note;
  std::vector<unsigned char> listBytes(sizeof(VstEvents), 0);
  auto* events = reinterpret_cast<VstEvents*>(listBytes.data());
  events->numEvents = 1;
  events->events[0] = reinterpret_cast<VstEvent*>(&note);
  VstTimeInfo time{};
  time.sampleRate = 48000.0;

  // One block as the plug-in runs it. The unit's replies are encoded beforehand and
  // sent outside the counted part.
  long counted = 0;
  for (int block = 1; block <= 40; ++block) {
    const bool warm = block > 8;
    unitcodec::AudioDatagram reply;
    reply.head.sequence = static_cast<std::uint32_t>(block - 1);
    reply.channel = 2;
    reply.frames = kFrames;
    reply.samples.assign(2 * kFrames, 0.25f);
    const auto replyBytes = unitcodec::EncodeAudio(reply);
    if (unit.KnowsClient()) unit.Deliver({replyBytes});
    time.samplePos = kFrames * static_cast<double>(block);
    {
      CountAllocations scope;
      client.ProcessLock();
      instance.bufferCount = client.NextBlock(&instance, time.samplePos);
      client.SendMidi(kUnit, &time, events);
      client.SendAudio(kUnit, 2, &time, left.data(), right.data(), kFrames);
      client.ReceiveAudio();
      client.RequestAudio(&time);
      client.ProcessUnlock();
    }
    const long made = allocations.exchange(0);
    if (warm) counted += made;
    for (const auto& datagram : unit.ReceiveWaiting()) (void)datagram;
  }

  EXPECT_EQ(counted, 0);
  EXPECT_EQ(instance.Slot(39 % 17)->header.sequence, 39u) << "the replies were filed";
}

}  // namespace
