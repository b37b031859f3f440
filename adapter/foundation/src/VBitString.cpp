/*
 * Stores a counted run of bits in a byte buffer and compares and serializes it. The bit count and
 * the buffer length must agree, with the count rounded up to whole bytes, and the constructor and
 * the reading path both enforce this. Bits beyond the count in the last byte carry no meaning, so
 * comparison masks them out.
 */
#include "VBitString.h"

#include <cstring>
#include <new>

#include "VAIFile.h"

namespace VFoundation {

namespace {

VClassSlot g_bitStringRecord{nullptr};

// Limits counts to 29 bits, so the rounding in BytesForBits cannot overflow for an accepted count.
constexpr std::uint32_t kCountMask = 0x1FFFFFFF;

VObject* MakeBitString(VClass*) { return new (std::nothrow) VBitString(); }

// Rounds up: 8 bits need 1 byte and 9 bits need 2.
std::uint32_t BytesForBits(std::uint32_t bits) { return (bits + 7) / 8; }

}  // namespace

VClass* VBitString::StaticClass() {
  return VClass::Obtain(g_bitStringRecord,
                        {"VBitString", &VObject::StaticClass, &MakeBitString, nullptr, nullptr, sizeof(VBitString)});
}

VBitString::VBitString(std::int32_t bitCount)
    : VObject(VBitString::StaticClass()), m_bytes(BytesForBits(static_cast<std::uint32_t>(bitCount) & kCountMask)) {
  std::uint32_t bits = static_cast<std::uint32_t>(bitCount) & kCountMask;
  // Without its buffer the string holds no bits.
  m_bitCount = m_bytes.GetLength() == BytesForBits(bits) ? static_cast<std::int32_t>(bits) : 0;
}

VBitString::~VBitString() = default;

VBitString* VBitString::SetFromBitString(const VBitString& other) {
  if (&other == this) return this;
  m_bytes.Assign(other.m_bytes);
  m_bitCount = other.m_bitCount;
  return this;
}

bool VBitString::IsEqual(VObject* other) {
  if (!other || other->GetClass() != GetClass()) return false;
  const auto* theirs = static_cast<const VBitString*>(other);
  if (theirs->m_bitCount != m_bitCount) return false;
  if (m_bitCount <= 0) return true;
  auto bits = static_cast<std::uint32_t>(m_bitCount);
  // Subtracting 1 keeps a last byte for the mask even at exact multiples. For 16 bits, one whole
  // byte is compared and the remaining 8 bits use mask 0xFF; for 10 bits, the remaining 2 use mask
  // 0x03.
  std::uint32_t whole = (bits - 1) / 8;  // bytes compared in full; the last one is masked
  if (m_bytes.GetLength() <= whole || theirs->m_bytes.GetLength() <= whole) return false;
  const std::uint8_t* mine = m_bytes.GetBytes();
  const std::uint8_t* others = theirs->m_bytes.GetBytes();
  if (std::memcmp(mine, others, whole) != 0) return false;
  std::uint32_t rest = bits - whole * 8;
  auto mask = static_cast<std::uint8_t>((1u << rest) - 1);
  return (mine[whole] & mask) == (others[whole] & mask);
}

void VBitString::Serialize(VAIFile& file) {
  if (!file.IsReading()) {
    // The count goes ahead of the bytes because the reader sizes its buffer from it.
    file.Write32(static_cast<std::uint32_t>(m_bitCount));
    m_bytes.Serialize(file);
    return;
  }
  std::uint32_t bits = file.Read32();
  std::uint32_t length = BytesForBits(bits);
  // A count the stream cannot hold is damage: the string becomes empty.
  bool bounded = (file.GetFlags() & VAIFile::kBounded) != 0 && file.Depth() > 0;
  // The mask test also covers counts so large that the rounding wrapped and made length look
  // small.
  if (bits > kCountMask || (bounded && length > file.BytesLeft())) {
    m_bytes.SetLength(0, false);
    m_bitCount = 0;
    return;
  }
  m_bytes.SetLength(length, false);
  m_bitCount = static_cast<std::int32_t>(bits);
  m_bytes.Serialize(file);
}

}  // namespace VFoundation
