#pragma once
// The adapter's one settings chunk, 'All ' ("Complete State" to the host): the hosted
// plug-in's whole state as the wrapper saves it, behind the host's 56-byte chunk header.
// The effect process answers its chunk operations for 'All ' here and passes every other
// id on to the library. Main thread only, as the host's chunk calls are.
#include <cstdint>

#include "CPluginWrapperInterface.h"
#include "host_abi.h"

class SettingsChunk {
 public:
  static constexpr std::uint32_t kChunkID = FourCC("All ");
  // Room the host is asked for beyond the state, so that a plug-in's chunk may grow a
  // little between the size query and the fetch.
  static constexpr std::int32_t kRoom = 65536;

  // What the header names: the manufacturer and product of the wrapped plug-in and the
  // process's own configuration value.
  struct Identity {
    std::uint32_t manufacturerID;
    std::uint32_t productID;
    std::uint32_t plugInID;
  };

  // The wrapper is not owned.
  explicit SettingsChunk(CPluginWrapperInterface* wrapper) : wrapper_(wrapper) {}

  static std::int32_t GetNumChunks(std::int32_t* count);
  // Index 1 is 'All '; false for any other index (the library's to answer).
  static bool GetChunkID(std::int32_t index, std::uint32_t* chunkID);
  // "Complete State", length-prefixed.
  static std::int32_t GetChunkName(std::uint8_t* name);
  // The state size plus the header and the room; remembered as the capacity GetChunk
  // may fill.
  std::int32_t GetChunkSize(std::int32_t* size);
  // The header and the state. -7401, with nothing written, when the state no longer fits
  // the size last reported (or none was).
  std::int32_t GetChunk(SFicPlugInChunk* chunk, const Identity& identity);
  // Loads the state behind the header. A header that cannot hold itself, another chunk
  // id, or a chunk saved for another manufacturer or product is refused and the state
  // kept.
  std::int32_t SetChunk(const SFicPlugInChunk* chunk, const Identity& identity);
  // Every chunk compares equal.
  static std::int32_t CompareChunk(std::uint8_t* equal);
  // 0 for 'All ', -7157 for any other chunk.
  static std::int32_t CheckChunk(const SFicPlugInChunk* chunk);

 private:
  CPluginWrapperInterface* wrapper_;
  std::int32_t reportedStateSize_ = -1;
};
