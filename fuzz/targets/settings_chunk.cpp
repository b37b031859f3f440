// A settings chunk the RTAS host hands back to the adapter: the first byte chooses a test
// plug-in that keeps its state as a chunk (odd) or as every program's parameters (even);
// the rest is the host's chunk record, header included. Whatever it holds, the chunk must
// then be offered and fetched again within the size reported.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CPluginWrapper.h"
#include "SettingsChunk.h"

namespace {

CPluginWrapper* g_chunked = nullptr;
CPluginWrapper* g_programs = nullptr;

// The identity the seeds are written with.
constexpr SettingsChunk::Identity kIdentity{FourCC("wTSV"), 0x50674673, FourCC("PgSt")};

CPluginWrapper* Loaded(const char* path) {
  auto* wrapper = new CPluginWrapper();
  if (!wrapper->Load(path)) std::abort();
  return wrapper;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_chunked = Loaded(PELORIN_TEST_PLUGIN_CHUNKED);
  g_programs = Loaded(PELORIN_TEST_PLUGIN_PROGRAMS);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 1u << 20) return 0;
  SettingsChunk settings((data[0] & 1) ? g_chunked : g_programs);
  // The host's record: its header's size names no more than the host holds.
  std::vector<std::uint8_t> record(std::max<std::size_t>(size - 1, kChunkHeaderSize), 0);
  std::memcpy(record.data(), data + 1, size - 1);
  auto* chunk = reinterpret_cast<SFicPlugInChunk*>(record.data());
  const std::int32_t held = static_cast<std::int32_t>(record.size());
  if (chunk->size > held) chunk->size = held;
  settings.SetChunk(chunk, kIdentity);
  SettingsChunk::CheckChunk(chunk);

  std::int32_t room = 0;
  if (settings.GetChunkSize(&room) != 0 || room < static_cast<std::int32_t>(kChunkHeaderSize)) std::abort();
  std::vector<std::uint8_t> fetched(static_cast<std::size_t>(room));
  auto* out = reinterpret_cast<SFicPlugInChunk*>(fetched.data());
  if (settings.GetChunk(out, kIdentity) != 0 || out->size > room || out->chunkID != SettingsChunk::kChunkID)
    std::abort();
  return 0;
}
