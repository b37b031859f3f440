/*
 * Reads and writes numbers, raw bytes and counted strings on a stdio stream, in the byte order
 * LittleEndian() selects. A stack of chunks records how many bytes have been used: transfers count
 * against the innermost chunk, and PopChunk passes its total to the one outside it. When Bounded()
 * holds, reads are checked against what the innermost chunk has left. Each PushChunk therefore
 * needs a matching PopChunk, or the outer counts fall behind.
 */
#include "VAIFile.h"

#include <cstdlib>
#include <cstring>

#include "VLog.h"

namespace VFoundation {

namespace {
// A counted string's count is 16 bits and includes the NUL.
constexpr std::uint32_t kLongestString = 0xFFFF - 1;
}  // namespace

VAIFile::~VAIFile() { Close(); }

bool VAIFile::Open(const char* path, std::uint8_t flags) {
  if (m_file || !path) return false;
  // Without kReading the mode is "wb", which empties an existing file.
  std::FILE* file = std::fopen(path, (flags & kReading) ? "rb" : "wb");
  if (!file) return false;
  m_file = file;
  m_flags = flags;
  m_ownsFile = true;
  m_chunks.clear();
  return true;
}

bool VAIFile::Close() {
  if (!m_file) return false;
  bool ok = true;
  // A stream this object does not own is merely let go. For an owned one, fclose also flushes, so
  // its result is the last chance to learn of a failed write.
  if (m_ownsFile) ok = std::fclose(m_file) == 0;
  m_file = nullptr;
  m_ownsFile = false;
  m_chunks.clear();
  return ok;
}

bool VAIFile::PushChunk(std::uint32_t size) {
  // A nested chunk must fit in what its parent has left; the outermost has no parent to be checked
  // against.
  if (Bounded() && !m_chunks.empty() && size > BytesLeft()) return false;
  m_chunks.push_back({size, 0});
  return true;
}

bool VAIFile::PopChunk() {
  if (m_chunks.empty()) return false;
  Chunk chunk = m_chunks.back();
  // The unread tail is skipped so that the stream stands at the chunk's end. For a chunk of 100
  // bytes with 40 read, 60 are discarded and the parent is charged 100.
  if (IsReading() && chunk.count < chunk.size) {
    char discard[256];
    std::uint32_t rest = chunk.size - chunk.count;
    while (rest > 0) {
      std::uint32_t step = rest < sizeof discard ? rest : static_cast<std::uint32_t>(sizeof discard);
      if (ReadRaw(discard, step) < step) break;
      rest -= step;
    }
  }
  m_chunks.pop_back();
  // A writer charges its parent with the bytes actually written, since the declared size need not
  // match them.
  if (!m_chunks.empty()) Consumed(IsReading() ? chunk.size : chunk.count);
  return true;
}

std::uint32_t VAIFile::BytesLeft() const {
  if (m_chunks.empty()) return 0;
  const Chunk& chunk = m_chunks.back();
  // Unbounded reads can take count past size, and the unsigned subtraction would then wrap to a
  // huge number.
  return chunk.count < chunk.size ? chunk.size - chunk.count : 0;
}

void VAIFile::Consumed(std::uint32_t bytes) {
  if (!m_chunks.empty()) m_chunks.back().count += bytes;
}

std::uint32_t VAIFile::ReadRaw(void* bytes, std::uint32_t length) {
  if (length == 0) return 0;
  std::size_t got = m_file ? std::fread(bytes, 1, length, m_file) : 0;
  // A short read zeroes the tail, so callers see no stale memory; ReadNumber relies on this at the
  // end of the file.
  if (got < length) std::memset(static_cast<char*>(bytes) + got, 0, length - got);
  return static_cast<std::uint32_t>(got);
}

bool VAIFile::WriteBytes(const void* bytes, std::uint32_t length) {
  if (length == 0) return true;
  if (!m_file || !bytes) return false;
  std::size_t written = std::fwrite(bytes, 1, length, m_file);
  Consumed(static_cast<std::uint32_t>(written));
  return written == length;
}

VAIFile& VAIFile::WriteNumber(std::uint64_t value, int width) {
  std::uint8_t bytes[8];
  for (int i = 0; i < width; ++i) {
    // Bytes are placed by shifting, whatever the machine's own order: 0x1234 at width 2 is written
    // as 34 12 in little-endian order, otherwise as 12 34.
    int shift = LittleEndian() ? 8 * i : 8 * (width - 1 - i);
    bytes[i] = static_cast<std::uint8_t>(value >> shift);
  }
  WriteBytes(bytes, static_cast<std::uint32_t>(width));
  return *this;
}

std::uint64_t VAIFile::ReadNumber(int width) {
  auto size = static_cast<std::uint32_t>(width);
  // A number that does not fit in the chunk reads as 0 and consumes nothing.
  if (Bounded() && BytesLeft() < size) return 0;
  std::uint8_t bytes[8];
  Consumed(ReadRaw(bytes, size));
  std::uint64_t value = 0;
  for (int i = 0; i < width; ++i) {
    int shift = LittleEndian() ? 8 * i : 8 * (width - 1 - i);
    value |= static_cast<std::uint64_t>(bytes[i]) << shift;
  }
  return value;
}

VAIFile& VAIFile::WriteChar(std::uint8_t c) { return WriteNumber(c, 1); }
VAIFile& VAIFile::WriteBool(bool value) { return WriteNumber(value ? 1 : 0, 1); }
VAIFile& VAIFile::Write16(std::uint16_t value) { return WriteNumber(value, 2); }
VAIFile& VAIFile::Write32(std::uint32_t value) { return WriteNumber(value, 4); }
VAIFile& VAIFile::Write64(std::uint64_t value) { return WriteNumber(value, 8); }

std::uint8_t VAIFile::ReadChar() { return static_cast<std::uint8_t>(ReadNumber(1)); }

bool VAIFile::ReadBool() {
  std::uint8_t byte = ReadChar();
  // Bytes from 128 to 255 count as false, just as 0 does.
  return byte >= 1 && byte <= 127;
}

std::uint16_t VAIFile::Read16() { return static_cast<std::uint16_t>(ReadNumber(2)); }
std::uint32_t VAIFile::Read32() { return static_cast<std::uint32_t>(ReadNumber(4)); }
std::uint64_t VAIFile::Read64() { return ReadNumber(8); }

bool VAIFile::ReadBytes(void* bytes, std::uint32_t length) {
  if (length == 0) return true;
  if (!bytes) return false;
  std::uint32_t wanted = length;
  if (Bounded()) {
    std::uint32_t left = BytesLeft();
    if (left < length) {
      // The whole buffer is cleared first because only the bytes left in the chunk are read into
      // it; the call then returns false.
      std::memset(bytes, 0, length);
      wanted = left;
    }
  }
  std::uint32_t got = ReadRaw(bytes, wanted);
  Consumed(got);
  return got == length;
}

VAIFile& VAIFile::WriteString(const char* text) {
  // Cutting at 65534 characters lets the count, terminator included, reach at most 65535 and so
  // fit its 16 bits.
  std::uint32_t length = text ? static_cast<std::uint32_t>(strnlen(text, kLongestString)) : 0;
  auto count = static_cast<std::uint16_t>(length + 1);
  Write16(count);
  std::uint32_t written = 0;
  if (m_file) {
    if (length > 0) written = static_cast<std::uint32_t>(std::fwrite(text, 1, length, m_file));
    // The terminator is written only after complete text, and both go into one total for Consumed
    // and the check against count.
    if (written == length) written += static_cast<std::uint32_t>(std::fwrite("", 1, 1, m_file));
  }
  Consumed(written);
  if (written < count) VLog::Log("VAIFile::<< ARGH!");
  return *this;
}

VAIFile& VAIFile::ReadString(char** text) {
  if (!text) return *this;
  // The caller's old string is released here, so *text must be null or come from malloc on entry.
  std::free(*text);
  *text = nullptr;
  // The shortest string WriteString produces takes 3 bytes, a two-byte count and the terminator.
  // With less left, the result is an empty string and nothing is consumed.
  if (Bounded() && BytesLeft() < 3) {
    *text = static_cast<char*>(std::calloc(1, 1));
    return *this;
  }
  std::uint32_t count = Read16();
  if (Bounded() && count > BytesLeft()) {
    // A count beyond the chunk is damage: take the rest of the chunk and give "".
    char discard[256];
    for (std::uint32_t rest = BytesLeft(); rest > 0;) {
      std::uint32_t step = rest < sizeof discard ? rest : static_cast<std::uint32_t>(sizeof discard);
      std::uint32_t got = ReadRaw(discard, step);
      Consumed(got);
      if (got < step) break;
      rest -= step;
    }
    *text = static_cast<char*>(std::calloc(1, 1));
    return *this;
  }
  // The extra zeroed byte terminates the text even if the stored bytes lack their own terminator.
  auto* buffer = static_cast<char*>(std::calloc(count + 1, 1));
  if (!buffer) return *this;
  Consumed(ReadRaw(buffer, count));
  *text = buffer;
  return *this;
}

}  // namespace VFoundation
