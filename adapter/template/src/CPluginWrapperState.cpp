// The plug-in's whole state as the wrapper saves it into the host's settings: the
// plug-in's own chunk, or every program's name and parameter values (one unnamed record for a
// plug-in without programs).
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "ByteOrder.h"
#include "CPluginWrapper.h"

namespace {

constexpr std::uint32_t kMarker = 0x2001;       // written big-endian
constexpr std::uint32_t kOlderMarker = 0x2000;  // older states: everything little-endian
constexpr int kTrailerSize = 8;
constexpr int kRecordNameSize = 64;

constexpr VstInt32 ExceptionId(char a, char b) { return 'U' | 'A' << 8 | a << 16 | b << 24; }

// Plug-ins whose states are chunks only when they start with a little-endian 2.
constexpr VstInt32 kChunkExceptions[] = {
    ExceptionId('0', '7'), ExceptionId('0', '8'), ExceptionId('0', '2'), ExceptionId('1', '5'), ExceptionId('0', '3'),
    ExceptionId('2', '0'), ExceptionId('1', '6'), ExceptionId('2', '2'), ExceptionId('2', '3'), ExceptionId('2', '4')};

std::uint32_t ReadWord(const unsigned char* at, bool bigEndian) {
  return bigEndian ? GetBigEndian32(at) : GetLittleEndian32(at);
}

std::int64_t ParameterFormSize(std::int64_t params, std::int64_t programs) {
  return (4 * params + kRecordNameSize) * programs + 16;
}

// A plug-in without programs keeps its parameter values in one record all the same.
int ParameterRecords(const AEffect& effect) { return std::max(effect.numPrograms, 1); }

}  // namespace

int CPluginWrapper::GetStateSize(int* out) {
  std::int64_t size = kTrailerSize;
  if (effect_ && HasProgramChunks()) {
    void* chunk = nullptr;
    size += std::max<VstIntPtr>(Dispatcher(effGetChunk, 0, 0, &chunk, 0.0f), 0);
  } else if (effect_) {
    size = ParameterFormSize(std::max(effect_->numParams, 0), ParameterRecords(*effect_));
  }
  int result = static_cast<int>(std::min<std::int64_t>(size, INT32_MAX));
  if (out) *out = result;
  return result;
}

int CPluginWrapper::SaveState(unsigned char* destination, int capacity) {
  if (!destination) return 0;
  // A block already past the busy check would otherwise run while the programs are walked.
  ProcessingGate::Closed processing(lockB_);
  if (!effect_) return 0;
  int current = static_cast<int>(Dispatcher(effGetProgram, 0, 0, nullptr, 0.0f));
  currentProgram_ = current;
  std::int64_t written = 0;
  if (HasProgramChunks()) {
    // One fetch gives both the size and the bytes, so they cannot disagree.
    void* chunk = nullptr;
    std::int64_t size = std::max<VstIntPtr>(Dispatcher(effGetChunk, 0, 0, &chunk, 0.0f), 0);
    if (size + kTrailerSize > capacity) return 0;
    if (chunk && size > 0) std::memcpy(destination, chunk, static_cast<std::size_t>(size));
    written = size;
  } else {
    int params = std::max(effect_->numParams, 0);
    int programs = ParameterRecords(*effect_);
    if (ParameterFormSize(params, programs) > capacity) return 0;
    PutBigEndian32(destination, static_cast<std::uint32_t>(params));
    PutBigEndian32(destination + 4, static_cast<std::uint32_t>(programs));
    written = 8;
    busy_ = 1;
    for (int i = 0; i < programs; ++i) {
      char name[kProgramNameSize] = {};
      if (ReportsProgram(i)) {
        Dispatcher(effSetProgram, 0, i, nullptr, 0.0f);
        Dispatcher(effGetProgramName, 0, 0, name, 0.0f);
      }
      std::memcpy(destination + written, name, kRecordNameSize);
      destination[written + kRecordNameSize - 1] = 0;
      written += kRecordNameSize;
      for (int j = 0; j < params; ++j) {
        float value = GetParameterDirect(j);
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        PutBigEndian32(destination + written, bits);
        written += 4;
      }
    }
    SelectReportedProgram(current);
    busy_ = 0;
  }
  PutBigEndian32(destination + written, kMarker);
  PutBigEndian32(destination + written + 4, static_cast<std::uint32_t>(current));
  return static_cast<int>(written + kTrailerSize);
}

void CPluginWrapper::LoadState(const unsigned char* data, int size) {
  if (!data || size < 12 || !effect_) return;
  ProcessingGate::Closed processing(lockB_);
  const unsigned char* trailer = data + size - kTrailerSize;
  bool bigEndian;
  if (GetBigEndian32(trailer) == kMarker)
    bigEndian = true;
  else if (GetLittleEndian32(trailer) == kOlderMarker)
    bigEndian = false;
  else
    return;
  int current = static_cast<int>(ReadWord(trailer + 4, bigEndian));
  // The number comes from saved host data: one the plug-in has no program for keeps its own.
  if (current < 0 || current >= effect_->numPrograms)
    current = static_cast<int>(Dispatcher(effGetProgram, 0, 0, nullptr, 0.0f));
  const std::int64_t body = size - kTrailerSize;
  bool refused = std::find(std::begin(kChunkExceptions), std::end(kChunkExceptions), effect_->uniqueID) !=
                     std::end(kChunkExceptions) &&
                 GetLittleEndian32(data) != 2;
  if (HasProgramChunks() && !refused) {
    Dispatcher(effSetChunk, 0, static_cast<VstIntPtr>(body), const_cast<unsigned char*>(data), 0.0f);
  } else {
    auto params = static_cast<std::int32_t>(ReadWord(data, bigEndian));
    auto programs = static_cast<std::int32_t>(ReadWord(data + 4, bigEndian));
    // The counts come from saved host data: refuse what cannot describe records.
    if (params >= 0 && programs >= 0) {
      const std::int64_t stride = kRecordNameSize + 4 * std::int64_t{params};
      const int count = std::min(programs, ParameterRecords(*effect_));
      const int values = std::min(params, std::max(effect_->numParams, 0));
      std::int64_t offset = 8;
      busy_ = 1;
      for (int i = 0; i < count && offset + stride <= body; ++i, offset += stride) {
        if (ReportsProgram(i)) {
          Dispatcher(effSetProgram, 0, i, nullptr, 0.0f);
          char name[kRecordNameSize + 1] = {};
          std::memcpy(name, data + offset, kRecordNameSize);
          Dispatcher(effSetProgramName, 0, 0, name, 0.0f);
        }
        for (int j = 0; j < values; ++j) {
          std::uint32_t bits = ReadWord(data + offset + kRecordNameSize + 4 * j, bigEndian);
          float value;
          std::memcpy(&value, &bits, sizeof value);
          SetParameter(j, value);
        }
      }
      busy_ = 0;
    }
  }
  SelectReportedProgram(current);
  currentProgram_ = current;
  RefreshProgramNames();
  redrawCountDown_ = 3;
}
