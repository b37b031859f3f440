// VST program and bank files in their published layout: a "CcnK" record, every number
// big-endian. Everything read is checked against what the file holds before the plug-in
// sees any of it, so a damaged file changes nothing.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ByteOrder.h"
#include "CPluginWrapper.h"
#include "CPluginWrapperCallback.h"
#include "ShowAlert.h"

namespace {

// Packs four characters with the first in the top byte, so that a big-endian write puts them in
// the file in reading order: "CcnK" becomes 0x43636E4B. The casts to unsigned char keep a
// character above 127 from being sign-extended over the others.
constexpr std::uint32_t Magic(const char (&text)[5]) {
  return std::uint32_t(static_cast<unsigned char>(text[0])) << 24 |
         std::uint32_t(static_cast<unsigned char>(text[1])) << 16 |
         std::uint32_t(static_cast<unsigned char>(text[2])) << 8 | static_cast<unsigned char>(text[3]);
}

constexpr std::uint32_t kChunkMagic = Magic("CcnK");
constexpr std::uint32_t kProgramMagic = Magic("FxCk");
constexpr std::uint32_t kProgramChunkMagic = Magic("FPCh");
constexpr std::uint32_t kBankMagic = Magic("FxBk");
constexpr std::uint32_t kFormatVersion = 1;
constexpr std::uint32_t kPluginVersion = 1;
constexpr std::size_t kNameSize = 28;
constexpr std::size_t kReservedSize = 128;
// Header bytes the byte size does not count (magic and size) and those it does.
constexpr std::int64_t kProgramHeaderCounted = 48;
// Five 32-bit words (format magic, version, id, plug-in version, count) and the 128 reserved bytes
// make 148; in a program the same five words and the 28 name bytes make 48.
constexpr std::int64_t kBankHeaderCounted = 148;

constexpr char kNotAPreset1[] = "The effect file you tried to load is not a valid VST Preset file (#1).";
constexpr char kNotAPreset2[] = "The effect file you tried to load is not a valid VST Preset file (#2).";
constexpr char kNotABank[] = "The effect file you tried to load is not a valid VST Bank file.";
constexpr char kNotForThisPlugin[] = "The effect file you tried to load is not for this plug-in.";
constexpr char kIncomplete[] = "The effect file you tried to load is incomplete.";

// Reads `size` bytes, growing the buffer only as the data arrives, so that a size taken
// from the file never allocates more than the file holds.
bool ReadBytes(std::FILE* stream, std::int64_t size, std::vector<unsigned char>* out) {
  // Callers pass the file's size word as a signed 32-bit number, so 0x80000000 and above arrive
  // here negative.
  if (size < 0) return false;
  constexpr std::int64_t kPiece = 1 << 16;
  out->clear();
  while (static_cast<std::int64_t>(out->size()) < size) {
    const std::size_t at = out->size();
    // A size of 100000 is read as 65536 and then 34464 bytes.
    const auto piece = static_cast<std::size_t>(std::min(kPiece, size - static_cast<std::int64_t>(at)));
    out->resize(at + piece);
    // On a short read the buffer keeps a partly filled last piece, so callers must drop it when
    // this returns false.
    if (std::fread(out->data() + at, 1, piece, stream) != piece) return false;
  }
  return true;
}

// Reads over at most kReservedSize bytes, the size of the scratch buffer; a larger request fails
// before anything is read.
bool Skip(std::FILE* stream, std::size_t size) {
  unsigned char ignored[kReservedSize];
  return size <= sizeof ignored && std::fread(ignored, 1, size, stream) == size;
}

bool WriteBytes(std::FILE* stream, const void* data, std::size_t size) {
  // A size of zero succeeds without touching the pointer, which lets an empty PluginChunk with its
  // null data through.
  return size == 0 || std::fwrite(data, 1, size, stream) == size;
}

// A chunk the plug-in hands out: its size and bytes, none when it gave no pointer.
struct PluginChunk {
  const unsigned char* data = nullptr;
  std::uint32_t size = 0;
};

}  // namespace

// One parsed program record, held between reading and applying. The chunk flag tells which of
// chunkBytes and values was filled; the name has a byte more than in the file, where all 28 may be
// used without a terminator.
struct CPluginWrapper::ProgramFile {
  char name[kNameSize + 1] = {};
  bool chunk = false;
  std::vector<unsigned char> chunkBytes;
  std::vector<float> values;
};

