// The settings chunk 'All ': the wrapper's whole state behind the host's 56-byte header.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SettingsChunk.h"
#include "support/WrapperTestSupport.h"

namespace {

// Drives SettingsChunk the way a host would and checks the bytes it produces: a 56-byte header
// followed by the state of a CPluginWrapper. Fetch asks for the size, makes a buffer of that size
// and has it filled, so on one object GetChunkSize comes first and GetChunk after it. SetChunk
// takes such a buffer back, and GainsOf reads the gains of three programs to show whether the
// state arrived. A refused chunk answers -7157 or -7401 and must leave the wrapper's gains as they
// were.
constexpr std::uint32_t kManufacturer = FourCC("wTSV");
constexpr std::uint32_t kProduct = 1234567;
// GetChunk copies these values into the header, and SetChunk compares a chunk's manufacturer and
// product with them, so one identity serves both directions of the round trip.
constexpr SettingsChunk::Identity kIdentity{kManufacturer, kProduct, FourCC("PgSt")};

struct HostChunk {
  std::vector<unsigned char> bytes;
  // Points into bytes, so it holds only until the vector is resized; a copied HostChunk owns its
  // own bytes and can be altered without touching the source.
  SFicPlugInChunk* get() { return reinterpret_cast<SFicPlugInChunk*>(bytes.data()); }
};

// Asks for the size and fetches the chunk, as the host does; the name field starts as the
// host's filler so that what the adapter leaves alone shows.
HostChunk Fetch(SettingsChunk& settings) {
  std::int32_t size = 0;
  EXPECT_EQ(settings.GetChunkSize(&size), 0);
  HostChunk chunk{std::vector<unsigned char>(static_cast<std::size_t>(size), 0xEE)};
  EXPECT_EQ(settings.GetChunk(chunk.get(), kIdentity), 0);
  return chunk;
}

// Has to select each program to read its parameter 0, so program 2 is left current; a test that
// cares about the current program must read it first.
std::vector<float> GainsOf(CPluginWrapper& wrapper) {
  std::vector<float> gains;
  for (int i = 0; i < 3; ++i) {
    wrapper.Dispatcher(effSetProgram, 0, i, nullptr, 0.0f);
    gains.push_back(wrapper.GetParameterDirect(0));
  }
  return gains;
}

TEST(SettingsChunkTest, OneChunkNamedCompleteState) {
  std::int32_t count = 0;
  EXPECT_EQ(SettingsChunk::GetNumChunks(&count), 0);
  EXPECT_EQ(count, 1);
  std::uint32_t id = 0;
  // Indexes count from 1: with one chunk, 1 is answered and both 0 and 2 are refused.
  EXPECT_TRUE(SettingsChunk::GetChunkID(1, &id));
  EXPECT_EQ(id, FourCC("All "));
  EXPECT_FALSE(SettingsChunk::GetChunkID(2, &id));
  EXPECT_FALSE(SettingsChunk::GetChunkID(0, &id));
  std::uint8_t name[256] = {};
  EXPECT_EQ(SettingsChunk::GetChunkName(name), 0);
  EXPECT_EQ(name[0], 14);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), 14), "Complete State");
  std::uint8_t equal = 0;
  EXPECT_EQ(SettingsChunk::CompareChunk(&equal), 0);
  EXPECT_EQ(equal, 1);
}

TEST(SettingsChunkTest, HeaderSizesFollowTheStateForm) {
  struct Case {
    const char* variant;
    std::int32_t state;
  };
  // Parameters: (4 x 2 + 64) x 3 programs + 16. Chunk: the 1000-byte bank chunk + 8.
  for (const Case& c : {Case{"accumulating", 232}, Case{"instrument", 1008}}) {
    CPluginWrapper wrapper;
    ASSERT_TRUE(wrapper.Load(VariantPath(c.variant).c_str()));
    SettingsChunk settings(&wrapper);
    std::int32_t size = 0;
    ASSERT_EQ(settings.GetChunkSize(&size), 0);
    // 65592 is the 56-byte header plus 65536 bytes of room for growth: a 232-byte state reports
    // 65824, while the header's size field holds only 56 + 232 = 288.
    EXPECT_EQ(size, c.state + 65592) << c.variant;
    HostChunk chunk = Fetch(settings);
    const SFicPlugInChunk* header = chunk.get();
    EXPECT_EQ(header->size, 56 + c.state) << c.variant;
    EXPECT_EQ(header->productNumber, 1) << c.variant;
    EXPECT_EQ(header->manufacturerID, kManufacturer) << c.variant;
    EXPECT_EQ(header->productID, kProduct) << c.variant;
    EXPECT_EQ(header->typeID, kIdentity.plugInID) << c.variant;
    EXPECT_EQ(header->chunkID, FourCC("All ")) << c.variant;
    // The length byte 11, the 11 characters and a zero take 13 bytes; the 14th is still Fetch's
    // 0xEE, which shows that writing stopped there. The explicit 14 keeps std::string from ending
    // at the zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(header->name), 14), std::string("\x0BVST Plug-In\0\xEE", 14))
        << c.variant;
    // The data is the wrapper's own state.
    std::vector<unsigned char> state(static_cast<std::size_t>(c.state));
    ASSERT_EQ(wrapper.SaveState(state.data(), c.state), c.state);
    EXPECT_EQ(std::vector<unsigned char>(chunk.bytes.begin() + 56, chunk.bytes.begin() + 56 + c.state), state)
        << c.variant;
    EXPECT_EQ(SettingsChunk::CheckChunk(header), 0) << c.variant;
  }
}

