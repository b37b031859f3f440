// Each fault the simulated unit can inject, seen from the receiving end.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "codec/DatagramCodec.h"
#include "sim/SimUnit.h"
#include "support/StreamPeer.h"
#include "testing/AllocateUnitAddress.h"

using namespace simunit;
using namespace simunit::testing;

namespace {

constexpr auto kDeadline = 5s;
constexpr std::uint16_t kFrames = 64;

// One token per datagram: "A<seq>" for a reply (with "c<channel>" and "/f<frames>"
// when not 0 and 64), "E<code>" for an ERRR, "X<size>" (":f<frames field>" where
// there is one) for anything that does not decode.
std::string Describe(const PeerDatagram& datagram) {
  // Audio is tried before the error, and what neither decoder accepts falls through to an X token,
  // so a damaged reply shows up by its size.
  if (auto audio = unitcodec::DecodeAudio(datagram.bytes)) {
    std::string token = "A" + std::to_string(audio->head.sequence);
    if (audio->channel != 0) token += "c" + std::to_string(audio->channel);
    if (audio->frames != kFrames) token += "/f" + std::to_string(audio->frames);
    return token;
  }
  if (auto error = unitcodec::DecodeError(datagram.bytes)) return "E" + std::to_string(error->code);
  std::string token = "X" + std::to_string(datagram.bytes.size());
  // The two-byte field at offset 110 ends at byte 112, so a shorter datagram, such as the single
  // byte of OneByte, gets its size alone: X1.
  if (datagram.bytes.size() >= 112) token += ":f" + std::to_string(unitcodec::GetU16(datagram.bytes, 110));
  return token;
}

std::string Describe(const std::vector<PeerDatagram>& datagrams) {
  std::string script;
  for (const PeerDatagram& datagram : datagrams) script += (script.empty() ? "" : " ") + Describe(datagram);
  return script;
}

std::unique_ptr<SimUnit> StartUnit(std::uint32_t seed = 1) {
  auto unit = std::make_unique<SimUnit>(UnitConfig{.address = AllocateUnitAddress(), .streaming = {.faultSeed = seed}});
  std::string why;
  // EXPECT rather than ASSERT, because an ASSERT's bare return does not compile in a function that
  // returns a value.
  EXPECT_TRUE(unit->Start(&why)) << why;
  return unit;
}

// Requests blocks first..last, one at a time, and returns all that came back.
std::vector<PeerDatagram> Stream(SimUnit& unit, StreamPeer& peer, std::uint32_t first, std::uint32_t last,
                                 const std::vector<unsigned>& channels) {
  std::vector<PeerDatagram> all;
  for (std::uint32_t sequence = first; sequence <= last; ++sequence) {
    peer.Send(unit.Address(), unitcodec::EncodeAudioRequest(MakeRequest(sequence, kFrames, channels)));
    // Waiting for arrival, not for an answer, keeps the requests in order while letting a fault
    // hold a reply back: under Delay, block 1's reply does not come until later blocks are
    // requested.
    EXPECT_TRUE(unit.WaitForRequest(sequence, kDeadline));
  }
  // The last block has to be dealt with before the socket is drained. It counts as answered even
  // when its reply was dropped, as in DropEverySecond.
  EXPECT_TRUE(unit.WaitAnsweredThrough(last, kDeadline));
  for (auto& datagram : peer.Drain()) all.push_back(std::move(datagram));
  return all;
}

struct FaultCase {
  std::string name;
  std::vector<FaultRule> rules;
  std::string expected;
  std::vector<unsigned> channels = {0};
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

class FaultTest : public ::testing::TestWithParam<FaultCase> {};

}  // namespace

TEST_P(FaultTest, ShowsOnTheWire) {
  const FaultCase& c = GetParam();
  auto unit = StartUnit();
  for (const FaultRule& rule : c.rules) unit->Streaming().AddFault(rule);
  StreamPeer peer;
  EXPECT_EQ(Describe(Stream(*unit, peer, 1, 4, c.channels)), c.expected);
}

// A full reply here is 628 bytes. Truncate cuts 8 off, giving X620, but leaves the frames field at
// 64; OverClaim keeps all 628 and raises the field to 64 + 16 = 80, so neither decodes. Renumber
// adds its amount: 2 + 1048576 = 1048578, and 3 - 2 = 1. Delay by 2 holds reply 1 until replies 2
// and 3 are out. Stall by 2 swallows requests 2 and 3. A rule without a sequence can match from
// the first reply on, so DropOnce takes block 1.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FaultTest,
    ::testing::Values(
        FaultCase{"None", {}, "A1 A2 A3 A4"}, FaultCase{"Drop", {{.kind = FaultKind::Drop, .sequence = 2}}, "A1 A3 A4"},
        FaultCase{"DropEverySecond", {{.kind = FaultKind::Drop, .every = 2}}, "A1 A3"},
        FaultCase{"DropOnce", {{.kind = FaultKind::Drop, .times = 1}}, "A2 A3 A4"},
        FaultCase{"DropOneChannel",
                  {{.kind = FaultKind::Drop, .sequence = 2, .channel = 1}},
                  "A1 A1c1 A2 A3 A3c1 A4 A4c1",
                  {0, 1}},
        FaultCase{"Duplicate", {{.kind = FaultKind::Duplicate, .sequence = 2}}, "A1 A2 A2 A3 A4"},
        FaultCase{"Reorder", {{.kind = FaultKind::Reorder, .sequence = 2}}, "A1 A3 A2 A4"},
        FaultCase{"Delay", {{.kind = FaultKind::Delay, .sequence = 1, .amount = 2}}, "A2 A3 A1 A4"},
        FaultCase{"WrongFrames", {{.kind = FaultKind::WrongFrames, .sequence = 2, .amount = 32}}, "A1 A2/f32 A3 A4"},
        FaultCase{"Truncate", {{.kind = FaultKind::Truncate, .sequence = 2, .amount = 8}}, "A1 X620:f64 A3 A4"},
        FaultCase{"OverClaim", {{.kind = FaultKind::OverClaim, .sequence = 2, .amount = 16}}, "A1 X628:f80 A3 A4"},
        FaultCase{"OneByte", {{.kind = FaultKind::OneByte, .sequence = 2}}, "A1 X1 A2 A3 A4"},
        FaultCase{"Renumber", {{.kind = FaultKind::Renumber, .sequence = 2, .amount = 1 << 20}}, "A1 A1048578 A3 A4"},
        FaultCase{"RenumberBack", {{.kind = FaultKind::Renumber, .sequence = 3, .amount = -2}}, "A1 A2 A1 A4"},
        FaultCase{"ErrorBefore",
                  {{.kind = FaultKind::Error, .sequence = 2, .amount = 4, .errorBeforeAudio = true}},
                  "A1 E4 A2 A3 A4"},
        FaultCase{"ErrorAfter", {{.kind = FaultKind::Error, .sequence = 3, .amount = 1}}, "A1 A2 A3 E1 A4"},
        FaultCase{"StallTwoRequests", {{.kind = FaultKind::Stall, .sequence = 2, .amount = 2}}, "A1 A4"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

TEST(FaultChance, SameSeedDropsTheSameReplies) {
  std::vector<std::string> runs;
  for (int run = 0; run < 2; ++run) {
    auto unit = StartUnit(7);
    unit->Streaming().AddFault({.kind = FaultKind::Drop, .probability = 0.5});
    StreamPeer peer;
    runs.push_back(Describe(Stream(*unit, peer, 1, 40, {0})));
  }
  EXPECT_EQ(runs[0], runs[1]);
  // With one channel, each kept reply puts exactly one A in the script, so this counts the replies
  // out of 40. The wide bounds around the expected 20 catch a rule that drops nothing or
  // everything, which would also make the two runs equal.
  const auto kept = std::count(runs[0].begin(), runs[0].end(), 'A');
  EXPECT_GT(kept, 5);
  EXPECT_LT(kept, 35);
}

TEST(FaultStall, LastsUntilReleased) {
  auto unit = StartUnit();
  unit->Streaming().AddFault({.kind = FaultKind::Stall, .sequence = 2});
  StreamPeer peer;
  EXPECT_EQ(Describe(Stream(*unit, peer, 1, 1, {0})), "A1");
  // Sent by hand because Stream would wait for an answer that the stall withholds.
  for (std::uint32_t sequence : {2u, 3u}) {
    peer.Send(unit->Address(), unitcodec::EncodeAudioRequest(MakeRequest(sequence, kFrames, {0})));
    ASSERT_TRUE(unit->WaitForRequest(sequence, kDeadline));
  }
  EXPECT_FALSE(unit->WaitAnsweredThrough(2, 50ms));
  unit->Streaming().Release();
  // Only A4 arrives: requests taken during the stall are not answered late after Release, and 2
  // and 3 are counted as unanswered.
  EXPECT_EQ(Describe(Stream(*unit, peer, 4, 4, {0})), "A4");
  EXPECT_EQ(unit->Streaming().Recording().Counters().unanswered, 2u);
}