// Parses one record from the stream's position and returns null on success, otherwise the text to
// show. It fills only the given record, so callers can still refuse the file afterwards;
// LoadBankFile runs it once for each stored program it uses.
const char* CPluginWrapper::ReadProgramFile(std::FILE* stream, ProgramFile* program) {
  std::uint32_t magic = 0;
  if (!ReadBigEndian32(stream, &magic) || magic != kChunkMagic) return kNotAPreset1;
  std::uint32_t format = 0;
  // The word passed over first is the byte size; the one after it tells a parameter record from a
  // chunk record.
  if (!ReadBigEndian32(stream, nullptr) || !ReadBigEndian32(stream, &format) ||
      (format != kProgramMagic && format != kProgramChunkMagic))
    return kNotAPreset2;
  std::uint32_t id = 0;
  if (!ReadBigEndian32(stream, nullptr) || !ReadBigEndian32(stream, &id)) return kIncomplete;
  if (static_cast<VstInt32>(id) != uniqueId_) return kNotForThisPlugin;
  std::uint32_t count = 0;
  if (!ReadBigEndian32(stream, nullptr) || !ReadBigEndian32(stream, &count)) return kIncomplete;
  if (std::fread(program->name, 1, kNameSize, stream) != kNameSize) return kIncomplete;
  program->name[kNameSize] = 0;
  // The plug-in's own flag decides the form, whatever the file's magic says.
  program->chunk = HasProgramChunks();
  if (program->chunk) {
    std::uint32_t size = 0;
    if (!ReadBigEndian32(stream, &size) || !ReadBytes(stream, static_cast<std::int32_t>(size), &program->chunkBytes))
      return kIncomplete;
    return nullptr;
  }
  // A count above INT32_MAX turns negative here and is refused.
  const auto stored = static_cast<std::int32_t>(count);
  if (stored < 0) return kIncomplete;
  // Values past the plug-in's parameters are read over, never kept.
  const std::int32_t kept = std::min(stored, std::max(effect_->numParams, 0));
  program->values.clear();
  // All stored values are consumed because in a bank the next record starts right behind them.
  // With 5 stored values and 3 parameters, five are read and three kept.
  for (std::int32_t j = 0; j < stored; ++j) {
    float value = 0.0f;
    if (!ReadBigEndianFloat(stream, &value)) return kIncomplete;
    if (j < kept) program->values.push_back(value);
  }
  return nullptr;
}

// Puts a parsed record into the program that currentProgram_ names, so a caller walking programs
// must set that first. The name goes to the plug-in and to the wrapper's own list, then the chunk
// or the values follow.
void CPluginWrapper::ApplyProgramFile(const ProgramFile& program) {
  // The dispatcher takes a non-const pointer, so the plug-in gets a copy of the name.
  char name[kNameSize + 1];
  std::memcpy(name, program.name, sizeof name);
  if (ReportsProgram(currentProgram_)) Dispatcher(effSetProgramName, 0, 0, name, 0.0f);
  if (currentProgram_ >= 0 && currentProgram_ < numPrograms_) {
    char* kept = &programNames_[static_cast<std::size_t>(currentProgram_) * kProgramNameSize];
    // Clearing the whole slot first leaves no tail of a longer earlier name.
    std::memset(kept, 0, kProgramNameSize);
    std::memcpy(kept, program.name, kNameSize);
  }
  if (program.chunk) {
    // LoadBankFile applies records only for plug-ins without chunks, so the gate it already holds
    // is not closed a second time here.
    ProcessingGate::Closed processing(lockB_);
    // Index 1 means the current program's chunk; the bank functions pass 0 for the whole bank.
    Dispatcher(effSetChunk, 1, static_cast<VstIntPtr>(program.chunkBytes.size()),
               const_cast<unsigned char*>(program.chunkBytes.data()), 0.0f);
    return;
  }
  // With fewer stored values than parameters, the remaining parameters keep what they had.
  for (std::size_t j = 0; j < program.values.size(); ++j) SetParameter(static_cast<int>(j), program.values[j]);
}

bool CPluginWrapper::LoadProgramFile(std::FILE* stream) {
  if (!stream || !effect_) return false;
  ProgramFile program;
  if (const char* refusal = ReadProgramFile(stream, &program)) {
    ShowAlert(refusal);
    return false;
  }
  ApplyProgramFile(program);
  if (listener_) listener_->StateLoaded();
  return true;
}

