#pragma once
// Byte-order steps shared by the datagram conversions and the receive check.
// They work on raw bytes (memcpy in and out), so neither alignment nor the type
// of the stored value matters; a swapped double is never loaded as a double.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace streambytes {

inline constexpr bool kHostIsBigEndian = std::endian::native == std::endian::big;

// Host order <-> network order of one word, in place; the same step in both directions.
template <typename Word>
inline void Flip(unsigned char* at) {
  static_assert(std::is_unsigned_v<Word> && (sizeof(Word) == 2 || sizeof(Word) == 4 || sizeof(Word) == 8));
  if constexpr (!kHostIsBigEndian) {
    Word value;
    std::memcpy(&value, at, sizeof value);
    if constexpr (sizeof(Word) == 2)
      value = __builtin_bswap16(value);
    else if constexpr (sizeof(Word) == 4)
      value = __builtin_bswap32(value);
    else
      value = __builtin_bswap64(value);
    std::memcpy(at, &value, sizeof value);
  }
}

inline void Flip32Words(unsigned char* at, std::size_t words) {
  for (std::size_t i = 0; i < words; ++i) Flip<std::uint32_t>(at + 4 * i);
}

#if defined(__SSE2__)
// Four words to the other byte order: the two halves of each word change places, then the
// two bytes of each half.
inline __m128i Flipped4Words(__m128i value) {
  value = _mm_shufflehi_epi16(_mm_shufflelo_epi16(value, 0xb1), 0xb1);
  return _mm_or_si128(_mm_slli_epi16(value, 8), _mm_srli_epi16(value, 8));
}
#endif

// One word copied to the other byte order; the copied word, as the host reads it there.
inline std::uint32_t CopyFlippedWord(unsigned char* to, const unsigned char* from) {
  std::uint32_t value;
  std::memcpy(&value, from, sizeof value);
  if constexpr (!kHostIsBigEndian) value = __builtin_bswap32(value);
  std::memcpy(to, &value, sizeof value);
  return value;
}

// Copies 32-bit words from one byte order to the other; the buffers must not overlap.
// Every sample of a block goes through here twice (out to the unit and back), so the
// words go four at a time where the baseline instruction set can: no compiler turns the
// loop below into vector code without an instruction set beyond it.
inline void CopyFlipped32Words(unsigned char* to, const unsigned char* from, std::size_t words) {
  std::size_t i = 0;
#if defined(__SSE2__)
  if constexpr (!kHostIsBigEndian) {
    for (; i + 4 <= words; i += 4) {
      const __m128i value = Flipped4Words(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * i)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * i), value);
    }
  }
#endif
  for (; i < words; ++i) CopyFlippedWord(to + 4 * i, from + 4 * i);
}

// The bit pattern of the largest magnitude a received sample may have, 64 (+36 dB over full
// scale). A unit's outputs end at its converters' full scale; a floating-point mix inside it
// may run a few times over before its last gain stage, never sixty-four. Far beyond that
// lies no sound, only a fault or a peer's attack: 1e9 held for a block blows a host's
// meters, limiters and speakers as surely as an infinity, which (with a NaN) would leave its
// filters at infinity or NaN for good.
// A sample's bits without its sign, compared as an integer, are above this for every
// larger magnitude, an infinity and a NaN alike.
inline constexpr std::uint32_t kLargestSampleBits = 0x42800000u;
static_assert(std::bit_cast<std::uint32_t>(64.0f) == kLargestSampleBits);

// As CopyFlipped32Words, for samples: whether every copied sample is a number no larger
// than 64 in magnitude. The check rides on the copy, a few operations per four samples.
inline bool CopyFlippedSamples(unsigned char* to, const unsigned char* from, std::size_t words) {
  std::size_t i = 0;
  std::uint32_t beyond = 0;
#if defined(__SSE2__)
  if constexpr (!kHostIsBigEndian) {
    const __m128i magnitude = _mm_set1_epi32(0x7fffffff);
    const __m128i largest = _mm_set1_epi32(static_cast<int>(kLargestSampleBits));
    __m128i over = _mm_setzero_si128();
    for (; i + 4 <= words; i += 4) {
      const __m128i value = Flipped4Words(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * i)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * i), value);
      // Without the sign the bits are non-negative, so the signed compare is exact.
      over = _mm_or_si128(over, _mm_cmpgt_epi32(_mm_and_si128(value, magnitude), largest));
    }
    beyond = static_cast<std::uint32_t>(_mm_movemask_epi8(over));
  }
#endif
  for (; i < words; ++i)
    beyond |= (CopyFlippedWord(to + 4 * i, from + 4 * i) & 0x7fffffffu) > kLargestSampleBits ? 1u : 0u;
  return beyond == 0;
}

// Reads a big-endian field without changing the buffer.
inline std::uint16_t ReadBig16(const unsigned char* at) { return static_cast<std::uint16_t>((at[0] << 8) | at[1]); }

inline std::uint32_t ReadBig32(const unsigned char* at) {
  return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) |
         std::uint32_t{at[3]};
}

}  // namespace streambytes
