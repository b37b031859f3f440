// Audio threads of a host's parallel process graph send at once, more of them than the
// client has send buffers, while the GUI side makes and closes the unit's socket again
// and again: every datagram reaches the unit whole, its samples or events those of the
// one call that sent it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "QuorvinClientObject.h"
#include "codec/DatagramCodec.h"
#include "support/FakeInstance.h"
#include "support/FakeUnit.h"

namespace {

constexpr std::uint32_t kUnit = (127u << 24) | (77u << 16) | (4u << 8) | 1u;
constexpr std::uint32_t kCounter = 5000;
// More than the client's send buffers: some calls send through its packet buffer.
constexpr int kThreads = 12;
constexpr int kRounds = 120;
constexpr int kFrames = 64;
constexpr int kEvents = 3;

// What thread t sends in round r: every third round MIDI, else audio.
bool SendsMidi(int round) { return round % 3 == 2; }

float Sample(int thread, int round, int channel, int frame) {
  const float value = static_cast<float>(thread * 100000 + round * 100 + frame);
  return channel == 0 ? value : -value;
}

// A host event list of kEvents note-ons that name the thread and the round.
struct RoundEvents {
  RoundEvents(int thread, int round) {
    for (int i = 0; i < kEvents; ++i) {
      VstMidiEvent& e = midi[i];
      e.type = kVstMidiType;
      e.byteSize = sizeof(VstMidiEvent);
      e.deltaFrames = round;
      e.noteLength = thread;
      e.noteOffset = i;
      e.midiData[0] = static_cast<char>(0x90);
      e.midiData[1] = static_cast<char>(thread);
      e.midiData[2] = static_cast<char>(round % 128);
      list.events[i] = reinterpret_cast<VstEvent*>(&e);
    }
    list.numEvents = kEvents;
  }
  VstMidiEvent midi[kEvents]{};
  struct {
    VstInt32 numEvents = 0;
    VstIntPtr reserved = 0;
    VstEvent* events[kEvents]{};
  } list;
  const VstEvents* get() const { return reinterpret_cast<const VstEvents*>(&list); }
};

// The thread and round a datagram names, checking that all of it names the same; an
// empty pair, with why, when it does not.
std::pair<int, int> Sender(const unitcodec::Bytes& bytes, std::string* why) {
  if (unitcodec::PeekKind(bytes) == unitcodec::DatagramKind::Midi) {
    const auto midi = unitcodec::DecodeMidi(bytes, why);
    if (!midi) return {-1, -1};
    if (midi->head.sequence != kCounter || midi->events.size() != kEvents) {
      *why = "MIDI datagram of another block or count";
      return {-1, -1};
    }
    const int thread = midi->events[0].noteLength;
    const int round = midi->events[0].deltaFrames;
    for (int i = 0; i < kEvents; ++i) {
      const unitcodec::MidiEvent& e = midi->events[static_cast<std::size_t>(i)];
      if (e.noteLength != thread || e.deltaFrames != round || e.noteOffset != i || e.midiData[1] != thread ||
          e.midiData[2] != round % 128) {
        *why = "MIDI events of several calls in one datagram";
        return {-1, -1};
      }
    }
    return {thread, round};
  }
  const auto audio = unitcodec::DecodeAudio(bytes, why);
  if (!audio) return {-1, -1};
  if (audio->head.sequence != kCounter || audio->frames != kFrames) {
    *why = "audio datagram of another block or size";
    return {-1, -1};
  }
  const int thread = audio->channel;
  const int round = (static_cast<int>(audio->Sample(0, 0)) - thread * 100000) / 100;
  for (int channel = 0; channel < 2; ++channel) {
    for (int frame = 0; frame < kFrames; ++frame) {
      if (audio->Sample(channel, static_cast<std::size_t>(frame)) != Sample(thread, round, channel, frame)) {
        *why = "samples of several calls in one datagram";
        return {-1, -1};
      }
    }
  }
  return {thread, round};
}

TEST(ParallelSends, EveryDatagramArrivesWholeWhileTheUnitsSocketComesAndGoes) {
  QuorvinClient::QuorvinClient client;
  client.SetBufferCount(kCounter);
  FakeUnit unit(kUnit);

  // The GUI side: an instance on the unit registers and leaves, so its socket is made,
  // published, taken out of use and closed, over and over.
  std::atomic<bool> stop{false};
  std::thread gui([&] {
    while (!stop.load()) {
      FakeInstance instance(kUnit, 0, kFrames);
      client.AddInstance(&instance);
      client.RemoveInstance(&instance);
    }
  });

  // Each round every thread sends once, all at once; the next round starts once the
  // unit has all of this one, so the unit's receive queue never overflows.
  std::atomic<int> round{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([&, t] {
      std::vector<float> left(kFrames), right(kFrames);
      for (int r = 0; r < kRounds; ++r) {
        while (round.load() < r) {
          if (stop.load()) return;
          std::this_thread::yield();
        }
        if (SendsMidi(r)) {
          const RoundEvents events(t, r);
          client.SendMidi(kUnit, nullptr, events.get());
          continue;
        }
        for (int f = 0; f < kFrames; ++f) {
          left[static_cast<std::size_t>(f)] = Sample(t, r, 0, f);
          right[static_cast<std::size_t>(f)] = Sample(t, r, 1, f);
        }
        client.SendAudio(kUnit, static_cast<std::uint32_t>(t), nullptr, left.data(), right.data(), kFrames);
      }
    });
  }

  std::set<std::pair<int, int>> seen;
  for (int r = 0; r < kRounds && !testing::Test::HasFailure(); ++r) {
    for (int received = 0; received < kThreads; ++received) {
      const auto bytes = unit.Receive();
      if (!bytes) {
        ADD_FAILURE() << "round " << r << ": " << received << " of " << kThreads
                      << " datagrams arrived; dropped sends: " << client.DroppedSends();
        break;
      }
      std::string why;
      const std::pair<int, int> sender = Sender(*bytes, &why);
      if (sender.first < 0) {
        ADD_FAILURE() << "round " << r << ": " << why;
        break;
      }
      EXPECT_EQ(sender.second, r) << "thread " << sender.first;
      EXPECT_TRUE(seen.insert(sender).second) << "thread " << sender.first << " round " << sender.second << " twice";
    }
    round.store(r + 1);
  }
  stop.store(true);
  for (auto& sender : senders) sender.join();
  gui.join();
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads) * kRounds);
  EXPECT_EQ(client.DroppedSends(), 0u);
}

}  // namespace
