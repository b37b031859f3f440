/*
 * Keeps named values as parallel lists of names, types and 64-bit slots, and turns them into the
 * data of a chunk and back. Write lays out a four-byte marker and then one record for each entry:
 * type tag and name, ended by a zero byte and padded to a multiple of four, then the value. Parse
 * reads the same layout and stops at the first record it cannot place. The Get methods look an
 * entry up by name and succeed only if its type matches.
 */
#include "ChunkDataParser.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint8_t kMarker[4] = {1, 1, 1, 1};
constexpr std::size_t kTagLength = 2;

std::size_t RoundUp4(std::size_t value) { return (value + 3) & ~std::size_t{3}; }

// A short fills two bytes of a four-byte place, so records keep starting on multiples of four.
std::size_t ValueLength(std::int32_t type) { return type == ChunkDataParser::kDouble ? 8 : 4; }

const char* TagOf(std::int32_t type) {
  switch (type) {
    case ChunkDataParser::kFloat:
      return "f_";
    case ChunkDataParser::kLong:
      return "l_";
    case ChunkDataParser::kDouble:
      return "d_";
    default:
      return "s_";
  }
}

void PutBig(std::uint8_t* at, std::uint32_t value, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i)));
}

std::uint32_t GetBig(const std::uint8_t* at, std::size_t bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < bytes; ++i) value = (value << 8) | at[i];
  return value;
}

}  // namespace

void ChunkDataParser::Clear() {
  m_cursor = -1;
  m_names.clear();
  m_values.clear();
  m_types.clear();
}

// Cuts the name so that tag and name together stay within kMaxRecordText, the length Parse
// searches for the end of the text. A null name is stored as an empty one.
void ChunkDataParser::Add(const char* name, std::uint64_t value, Type type) {
  std::string text = name ? name : "";
  if (text.size() > kMaxRecordText - kTagLength) text.resize(kMaxRecordText - kTagLength);
  m_names.push_back(std::move(text));
  m_values.push_back(value);
  m_types.push_back(type);
}

void ChunkDataParser::AddFloat(const char* name, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  Add(name, bits, kFloat);
}

// Negative values are sign-extended into the slot; GetLong drops the upper half again.
void ChunkDataParser::AddLong(const char* name, std::int32_t value) {
  Add(name, static_cast<std::uint64_t>(static_cast<std::int64_t>(value)), kLong);
}

void ChunkDataParser::AddDouble(const char* name, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  Add(name, bits, kDouble);
}

void ChunkDataParser::AddShort(const char* name, std::int16_t value) {
  Add(name, static_cast<std::uint16_t>(value), kShort);
}

bool ChunkDataParser::Get(const char* name, Type type, std::uint64_t* value) {
  std::int32_t entry = FindEntry(name);
  if (entry < 0 || m_types[static_cast<std::size_t>(entry)] != type) return false;
  *value = m_values[static_cast<std::size_t>(entry)];
  return true;
}

bool ChunkDataParser::GetFloat(const char* name, float* value) {
  std::uint64_t slot;
  if (!value || !Get(name, kFloat, &slot)) return false;
  auto bits = static_cast<std::uint32_t>(slot);
  std::memcpy(value, &bits, sizeof bits);
  return true;
}

bool ChunkDataParser::GetLong(const char* name, std::int32_t* value) {
  std::uint64_t slot;
  if (!value || !Get(name, kLong, &slot)) return false;
  *value = static_cast<std::int32_t>(static_cast<std::uint32_t>(slot));
  return true;
}

bool ChunkDataParser::GetDouble(const char* name, double* value) {
  std::uint64_t slot;
  if (!value || !Get(name, kDouble, &slot)) return false;
  std::memcpy(value, &slot, sizeof slot);
  return true;
}

bool ChunkDataParser::GetShort(const char* name, std::int16_t* value) {
  std::uint64_t slot;
  if (!value || !Get(name, kShort, &slot)) return false;
  *value = static_cast<std::int16_t>(static_cast<std::uint16_t>(slot));
  return true;
}

// Entries that share a name are found in turn: if the list is two entries of the same name, three
// lookups from a fresh cursor give 0, 1 and 0.
std::int32_t ChunkDataParser::FindEntry(const char* name) {
  if (!name) return -1;
  const auto count = static_cast<std::int32_t>(m_names.size());
  if (m_cursor >= count - 1) m_cursor = -1;
  // From the entry after the last one found, round to it: lookups in written order hit at once.
  for (std::int32_t step = 0; step < count; ++step) {
    std::int32_t entry = (m_cursor + 1 + step) % count;
    if (m_names[static_cast<std::size_t>(entry)] == name) {
      m_cursor = entry;
      return entry;
    }
  }
  return -1;
}

