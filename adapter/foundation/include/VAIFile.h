#pragma once
// The binary stream every Serialize writes to and reads from: fixed-width numbers in a
// chosen byte order, counted strings, and reads bounded by nested chunks.
#include <cstdint>
#include <cstdio>
#include <vector>

namespace VFoundation {

class VAIFile {
 public:
  enum Flags : std::uint8_t {
    kReading = 0x01,
    kWriting = 0x02,
    kBounded = 0x04,       // reads stop at the end of the innermost chunk
    kLittleEndian = 0x08,  // clear: big-endian
  };

  VAIFile() = default;
  // Uses an open C stream; the caller keeps closing it.
  VAIFile(std::FILE* file, std::uint8_t flags) : m_file(file), m_flags(flags) {}
  ~VAIFile();
  VAIFile(const VAIFile&) = delete;
  VAIFile& operator=(const VAIFile&) = delete;

  // Opens a file, "rb" when kReading is set, else "wb"; the stream closes it.
  bool Open(const char* path, std::uint8_t flags);
  // Closes a file the stream opened; a borrowed stream is only let go.
  bool Close();

  std::uint8_t GetFlags() const { return m_flags; }
  bool IsReading() const { return (m_flags & kReading) != 0; }
  bool IsWriting() const { return (m_flags & kWriting) != 0; }
  std::int32_t Depth() const { return static_cast<std::int32_t>(m_chunks.size()); }

  // Enters a chunk of size bytes. Refused when a bounded stream has fewer bytes left.
  bool PushChunk(std::uint32_t size);
  // Leaves the innermost chunk; on reading, its unread bytes are skipped.
  bool PopChunk();
  // Bytes left in the innermost chunk; none at depth 0.
  std::uint32_t BytesLeft() const;

  bool WriteBytes(const void* bytes, std::uint32_t length);
  VAIFile& WriteChar(std::uint8_t c);
  VAIFile& WriteBool(bool value);
  VAIFile& Write16(std::uint16_t value);
  VAIFile& Write32(std::uint32_t value);
  VAIFile& Write64(std::uint64_t value);
  // Count n = length + 1 as 16 bits, then the text and its NUL.
  VAIFile& WriteString(const char* text);

  // Short reads leave zeros. True when the whole block was read.
  bool ReadBytes(void* bytes, std::uint32_t length);
  std::uint8_t ReadChar();
  // True for the bytes 1 to 127.
  bool ReadBool();
  std::uint16_t Read16();
  std::uint32_t Read32();
  std::uint64_t Read64();
  // Frees *text (std::free) and stores a new heap text (free it with std::free).
  VAIFile& ReadString(char** text);

 private:
  struct Chunk {
    std::uint32_t size;
    std::uint32_t count;
  };

  bool Bounded() const { return (m_flags & kBounded) != 0; }
  bool LittleEndian() const { return (m_flags & kLittleEndian) != 0; }
  void Consumed(std::uint32_t bytes);
  // The raw read: zero-fills what the stream could not give.
  std::uint32_t ReadRaw(void* bytes, std::uint32_t length);
  VAIFile& WriteNumber(std::uint64_t value, int width);
  std::uint64_t ReadNumber(int width);

  std::vector<Chunk> m_chunks;
  std::FILE* m_file = nullptr;
  std::uint8_t m_flags = 0;
  bool m_ownsFile = false;
};

}  // namespace VFoundation