// Works in two phases: header and body are first read completely into memory, and only when
// nothing was refused is the plug-in changed. The listener is told once, after the selection is
// back.
bool CPluginWrapper::LoadBankFile(std::FILE* stream) {
  if (!stream || !effect_) return false;
  std::uint32_t magic = 0;
  if (!ReadBigEndian32(stream, &magic) || magic != kChunkMagic) {
    ShowAlert(kNotABank);
    return false;
  }
  std::uint32_t id = 0;
  std::uint32_t count = 0;
  const char* refusal = nullptr;
  // Byte size, format magic and version are not looked at.
  if (!ReadBigEndian32(stream, nullptr) || !ReadBigEndian32(stream, nullptr) || !ReadBigEndian32(stream, nullptr) ||
      !ReadBigEndian32(stream, &id))
    refusal = kIncomplete;
  else if (static_cast<VstInt32>(id) != uniqueId_)
    refusal = kNotForThisPlugin;
  else if (!ReadBigEndian32(stream, nullptr) || !ReadBigEndian32(stream, &count) || !Skip(stream, kReservedSize))
    refusal = kIncomplete;

  std::vector<unsigned char> chunk;
  std::vector<ProgramFile> programs;
  if (!refusal && HasProgramChunks()) {
    std::uint32_t size = 0;
    if (!ReadBigEndian32(stream, &size) || !ReadBytes(stream, static_cast<std::int32_t>(size), &chunk))
      refusal = kIncomplete;
  } else if (!refusal) {
    const auto stored = static_cast<std::int32_t>(count);
    if (stored < 0) refusal = kIncomplete;
    // Programs the plug-in does not have are not read; the first bad one refuses the bank.
    const std::int32_t used = std::min(std::max(stored, 0), numPrograms_);
    // A bank of 128 programs for a plug-in with 16 gives 16 records. A negative count was raised
    // to 0 above, since as an unsigned size it would be huge.
    programs.resize(static_cast<std::size_t>(used));
    for (std::int32_t i = 0; i < used && !refusal; ++i)
      refusal = ReadProgramFile(stream, &programs[static_cast<std::size_t>(i)]);
  }
  if (refusal) {
    ShowAlert(refusal);
    return false;
  }

  // Asked before the walk, because effSetProgram below moves the selection.
  const int current = static_cast<int>(Dispatcher(effGetProgram, 0, 0, nullptr, 0.0f));
  {
    ProcessingGate::Closed processing(lockB_);
    busy_ = 1;
    if (HasProgramChunks()) {
      Dispatcher(effSetChunk, 0, static_cast<VstIntPtr>(chunk.size()), chunk.data(), 0.0f);
    } else {
      for (std::size_t i = 0; i < programs.size(); ++i) {
        Dispatcher(effSetProgram, 0, static_cast<VstIntPtr>(i), nullptr, 0.0f);
        // ApplyProgramFile picks the name slot by this number, so it must be set before the call.
        currentProgram_ = static_cast<int>(i);
        ApplyProgramFile(programs[i]);
      }
    }
    busy_ = 0;
  }
  // Both forms return to the program that was selected before loading.
  currentProgram_ = current;
  RefreshProgramNames();
  SelectReportedProgram(current);
  if (listener_) listener_->StateLoaded();
  return true;
}

// Writes the current program as one record; effect_ must not be null, which both callers check.
// SaveBankFile calls it for every program with a memory stream.
bool CPluginWrapper::WriteProgramFile(std::FILE* stream) {
  const bool chunked = HasProgramChunks();
  const std::int32_t params = std::max(effect_->numParams, 0);
  PluginChunk chunk;
  if (chunked) {
    void* data = nullptr;
    const VstIntPtr size = Dispatcher(effGetChunk, 1, 0, &data, 0.0f);
    // The limit keeps the byte size, with 48 header bytes and the 4 of the chunk's size word,
    // within a signed 32-bit number. Past it the chunk is written as empty.
    if (data && size > 0 && size <= INT32_MAX - kProgramHeaderCounted - 4) {
      chunk.data = static_cast<const unsigned char*>(data);
      chunk.size = static_cast<std::uint32_t>(size);
    }
  }
  // A 100-byte chunk gives 152, ten parameters give 88.
  const std::int64_t byteSize =
      chunked ? kProgramHeaderCounted + 4 + std::int64_t{chunk.size} : kProgramHeaderCounted + 4 * std::int64_t{params};
  // All zeros when the current program is out of range; a name filling all 28 bytes is stored
  // without a terminator, which the reader adds.
  char name[kNameSize] = {};
  if (currentProgram_ >= 0 && currentProgram_ < numPrograms_)
    std::memcpy(name, GetProgramName(currentProgram_), kNameSize);
  // The chain stops at the first write that fails, and nothing more is written after it.
  bool ok = WriteBigEndian32(stream, kChunkMagic) && WriteBigEndian32(stream, static_cast<std::uint32_t>(byteSize)) &&
            WriteBigEndian32(stream, chunked ? kProgramChunkMagic : kProgramMagic) &&
            WriteBigEndian32(stream, kFormatVersion) &&
            WriteBigEndian32(stream, static_cast<std::uint32_t>(uniqueId_)) &&
            WriteBigEndian32(stream, kPluginVersion) && WriteBigEndian32(stream, static_cast<std::uint32_t>(params)) &&
            WriteBytes(stream, name, kNameSize);
  if (chunked) return ok && WriteBigEndian32(stream, chunk.size) && WriteBytes(stream, chunk.data, chunk.size);
  for (std::int32_t j = 0; j < params && ok; ++j) ok = WriteBigEndianFloat(stream, GetParameter(j));
  return ok;
}