// The 3 covers the two tag characters and the zero byte: a float named gain takes RoundUp4(7) = 8
// plus 4, which with the marker makes 16 bytes. This sum must agree with the steps Write takes,
// since Write clears exactly this many bytes.
std::int32_t ChunkDataParser::GetDataSize() const {
  std::size_t size = sizeof kMarker;
  for (std::size_t i = 0; i < m_names.size(); ++i) size += RoundUp4(m_names[i].size() + 3) + ValueLength(m_types[i]);
  return static_cast<std::int32_t>(size);
}

std::int32_t ChunkDataParser::GetChunkSize() const {
  return GetDataSize() + static_cast<std::int32_t>(kChunkHeaderSize);
}

// The caller must provide room for GetChunkSize() bytes. Only size and data are filled in; other
// fields of the chunk are left to the caller.
std::int32_t ChunkDataParser::Write(SFicPlugInChunk* chunk) {
  if (!chunk) return host_error::kChunkWriteFailed;
  chunk->size = GetChunkSize();
  std::uint8_t* data = chunk->data;
  // Padding is written as zeros: identical states give identical documents, and nothing of
  // the host's buffer leaks into them.
  std::memset(data, 0, static_cast<std::size_t>(GetDataSize()));
  std::memcpy(data, kMarker, sizeof kMarker);
  std::size_t position = sizeof kMarker;
  for (std::size_t i = 0; i < m_names.size(); ++i) {
    std::memcpy(data + position, TagOf(m_types[i]), kTagLength);
    std::memcpy(data + position + kTagLength, m_names[i].c_str(), m_names[i].size() + 1);
    position = RoundUp4(position + kTagLength + m_names[i].size() + 1);
    const std::uint64_t value = m_values[i];
    switch (m_types[i]) {
      // Doubles go out in the byte order of the machine, while the other kinds are written highest
      // byte first. Parse reads them the same way, so both have to change together.
      case kDouble:
        std::memcpy(data + position, &value, sizeof value);
        break;
      case kShort:
        PutBig(data + position, static_cast<std::uint32_t>(value), 2);
        break;
      default:
        PutBig(data + position, static_cast<std::uint32_t>(value), 4);
        break;
    }
    position += ValueLength(m_types[i]);
  }
  return 0;
}

void ChunkDataParser::Parse(const SFicPlugInChunk* chunk) {
  // Clearing first means that a rejected chunk leaves the parser empty; records read before a bad
  // one are kept.
  Clear();
  if (!chunk || chunk->size <= static_cast<std::int32_t>(kChunkHeaderSize + sizeof kMarker)) return;
  const std::size_t length = static_cast<std::size_t>(chunk->size) - kChunkHeaderSize;
  const std::uint8_t* data = chunk->data;
  if (std::memcmp(data, kMarker, sizeof kMarker) != 0) return;
  std::size_t position = sizeof kMarker;
  while (position < length) {
    // Bounds the search for the zero byte, so strnlen does not read past the data.
    const std::size_t limit = std::min(kMaxRecordText, length - position);
    const auto* text = reinterpret_cast<const char*>(data + position);
    const std::size_t textLength = strnlen(text, limit);
    const char tag = textLength > 0 ? text[0] : '\0';
    const std::size_t valueAt = RoundUp4(position + textLength + 1);
    // A short needs only its two bytes here, so a last record that lacks the padding is still
    // read. In the test below, valueAt is compared with length before the subtraction, which is
    // unsigned and would wrap.
    const std::size_t valueLength = tag == 'd' ? 8 : tag == 's' ? 2 : 4;
    // A record whose value would run past the data, or whose kind is unknown, ends the
    // reading: what follows cannot be placed.
    if ((tag != 'd' && tag != 'f' && tag != 'l' && tag != 's') || valueAt > length || length - valueAt < valueLength)
      return;
    // Only the first tag character decides the kind; the second is skipped unread.
    std::string name = textLength > kTagLength ? std::string(text + kTagLength, textLength - kTagLength) : "";
    const std::uint8_t* value = data + valueAt;
    switch (tag) {
      case 'd': {
        std::uint64_t bits;
        std::memcpy(&bits, value, sizeof bits);
        Add(name.c_str(), bits, kDouble);
        break;
      }
      case 'f':
        Add(name.c_str(), GetBig(value, 4), kFloat);
        break;
      // Goes through AddLong to get the same sign extension as a value added directly.
      case 'l':
        AddLong(name.c_str(), static_cast<std::int32_t>(GetBig(value, 4)));
        break;
      default:
        Add(name.c_str(), GetBig(value, 2), kShort);
        break;
    }
    position = valueAt + ValueLength(tag == 'd' ? kDouble : kLong);
  }
}
