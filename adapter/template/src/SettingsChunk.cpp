/*
 * Offers the wrapper's whole state to the host as one chunk, a fixed header followed by the state
 * bytes. GetChunkSize has to come before GetChunk: it records the state size from which GetChunk
 * works out how much the host's buffer holds. SetChunk takes the same layout back and checks its
 * identity before loading.
 */
#include "SettingsChunk.h"

#include <cstring>

#include "LibraryUtilities.h"

namespace {

constexpr char kHeaderName[] = "VST Plug-In";
constexpr std::int32_t kHeaderSize = static_cast<std::int32_t>(kChunkHeaderSize);

}  // namespace

std::int32_t SettingsChunk::GetNumChunks(std::int32_t* count) {
  if (count) *count = 1;
  return 0;
}

bool SettingsChunk::GetChunkID(std::int32_t index, std::uint32_t* chunkID) {
  // The single chunk is numbered 1, not 0.
  if (index != 1) return false;
  if (chunkID) *chunkID = kChunkID;
  return true;
}

std::int32_t SettingsChunk::GetChunkName(std::uint8_t* name) {
  if (!name) return host_error::kNullArgument;
  CStrToStr255("Complete State", name);
  return 0;
}

std::int32_t SettingsChunk::GetChunkSize(std::int32_t* size) {
  std::int32_t state = wrapper_ ? wrapper_->GetStateSize(nullptr) : 8;
  // A state this large cannot be offered with its room in a 32-bit size.
  if (state < 0 || state > INT32_MAX - kHeaderSize - kRoom) return host_error::kGeneric;
  reportedStateSize_ = state;
  if (size) *size = state + kHeaderSize + kRoom;
  return 0;
}

std::int32_t SettingsChunk::GetChunk(SFicPlugInChunk* chunk, const Identity& identity) {
  if (!chunk) return host_error::kNullArgument;
  if (reportedStateSize_ < 0) return host_error::kGeneric;
  // The state may have grown since its size was reported, but by no more than kRoom; beyond that
  // the save is refused rather than overrunning the buffer.
  const std::int32_t capacity = reportedStateSize_ + kRoom;
  std::int32_t written = 0;
  if (wrapper_) {
    const std::int32_t state = wrapper_->GetStateSize(nullptr);
    if (state > capacity) return host_error::kGeneric;
    written = wrapper_->SaveState(chunk->data, capacity);
    // Only a wrapper without a plug-in writes nothing into room it has.
    if (written == 0 && state != 8) return host_error::kGeneric;
  }
  // The bytes really written, not the reported size, so SetChunk can find the state's length by
  // subtracting the header.
  chunk->size = kHeaderSize + written;
  chunk->productNumber = 1;
  chunk->manufacturerID = identity.manufacturerID;
  chunk->productID = identity.productID;
  chunk->typeID = identity.plugInID;
  chunk->chunkID = kChunkID;
  // A length byte of 11, then the text; the copy brings its terminator along.
  chunk->name[0] = sizeof kHeaderName - 1;
  std::memcpy(chunk->name + 1, kHeaderName, sizeof kHeaderName);
  return 0;
}

std::int32_t SettingsChunk::SetChunk(const SFicPlugInChunk* chunk, const Identity& identity) {
  if (!chunk) return host_error::kNullArgument;
  if (chunk->chunkID != kChunkID) return host_error::kNoChunk;
  // Keeps the state length passed to LoadState from going negative.
  if (chunk->size < kHeaderSize) return host_error::kGeneric;
  if (chunk->manufacturerID != identity.manufacturerID || chunk->productID != identity.productID)
    return host_error::kGeneric;
  if (wrapper_) wrapper_->LoadState(chunk->data, chunk->size - kHeaderSize);
  return 0;
}

std::int32_t SettingsChunk::CompareChunk(std::uint8_t* equal) {
  if (equal) *equal = 1;
  return 0;
}

std::int32_t SettingsChunk::CheckChunk(const SFicPlugInChunk* chunk) {
  if (!chunk) return host_error::kNullArgument;
  return chunk->chunkID == kChunkID ? 0 : host_error::kNoChunk;
}
