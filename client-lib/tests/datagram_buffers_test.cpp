// Datagram buffers start one way into a page, each holds its bytes apart from the others,
// and a block of them is given back whole.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "DatagramBuffers.h"

namespace {

constexpr std::uintptr_t kPageBytes = 4096;

std::uintptr_t Address(const unsigned char* at) { return reinterpret_cast<std::uintptr_t>(at); }

TEST(DatagramBuffers, EachStartsAtThePlaceInAPageAndHoldsItsBytesApartFromTheOthers) {
  struct Case {
    std::size_t count;
    std::size_t bytes;
  };
  // One byte, a page's worth less than the offset, a datagram that crosses pages, and the
  // client's batches of the largest datagram.
  for (const Case& c : {Case{1, 1}, Case{2, kPageBytes - DatagramBuffers::kPageOffset}, Case{3, 8308}, Case{8, 65536},
                        Case{24, 65536}}) {
    SCOPED_TRACE(testing::Message() << c.count << " x " << c.bytes);
    DatagramBuffers buffers(c.count, c.bytes);
    ASSERT_TRUE(buffers.Valid());
    for (std::size_t i = 0; i < c.count; ++i) {
      unsigned char* buffer = buffers.Buffer(i);
      EXPECT_EQ(Address(buffer) % kPageBytes, DatagramBuffers::kPageOffset) << i;
      // Its own bytes, written whole (the sanitizer build checks they are the block's).
      std::memset(buffer, static_cast<int>(i + 1), c.bytes);
      if (i > 0) {
        const std::uintptr_t apart = Address(buffer) - Address(buffers.Buffer(i - 1));
        EXPECT_GE(apart, c.bytes) << i;
        EXPECT_EQ(apart % kPageBytes, 0u) << i;
      }
    }
    for (std::size_t i = 0; i < c.count; ++i) {
      EXPECT_EQ(buffers.Buffer(i)[0], static_cast<unsigned char>(i + 1)) << i;
      EXPECT_EQ(buffers.Buffer(i)[c.bytes - 1], static_cast<unsigned char>(i + 1)) << i;
    }
    buffers.Release();
    EXPECT_FALSE(buffers.Valid());
  }
}

TEST(DatagramBuffers, NoneAskedForIsNoBlock) { EXPECT_FALSE(DatagramBuffers(0, 65536).Valid()); }

}  // namespace