TEST(SettingsChunkTest, ASavedChunkRestoresIntoAFreshInstance) {
  for (const char* variant : {"accumulating", "instrument"}) {
    CPluginWrapper wrapper;
    ASSERT_TRUE(wrapper.Load(VariantPath(variant).c_str()));
    for (int i = 0; i < 3; ++i) {
      wrapper.Dispatcher(effSetProgram, 0, i, nullptr, 0.0f);
      wrapper.SetParameterDirect(0, 0.2f + 0.1f * i);
    }
    wrapper.Dispatcher(effSetProgram, 0, 2, nullptr, 0.0f);
    SettingsChunk settings(&wrapper);
    HostChunk chunk = Fetch(settings);

    CPluginWrapper fresh;
    ASSERT_TRUE(fresh.Load(VariantPath(variant).c_str()));
    SettingsChunk restored(&fresh);
    EXPECT_EQ(restored.SetChunk(chunk.get(), kIdentity), 0) << variant;
    // Checked ahead of GainsOf, which would select program 2 itself and hide a current program
    // that was not restored.
    EXPECT_EQ(fresh.Dispatcher(effGetProgram, 0, 0, nullptr, 0.0f), 2) << variant;
    EXPECT_EQ(GainsOf(fresh), GainsOf(wrapper)) << variant;
  }
}

TEST(SettingsChunkTest, ForeignOrDamagedChunksAreRefusedAndTheStateKept) {
  CPluginWrapper source;
  ASSERT_TRUE(source.Load(VariantPath("accumulating").c_str()));
  for (int i = 0; i < 3; ++i) {
    source.Dispatcher(effSetProgram, 0, i, nullptr, 0.0f);
    source.SetParameterDirect(0, 0.05f);
  }
  SettingsChunk sourceSettings(&source);
  const HostChunk saved = Fetch(sourceSettings);
  struct Case {
    const char* what;
    std::size_t offset;
    std::uint32_t value;
    std::int32_t answer;
  };
  const Case cases[] = {
      {"another chunk id", 20, FourCC("elck"), -7157},      {"a size below the header", 0, 55, -7401},
      {"a negative size", 0, 0x80000000u, -7401},           {"another manufacturer", 8, FourCC("xxxx"), -7401},
      {"another wrapped plug-in", 12, kProduct + 1, -7401},
  };
  for (const Case& c : cases) {
    HostChunk chunk = saved;
    // Overwrites one 4-byte header field in a new copy; 0x80000000 becomes the lowest negative
    // number when read as a signed size.
    std::memcpy(chunk.bytes.data() + c.offset, &c.value, 4);
    CPluginWrapper wrapper;
    ASSERT_TRUE(wrapper.Load(VariantPath("accumulating").c_str()));
    const auto before = GainsOf(wrapper);
    SettingsChunk settings(&wrapper);
    EXPECT_EQ(settings.SetChunk(chunk.get(), kIdentity), c.answer) << c.what;
    EXPECT_EQ(GainsOf(wrapper), before) << c.what;
  }
  HostChunk other = saved;
  std::uint32_t elck = FourCC("elck");
  std::memcpy(other.bytes.data() + 20, &elck, 4);
  EXPECT_EQ(SettingsChunk::CheckChunk(other.get()), -7157);
}

// Reports a state that grows after the host asked for its size.
struct GrowingWrapper : CPluginWrapper {
  int GetStateSize(int* out) override {
    int size = CPluginWrapper::GetStateSize(nullptr) + growth;
    if (out) *out = size;
    return size;
  }
  int growth = 0;
};

TEST(SettingsChunkTest, AStateThatOutgrowsTheReportedRoomIsNotWritten) {
  GrowingWrapper wrapper;
  ASSERT_TRUE(wrapper.Load(VariantPath("instrument").c_str()));
  SettingsChunk settings(&wrapper);
  std::vector<unsigned char> bytes(64, 0xEE);
  // No size asked for yet: the room is unknown.
  EXPECT_EQ(settings.GetChunk(reinterpret_cast<SFicPlugInChunk*>(bytes.data()), kIdentity), -7401);
  std::int32_t size = 0;
  ASSERT_EQ(settings.GetChunkSize(&size), 0);
  bytes.assign(static_cast<std::size_t>(size), 0xEE);
  // One byte past the 65536 spare ones: header and state would need one byte more than was
  // reported, so GetChunk must refuse before touching even the header.
  wrapper.growth = 65537;
  EXPECT_EQ(settings.GetChunk(reinterpret_cast<SFicPlugInChunk*>(bytes.data()), kIdentity), -7401);
  EXPECT_EQ(bytes, std::vector<unsigned char>(static_cast<std::size_t>(size), 0xEE));
  // Growth within the room still fits.
  wrapper.growth = 65536;
  EXPECT_EQ(settings.GetChunk(reinterpret_cast<SFicPlugInChunk*>(bytes.data()), kIdentity), 0);
}

TEST(SettingsChunkTest, WithoutAPluginTheChunkHoldsNoState) {
  CPluginWrapper empty;
  SettingsChunk settings(&empty);
  std::int32_t size = 0;
  ASSERT_EQ(settings.GetChunkSize(&size), 0);
  EXPECT_EQ(size, 8 + 65592);
  HostChunk chunk = Fetch(settings);
  // The reported size counts 8 bytes of state, 65600 in all, yet the header's size of 56 says that
  // no state follows, and SetChunk accepts such a chunk.
  EXPECT_EQ(chunk.get()->size, 56);
  EXPECT_EQ(settings.SetChunk(chunk.get(), kIdentity), 0);
}

}  // namespace
