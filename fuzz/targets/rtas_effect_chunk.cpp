// A controls-state chunk ('elck') handed back by the host to an effect process with
// controls of every form: the input is the chunk's data area, behind a header whose size
// covers exactly the buffer. The process restores from it, compares against it, and
// must then write a chunk of the size it announces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/TestEffect.h"

namespace {

constexpr std::uint32_t kElck = FourCC("elck");

struct Initialised : TestEffectProcess {
  Initialised() { Initialize(); }
  ~Initialised() override { Uninitialize(); }
};

Initialised* g_process = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_process = new Initialised();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1u << 20) return 0;
  std::vector<std::uint8_t> buffer(kChunkHeaderSize + size, 0);
  if (size) std::memcpy(buffer.data() + kChunkHeaderSize, data, size);
  auto* chunk = reinterpret_cast<SFicPlugInChunk*>(buffer.data());
  chunk->size = static_cast<std::int32_t>(buffer.size());
  chunk->chunkID = kElck;

  std::uint8_t equal = 0;
  g_process->CompareChunk(chunk, &equal);
  g_process->SetChunk(kElck, chunk);

  std::int32_t announced = 0;
  if (g_process->GetChunkSize(kElck, &announced) != 0 || announced < static_cast<std::int32_t>(kChunkHeaderSize))
    std::abort();
  std::vector<std::uint8_t> written(static_cast<std::size_t>(announced), 0);
  auto* out = reinterpret_cast<SFicPlugInChunk*>(written.data());
  out->chunkID = kElck;
  if (g_process->GetChunk(kElck, out) != 0 || out->size != announced) std::abort();
  return 0;
}
