#pragma once
// A controls state as named, typed values, and its byte form in the data area of a host
// chunk: the marker 01 01 01 01, then per entry a tag ("f_", "l_", "d_", "s_"), the name and
// a zero byte, padding to a multiple of 4, and the value (big-endian, doubles in machine
// order). The host stores these bytes with its documents, so the form never changes.
#include <cstdint>
#include <string>
#include <vector>

#include "host_abi.h"

class ChunkDataParser {
 public:
  enum Type : std::int32_t { kFloat = 1, kLong = 2, kDouble = 3, kShort = 4 };
  // Longest record text (tag and name) a reader takes; longer names are cut on adding so
  // that every written record reads back in step.
  static constexpr std::size_t kMaxRecordText = 255;

  ChunkDataParser() = default;
  virtual ~ChunkDataParser() = default;

  void Clear();
  void AddFloat(const char* name, float value);
  void AddLong(const char* name, std::int32_t value);
  void AddDouble(const char* name, double value);
  void AddShort(const char* name, std::int16_t value);
  // True and the value when an entry of that name has that type; the output is untouched
  // otherwise.
  bool GetFloat(const char* name, float* value);
  bool GetLong(const char* name, std::int32_t* value);
  bool GetDouble(const char* name, double* value);
  bool GetShort(const char* name, std::int16_t* value);
  // The entry of that name, searched from the one found last, or -1.
  std::int32_t FindEntry(const char* name);
  bool IsEmpty() const { return m_names.empty(); }
  std::int32_t GetDataSize() const;
  std::int32_t GetChunkSize() const;
  // Writes the header's size field and the data; the chunk holds GetChunkSize bytes.
  std::int32_t Write(SFicPlugInChunk* chunk);
  // Replaces the entries by those of the chunk, reading no byte past its size field. A
  // record that does not fit, or whose tag is unknown, ends the reading.
  void Parse(const SFicPlugInChunk* chunk);

  std::int32_t GetCursor() const { return m_cursor; }

 private:
  void Add(const char* name, std::uint64_t value, Type type);
  bool Get(const char* name, Type type, std::uint64_t* value);

  std::int32_t m_cursor = -1;
  std::vector<std::string> m_names;
  std::vector<std::uint64_t> m_values;
  std::vector<std::int32_t> m_types;
};