void CPluginWrapper::SaveProgramFile(std::FILE* stream) {
  if (stream && effect_) WriteProgramFile(stream);
}

// Saves either the plug-in's bank chunk in one piece or, without chunks, a full program record for
// each program, which means selecting them one after another.
bool CPluginWrapper::SaveBankFile(std::FILE* stream) {
  if (!stream || !effect_) return false;
  const std::int64_t params = std::max(effect_->numParams, 0);
  const std::int32_t programs = std::max(effect_->numPrograms, 0);
  const unsigned char reserved[kReservedSize] = {};
  auto header = [&](std::int64_t byteSize) {
    return WriteBigEndian32(stream, kChunkMagic) && WriteBigEndian32(stream, static_cast<std::uint32_t>(byteSize)) &&
           WriteBigEndian32(stream, kBankMagic) && WriteBigEndian32(stream, kFormatVersion) &&
           WriteBigEndian32(stream, static_cast<std::uint32_t>(uniqueId_)) &&
           WriteBigEndian32(stream, kPluginVersion) && WriteBigEndian32(stream, static_cast<std::uint32_t>(programs)) &&
           WriteBytes(stream, reserved, sizeof reserved);
  };
  if (HasProgramChunks()) {
    PluginChunk chunk;
    void* data = nullptr;
    const VstIntPtr size = Dispatcher(effGetChunk, 0, 0, &data, 0.0f);
    if (data && size > 0 && size <= INT32_MAX - kBankHeaderCounted - 4) {
      chunk.data = static_cast<const unsigned char*>(data);
      chunk.size = static_cast<std::uint32_t>(size);
    }
    return header(kBankHeaderCounted + 4 + std::int64_t{chunk.size}) && WriteBigEndian32(stream, chunk.size) &&
           WriteBytes(stream, chunk.data, chunk.size);
  }
  // The 56 is a whole record header: the 48 counted bytes plus the record's own magic and size,
  // which the bank's size does count. Two programs of ten parameters give (40 + 56) * 2 + 148 =
  // 340.
  bool ok = header((4 * params + 56) * programs + kBankHeaderCounted);
  // The programs are gathered in memory while blocks are held off, and reach the file (a
  // slow disk perhaps) once the plug-in processes again.
  char* gathered = nullptr;
  std::size_t gatheredSize = 0;
  std::FILE* memory = open_memstream(&gathered, &gatheredSize);
  if (!memory) return false;
  const int current = static_cast<int>(Dispatcher(effGetProgram, 0, 0, nullptr, 0.0f));
  {
    // Walking the programs must not let a block render with another program's values.
    ProcessingGate::Closed processing(lockB_);
    busy_ = 1;
    for (std::int32_t i = 0; i < programs && ok; ++i) {
      Dispatcher(effSetProgram, 0, i, nullptr, 0.0f);
      // WriteProgramFile takes the name from this number, so it moves along with the selection.
      currentProgram_ = i;
      ok = WriteProgramFile(memory);
    }
    // Reached after a failed write too, so the earlier program is selected again either way.
    SelectReportedProgram(current);
    currentProgram_ = current;
    busy_ = 0;
  }
  // The close comes first because it brings the buffer pointer and size up to date, and it must
  // run even when a program failed. The buffer belongs to this function and is freed below.
  ok = std::fclose(memory) == 0 && ok && WriteBytes(stream, gathered, gatheredSize);
  std::free(gathered);
  return ok;
}
