// Streaming end to end: plug-in instances drive the shared client library block by
// block, as the plug-in does, against simulated units on loopback addresses.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "QuorvinClient.h"
#include "StreamingHarness.h"
#include "test_support.h"
#include "win/handle.h"
#include "win/process.h"
#include "win/registry.h"

namespace e2e {
namespace {

using unitcodec::DatagramKind;

class StreamingE2E : public StreamingHarness {};

// Copies the unit's recorded audio requests in the order the recording lists them. The tests match
// entry i to block first + i, so a missing, repeated or swapped request shows up as a wrong size
// or sequence.
std::vector<unitcodec::AudioRequestDatagram> Requests(const simunit::SimUnit& unit) {
  std::vector<unitcodec::AudioRequestDatagram> requests;
  for (const auto& datagram : unit.Streaming().Recording().Received(DatagramKind::AudioRequest))
    requests.push_back(*datagram.request);
  return requests;
}

// Each request's sequence and channels, for a failure to name what was sent.
std::string Describe(const std::vector<unitcodec::AudioRequestDatagram>& requests) {
  std::string text;
  for (const auto& request : requests) {
    // Sequence 12 with channels 0, 1 and 2 gives " 12:012". Channel numbers run together without a
    // separator, so the text is unambiguous only for single-digit channels.
    text += " " + std::to_string(request.head.sequence) + ":";
    for (unsigned channel : request.Channels()) text += std::to_string(channel);
  }
  return text;
}

// Every block from `from` through `to` played a received block.
void ExpectPlayed(const Stream& stream, std::uint32_t from, std::uint32_t to) {
  int failures = 0;
  // Stops after five failures, so a stream that never plays doesn't fill the log with one line per
  // block.
  for (std::uint32_t count = from; count <= to && failures < 5; ++count) {
    if (stream.played.at(count)) continue;
    ++failures;
    ADD_FAILURE() << "stream " << stream.id << " missed block " << count;
  }
}

TEST_F(StreamingE2E, OneUnitPlaysItsNegatedInputExactlyLatencyBlocksLate) {
  simunit::SimUnit& unit = StartUnit();
  Stream& stream = AddStream(unit, 0, 256);
  // The rest of the test builds on this 8: block n plays the reply to block n - 8, and requests
  // carry half of it, 4.
  ASSERT_EQ(QuorvinClient::BufferLatency(), 8u);

  VstMidiEvent change{};
  change.type = kVstMidiType;
  change.byteSize = sizeof change;
  change.deltaFrames = 17;
  change.midiData[0] = static_cast<char>(0xb3);
  change.midiData[1] = 7;
  change.midiData[2] = 100;
  VstEvents events{};
  events.numEvents = 1;
  // The event is passed by pointer, so `change` and `events` must both outlive the RunBlock call
  // that takes them.
  events.events[0] = reinterpret_cast<VstEvent*>(&change);

  // RunBlock returns the count of the block it ran, RunBlocks that of its last one. Here the MIDI
  // goes out with first + 10 and last is first + 60, which makes 61 blocks.
  const std::uint32_t first = RunBlock({&stream});
  RunBlocks(9, {&stream});
  const std::uint32_t midiBlock = RunBlock({&stream}, LockStep::Answered, &events);
  const std::uint32_t last = RunBlocks(50, {&stream});

  ExpectHeard(stream, first, last);
  // The first eight blocks have no reply old enough to play, so playing is expected only from
  // first + 8.
  ExpectPlayed(stream, first + 8, last);

  const auto requests = Requests(unit);
  ASSERT_EQ(requests.size(), last - first + 1);
  for (std::uint32_t i = 0; i < requests.size(); ++i) {
    const auto& request = requests[i];
    const std::uint32_t sequence = first + i;
    ASSERT_EQ(request.head.sequence, sequence);
    EXPECT_EQ(request.Channels(), std::vector<unsigned>{0});
    EXPECT_EQ(request.halfLatency, 4);
    EXPECT_EQ(request.frames, 256);
    EXPECT_EQ(request.constant, 4);
    EXPECT_TRUE(request.head.time == AsUnitTime(stream.time.at(sequence))) << "request " << sequence;
  }

  const auto audio = unit.Streaming().Recording().Received(DatagramKind::Audio);
  ASSERT_EQ(audio.size(), last - first + 1);
  for (const auto& datagram : audio) {
    const unitcodec::AudioDatagram& block = *datagram.audio;
    const std::uint32_t sequence = block.head.sequence;
    // Audio is looked up by its own sequence, not by arrival order. The assertion ends the test
    // before the `at` calls below would throw for an unknown block.
    ASSERT_TRUE(stream.sent.count(sequence)) << "audio for block " << sequence << " was never sent";
    EXPECT_EQ(block.channel, 0);
    EXPECT_EQ(block.frames, 256);
    EXPECT_EQ(block.samples, stream.sent.at(sequence)) << "block " << sequence;
    EXPECT_TRUE(block.head.time == AsUnitTime(stream.time.at(sequence))) << "block " << sequence;
  }

  const auto midi = unit.Streaming().Recording().Received(DatagramKind::Midi);
  // One datagram for 61 blocks: a block without events must send no MIDI at all.
  ASSERT_EQ(midi.size(), 1u);
  EXPECT_EQ(midi[0].midi->head.sequence, midiBlock);
  EXPECT_TRUE(midi[0].midi->head.time == AsUnitTime(stream.time.at(midiBlock)));
  ASSERT_EQ(midi[0].midi->events.size(), 1u);
  EXPECT_EQ(midi[0].midi->events[0].deltaFrames, 17);
  // Only three bytes were set above; the fourth is zero because `change` was value-initialised.
  EXPECT_EQ(midi[0].midi->events[0].midiData, (std::array<std::uint8_t, 4>{0xb3, 7, 100, 0}));
}

// Channel 2 is in use on both units, which are started with different arguments and block sizes. A
// reply filed by channel alone would therefore end up in the wrong stream.
TEST_F(StreamingE2E, TwoUnitsFileEachReplyBySourceAndChannel) {
  simunit::SimUnit& unitA = StartUnit(-1.0f);
  simunit::SimUnit& unitB = StartUnit(0.5f);
  Stream& a2 = AddStream(unitA, 2, 256);
  Stream& a5 = AddStream(unitA, 5, 256);
  // The same channel on the other unit, with blocks of its own size.
  Stream& b2 = AddStream(unitB, 2, 128);

  const std::uint32_t first = RunBlock({&a2, &a5, &b2});
  RunBlocks(19, {&a2, &a5, &b2});
  // While suspended, a2 is also left out of the blocks run, so unit A's requests must go out for
  // a5 alone instead of waiting for a2.
  a2.instance->SetSuspended(true);
  const std::uint32_t suspendedFrom = RunBlock({&a5, &b2});
  const std::uint32_t suspendedTo = RunBlocks(19, {&a5, &b2});
  a2.instance->SetSuspended(false);
  const std::uint32_t last = RunBlocks(30, {&a2, &a5, &b2});

  for (const Stream* stream : {&a2, &a5, &b2}) ExpectHeard(*stream, first, last);
  ExpectPlayed(a5, first + 8, last);
  ExpectPlayed(b2, first + 8, last);
  ExpectPlayed(a2, first + 8, suspendedFrom - 1);
  // Suspension covers first + 20 through first + 39. Block first + 47 would still need the reply
  // to first + 39, which a2 never asked for; first + 48 is the first to reach a request made after
  // resuming, first + 40.
  ExpectPlayed(a2, suspendedTo + 9, last);
  // The blocks asked for while it was suspended were never sent, so not played.
  for (std::uint32_t count = suspendedTo + 1; count <= suspendedTo + 8; ++count)
    EXPECT_FALSE(a2.played.at(count)) << "block " << count;

  // One request per unit and block: a request sent while another active instance
  // was still at the previous block would show up as a second one.
  const auto requestsA = Requests(unitA);
  const auto requestsB = Requests(unitB);
  ASSERT_EQ(requestsA.size(), last - first + 1);
  ASSERT_EQ(requestsB.size(), last - first + 1);
  for (std::uint32_t i = 0; i < requestsA.size(); ++i) {
    const std::uint32_t sequence = first + i;
    const bool a2Active = sequence < suspendedFrom || sequence > suspendedTo;
    ASSERT_EQ(requestsA[i].head.sequence, sequence);
    EXPECT_EQ(requestsA[i].Channels(), (a2Active ? std::vector<unsigned>{2, 5} : std::vector<unsigned>{5}))
        << "request " << sequence;
    EXPECT_EQ(requestsA[i].frames, 256);
    ASSERT_EQ(requestsB[i].head.sequence, sequence);
    EXPECT_EQ(requestsB[i].Channels(), std::vector<unsigned>{2});
    EXPECT_EQ(requestsB[i].frames, 128);
  }
}

// Reads the stored setting, which holds half the latency in blocks: 4 for 8. A missing key or
// value, another type or another size all give nullopt, which compares unequal to any expected
// number.
std::optional<win::DWORD> StoredHalfLatency() {
  win::HKEY key = nullptr;
  if (win::RegOpenKeyEx(win::HKEY_CURRENT_USER, "Software\\Oramel Research\\Quorvin", 0, win::KEY_READ, &key) != 0)
    return std::nullopt;
  win::DWORD type = win::REG_NONE;
  win::DWORD value = 0;
  // In and out: the buffer's capacity before the query, the number of bytes stored after it.
  win::DWORD size = sizeof value;
  const bool read =
      win::RegQueryValueEx(key, "Latency", nullptr, &type, reinterpret_cast<win::BYTE*>(&value), &size) == 0 &&
      type == win::REG_DWORD && size == sizeof value;
  win::RegCloseKey(key);
  return read ? std::optional<win::DWORD>(value) : std::nullopt;
}

// The latency a fresh process with this test's machine state starts with.
std::optional<win::DWORD> LatencyOfNextProcess() {
  // The probe reports through its exit code. Any code it ends with counts as a latency, so a probe
  // that fails shows up as a wrong number; nullopt means it didn't start, didn't finish within 30
  // seconds or its code couldn't be read.
  win::HANDLE process = win::SpawnProcess(testsupport::BinDir() + "/e2e_latency_probe", {});
  if (!process) return std::nullopt;
  std::optional<win::DWORD> latency;
  win::DWORD code = 0;
  if (win::WaitForSingleObject(process, 30000) == win::WAIT_OBJECT_0 && win::GetExitCodeProcess(process, &code))
    latency = code;
  else
    win::TerminateProcess(process, 1);
  win::CloseHandle(process);
  return latency;
}

TEST_F(StreamingE2E, LatencyChangeReachesEveryInstanceTheSettingsAndTheNextProcess) {
  simunit::SimUnit& unit = StartUnit();
  Stream& s0 = AddStream(unit, 0, 256);
  Stream& s1 = AddStream(unit, 1, 256);
  EXPECT_EQ(StoredHalfLatency(), 4u);

  const std::uint32_t first = RunBlock({&s0, &s1});
  const std::uint32_t before = RunBlocks(19, {&s0, &s1});
  // As the editor of one instance does.
  s0.instance->setBufferLatency(6);
  EXPECT_EQ(QuorvinClient::BufferLatency(), 6u);
  EXPECT_EQ(s0.instance->LatencyTold(), 6u);
  EXPECT_EQ(s1.instance->LatencyTold(), 6u);
  EXPECT_EQ(StoredHalfLatency(), 3u);
  const std::uint32_t last = RunBlocks(20, {&s0, &s1});

  for (const Stream* stream : {&s0, &s1}) {
    ExpectHeard(*stream, first, last);
    // No gap is allowed at the change: with latency 6 a block reaches back to a newer reply that
    // is already in, and the two replies in between are skipped.
    ExpectPlayed(*stream, first + 8, last);
    EXPECT_EQ(stream->latency.at(before), 8u);
    EXPECT_EQ(stream->latency.at(last), 6u);
  }
  // The switch must be sharp: the request for `before` still carries 4, the very next one 3.
  for (const auto& request : Requests(unit))
    EXPECT_EQ(request.halfLatency, request.head.sequence <= before ? 4 : 3) << "request " << request.head.sequence;

  // The new process has only the stored 3 to go by and must double it to 6.
  EXPECT_EQ(LatencyOfNextProcess(), 6u);
}

TEST_F(StreamingE2E, SeveralHostThreadsShareTheProcessingLock) {
  simunit::SimUnit& unitA = StartUnit(-1.0f);
  simunit::SimUnit& unitB = StartUnit(0.5f);
  // Three host audio threads, each with its own instances; one of them spans both units.
  const std::vector<std::vector<Stream*>> threadStreams = {
      {&AddStream(unitA, 0, 256), &AddStream(unitA, 1, 256)},
      {&AddStream(unitA, 2, 256), &AddStream(unitB, 0, 256)},
      {&AddStream(unitB, 1, 256), &AddStream(unitB, 2, 256)},
  };
  constexpr unsigned kBlocks = 60;
  std::vector<VstTimeInfo> times;
  // Times are made up front on this thread, so the host threads only read them and all pass the
  // same time for a given block.
  for (unsigned block = 0; block < kBlocks; ++block) times.push_back(NextBlockTime(256));

  // Every thread finishes a block before any starts the next, as a host's graph
  // does; the completion step is the lock-step wait for the units.
  std::atomic<int> lateAnswers{0};
  const Stream* anyStream = threadStreams[0][0];
  // Must be noexcept, as std::barrier requires of its completion step. It runs while every host
  // thread is held at the barrier, so no instance is processing when the counter is read. Late
  // answers are counted here and checked after the join.
  auto waitForUnits = [&]() noexcept {
    const std::uint32_t count = anyStream->instance->getBufferCount();
    for (const auto& unit : units_)
      if (!unit->WaitAnswered(count, kWait)) ++lateAnswers;
  };
  std::barrier blockDone(static_cast<std::ptrdiff_t>(threadStreams.size()), waitForUnits);
  std::vector<std::thread> hostThreads;
  for (const auto& streams : threadStreams) {
    // Copies the list of pointers, so the thread doesn't depend on the loop variable. Each stream
    // belongs to one thread alone, and its records are read only after the join.
    hostThreads.emplace_back([&, streams] {
      for (unsigned block = 0; block < kBlocks; ++block) {
        for (Stream* stream : streams) stream->Process(times[block], block);
        blockDone.arrive_and_wait();
      }
    });
  }
  for (std::thread& thread : hostThreads) thread.join();
  EXPECT_EQ(lateAnswers.load(), 0);

  // These threads bypass RunBlock, so the block range comes from the stream's own records. With 60
  // entries and keys 59 apart at the ends, no block can be missing.
  const std::uint32_t first = anyStream->heard.begin()->first;
  const std::uint32_t last = anyStream->heard.rbegin()->first;
  ASSERT_EQ(last - first + 1, kBlocks);
  for (const auto& streams : threadStreams) {
    for (const Stream* stream : streams) {
      ASSERT_EQ(stream->heard.size(), kBlocks);
      EXPECT_EQ(stream->heard.begin()->first, first) << "stream " << stream->id;
      ExpectHeard(*stream, first, last);
      ExpectPlayed(*stream, first + 8, last);
    }
  }
  for (const simunit::SimUnit* unit : {&unitA, &unitB}) {
    const auto requests = Requests(*unit);
    // Both units serve instances from two threads, yet each block must give one request naming all
    // three channels: 60 in total, not one per thread.
    ASSERT_EQ(requests.size(), kBlocks) << "sequence:channels" << Describe(requests);
    for (std::uint32_t i = 0; i < kBlocks; ++i) {
      EXPECT_EQ(requests[i].head.sequence, first + i);
      EXPECT_EQ(requests[i].Channels(), (std::vector<unsigned>{0, 1, 2}));
    }
  }
}

}  // namespace
}  // namespace e2e
