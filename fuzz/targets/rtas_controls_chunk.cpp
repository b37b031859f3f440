// A controls-state chunk as the host hands it back: the input is the chunk's data area,
// behind a header whose size field covers exactly the buffer. What the reader takes must
// write out and read back to the same entries, byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ChunkDataParser.h"

namespace {

std::vector<std::uint8_t> Written(ChunkDataParser& parser) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(parser.GetChunkSize()), 0);
  if (parser.Write(reinterpret_cast<SFicPlugInChunk*>(bytes.data())) != 0) std::abort();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1u << 20) return 0;
  std::vector<std::uint8_t> buffer(kChunkHeaderSize + size, 0);
  if (size) std::memcpy(buffer.data() + kChunkHeaderSize, data, size);
  // Exactly as large as the buffer, so a read past the size is a read past the buffer.
  auto* chunk = reinterpret_cast<SFicPlugInChunk*>(buffer.data());
  chunk->size = static_cast<std::int32_t>(buffer.size());
  std::vector<std::uint8_t> exact(buffer);

  ChunkDataParser first;
  first.Parse(reinterpret_cast<const SFicPlugInChunk*>(exact.data()));
  float f;
  std::int32_t l;
  double d;
  std::int16_t s;
  first.GetFloat("gain", &f);
  first.GetLong("mode", &l);
  first.GetDouble("freq", &d);
  first.GetShort("byps", &s);

  const std::vector<std::uint8_t> once = Written(first);
  ChunkDataParser second;
  second.Parse(reinterpret_cast<const SFicPlugInChunk*>(once.data()));
  if (Written(second) != once) std::abort();
  return 0;
}
