// Plug-in instances on several units end to end: instances on two units, one of them
// suspended, run by several host audio threads while discovery adds and removes
// units; and a unit that is lost and comes back to get its patches again.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "PluginHarness.h"
#include "count_samples.h"
#include "QuorvinClient.h"
#include "QuorvinInstance.h"
#include "QuorvinServerList.h"
#include "testing/ShedBlocks.h"
#include "win/clock.h"
#include "win/dnssd.h"
#include "win/message.h"
#include "win/testing/clock.h"
#include "win/testing/dnssd.h"

namespace e2e {
namespace {

using unitcodec::DatagramKind;

constexpr int kUnitsFrames = 128;
constexpr std::size_t kUnitsLatency = 8;

vsthost::HostSettings UnitsSettings() {
  vsthost::HostSettings settings;
  settings.sampleRate = 48000.0f;
  settings.blockSize = kUnitsFrames;
  return settings;
}

// The plug-in talks to the unit's patch service from a thread of its own: waits until
// the unit has received `count` calls of `method`.
bool WaitForCalls(const simunit::SimUnit& unit, const char* method, std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (unit.Patches().Count(method) < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Every block a plug-in played is silence or the negation of one of its own input
// blocks, frame for frame: audio is filed by unit and channel and never crosses.
void ExpectOnlyItsOwnAudio(const LoadedPlugin& plugin) {
  for (std::size_t block = 0; block < plugin.outLeft.size(); ++block) {
    const auto& out = plugin.outLeft[block];
    if (std::all_of(out.begin(), out.end(), [](float s) { return s == 0.0f; })) continue;
    for (std::size_t i = 0; i < out.size(); ++i) {
      const double count = -testsupport::CountOfSample(out[i]);
      const auto stream = static_cast<unsigned>(std::floor((count - 1.0) / 2000000.0));
      const double frame = std::fmod(count - 1.0, 1000.0);
      if (stream == plugin.stream && frame == static_cast<double>(i) &&
          plugin.outRight[block][i] == testsupport::SampleOfCount(count + 0.5))
        continue;
      ADD_FAILURE() << "stream " << plugin.stream << " block " << block << " frame " << i << " played " << out[i];
      return;
    }
  }
}

bool WaitForServers(std::uint32_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (QuorvinServerList::GetNumberOfServers() != count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Discovery has handed every announcement and withdrawal so far to the client, whose
// handler reads a new unit's patches and then marks the change for the instances'
// next tick: a change still on its way would reach a tick the test meant for a later one.
bool DiscoveryDelivered() { return win::dnssd::script::WaitUntilDelivered(60000); }

// The unit has handled every datagram sent to it so far: one it cannot decode, sent
// after them, queues behind them on loopback, and once the unit has read that one it
// has answered all that came before. Answers the unit's answered count then. A fence
// that finds the unit's receive queue full is dropped like any datagram, so another
// follows now and then until one is read.
std::uint64_t AnsweredOnceDrained(const simunit::SimUnit& unit) {
  auto undecodable = [&] { return unit.Streaming().Recording().Counters().undecodable; };
  const std::uint64_t before = undecodable();
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(simunit::kStreamingPort);
  target.sin_addr.s_addr = htonl(unit.AddressValue());
  const char fence = 'F';
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto nextFence = std::chrono::steady_clock::now();
  while (undecodable() == before && std::chrono::steady_clock::now() < deadline) {
    if (std::chrono::steady_clock::now() >= nextFence) {
      EXPECT_EQ(::sendto(fd, &fence, 1, 0, reinterpret_cast<const sockaddr*>(&target), sizeof target), 1);
      nextFence = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  ::close(fd);
  EXPECT_GT(undecodable(), before) << "unit " << unit.Address() << " never read a fence";
  return unit.Streaming().Recording().Counters().answered;
}

class PluginUnits : public PluginHarness {};

TEST_F(PluginUnits, InstancesOnTwoUnitsUnderSeveralAudioThreadsWhileUnitsComeAndGo) {
  QuorvinClient::NumInstances();
  simunit::SimUnit& unitA = StartUnit();
  simunit::SimUnit& unitB = StartUnit();
  // One unit stays listed throughout: an empty list would take every instance off
  // its unit, manual address or not.
  win::dnssd::script::Announce("Unit A", unitA.AddressValue());
  ASSERT_TRUE(WaitForServers(1));

  LoadedPlugin* a2 = LoadOn(unitA, 2, UnitsSettings());
  LoadedPlugin* a5 = LoadOn(unitA, 5, UnitsSettings());
  LoadedPlugin* a7 = LoadOn(unitA, 7, UnitsSettings());
  LoadedPlugin* b0 = LoadOn(unitB, 0, UnitsSettings());
  ASSERT_TRUE(a2 && a5 && a7 && b0);
  for (LoadedPlugin* plugin : {a2, a5, b0}) plugin->host->resume();
  a7->host->resume();
  a7->host->suspend();

  // Lock-step first: one request per unit and block, once every active instance has
  // reached it, for the channels of the unit's instances that run.
  const std::vector<LoadedPlugin*> active{a2, a5, b0};
  constexpr int kSteps = 30;
  for (int n = 1; n <= kSteps; ++n) {
    RunBlock(active, kUnitsFrames, &unitA, static_cast<std::uint64_t>(n));
    WaitAnswered(unitB, static_cast<std::uint64_t>(n));
  }
  for (LoadedPlugin* plugin : active) ExpectNegatedEcho(*plugin, kUnitsLatency, kUnitsLatency);
  const auto requestsA = unitA.Streaming().Recording().Received(DatagramKind::AudioRequest);
  const auto requestsB = unitB.Streaming().Recording().Received(DatagramKind::AudioRequest);
  ASSERT_EQ(requestsA.size(), static_cast<std::size_t>(kSteps));
  ASSERT_EQ(requestsB.size(), static_cast<std::size_t>(kSteps));
  for (std::size_t i = 0; i < requestsA.size(); ++i) {
    EXPECT_EQ(requestsA[i].request->Channels(), (std::vector<unsigned>{2, 5}));
    EXPECT_EQ(requestsB[i].request->Channels(), std::vector<unsigned>{0});
    EXPECT_EQ(requestsA[i].request->head.sequence, requestsB[i].request->head.sequence);
  }
  for (const auto& audio : unitA.Streaming().Recording().Received(DatagramKind::Audio))
    EXPECT_NE(audio.audio->channel, 7) << "a suspended instance sends nothing";

  // Three host audio threads, each running its instance flat out, while discovery
  // lists and drops a second unit and the GUI thread pumps.
  std::atomic<bool> stop{false};
  std::vector<std::thread> audio;
  for (LoadedPlugin* plugin : active) {
    audio.emplace_back([plugin, &stop] {
      for (int n = 0; n < 400 && !stop; ++n) plugin->Process(kUnitsFrames);
    });
  }
  for (int round = 0; round < 6; ++round) {
    win::dnssd::script::Announce("Unit B", unitB.AddressValue());
    win::PumpMessages(50);
    win::dnssd::script::Withdraw("Unit B");
    win::PumpMessages(50);
  }
  for (auto& thread : audio) thread.join();
  for (LoadedPlugin* plugin : active) {
    ExpectOnlyItsOwnAudio(*plugin);
    EXPECT_EQ(plugin->Instance()->getUnitIndex(), -1) << "stream " << plugin->stream << " kept its manual unit";
  }
  for (const auto& request : unitA.Streaming().Recording().Received(DatagramKind::AudioRequest)) {
    const auto channels = request.request->Channels();
    EXPECT_EQ(channels, (std::vector<unsigned>{2, 5}));
  }

  // Back in lock-step, every instance plays its own audio again, sample for sample.
  // The hosts processed equal numbers of blocks, so their clocks agree again.
  // Each round the units first work off all that was sent: after the flat-out threads, on
  // a busy machine that may be hundreds of requests, whose answers must not pass for the
  // blocks below. An instance the flat-out threads left a block behind, run first in every
  // round, finishes each block at the start of the next round: a block's request may go
  // out then, a round late, well within the latency.
  // Where the machine ran the flat-out threads no faster than the stream's pace, they were
  // a host in real time whose unit fell behind, as on a slow link: the client then sheds
  // some of that unit's blocks until its replies show it keeping up, and the rounds go on
  // until the last of them all went out.
  constexpr std::size_t kWholeRounds = 40;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::uint64_t shed = QuorvinClientTesting::ShedBlocks();
  std::size_t wholeFrom = a2->outLeft.size() + 2 * kUnitsLatency;
  AnsweredOnceDrained(unitA);
  AnsweredOnceDrained(unitB);
  while (a2->outLeft.size() < wholeFrom + kWholeRounds) {
    RunBlock(active, kUnitsFrames);
    AnsweredOnceDrained(unitA);
    AnsweredOnceDrained(unitB);
    if (QuorvinClientTesting::ShedBlocks() != shed) {
      shed = QuorvinClientTesting::ShedBlocks();
      wholeFrom = a2->outLeft.size() + 2 * kUnitsLatency;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the client still sheds blocks after a minute in lock-step (" << shed << " so far)";
      break;
    }
  }
  for (LoadedPlugin* plugin : active) ExpectNegatedEcho(*plugin, wholeFrom, kUnitsLatency);
}

// The plug-in tells the client library its unit and block size once it has them,
// so each unit's replies get a socket with room for a whole block of them.
TEST_F(PluginUnits, SixteenInstancesOnEachOfTwoUnitsAt1024FramesLoseNoReply) {
  constexpr int kLargeFrames = 1024;
  simunit::SimUnit& unitA = StartUnit();
  simunit::SimUnit& unitB = StartUnit();
  // Every instance exists before any of them gets its block size and unit.
  std::vector<LoadedPlugin*> plugins;
  for (int i = 0; i < 32; ++i) {
    plugins.push_back(Load(UnitsSettings()));
    ASSERT_TRUE(plugins.back());
  }
  for (std::size_t i = 0; i < plugins.size(); ++i) {
    const simunit::SimUnit& unit = i < 16 ? unitA : unitB;
    plugins[i]->host->setBlockSize(kLargeFrames);
    ASSERT_EQ(plugins[i]->SetPreset(PresetImage::Manual(unit.AddressValue(), static_cast<std::uint8_t>(i % 16))), 120);
    plugins[i]->host->resume();
  }
  constexpr int kSteps = 24;
  for (int n = 1; n <= kSteps; ++n) {
    RunBlock(plugins, kLargeFrames, &unitA, static_cast<std::uint64_t>(n));
    WaitAnswered(unitB, static_cast<std::uint64_t>(n));
  }
  for (const LoadedPlugin* plugin : plugins) ExpectNegatedEcho(*plugin, kUnitsLatency, kUnitsLatency);
  EXPECT_FALSE(QuorvinClient::AudioDropouts());
}

TEST_F(PluginUnits, LostUnitIsDroppedAndFoundAgainByName) {
  win::headless::UseVirtualClock(true);
  QuorvinClient::NumInstances();
  simunit::UnitConfig config;
  config.name = "Unit A";
  config.patches.banks = {{"Multis", 0, 2, {{"First", 0}, {"Second", 1}}}, {"Singles", 1, 0, {{"Lone", 0}}}};
  simunit::SimUnit& unit = StartUnit(config);
  win::dnssd::script::Announce("Unit A", unit.AddressValue());
  ASSERT_TRUE(WaitForServers(1));
  ASSERT_TRUE(DiscoveryDelivered());
  ASSERT_GE(unit.Patches().Count("Quorvin::GetSingle"), 16u);

  // A project that names its unit and the patches it had chosen.
  LoadedPlugin* plugin = Load(UnitsSettings());
  ASSERT_TRUE(plugin);
  PresetImage preset;
  preset.unitName = "Unit A";
  preset.unitNameValid = true;
  preset.unitIndex = 0;
  preset.routing = 3;
  preset.multi[0] = 0, preset.multi[1] = 2, preset.multi[2] = 1;
  preset.single[0] = 1, preset.single[1] = 0, preset.single[2] = 0;
  ASSERT_EQ(plugin->SetPreset(preset), 120);
  QuorvinInstance* instance = plugin->Instance();
  ASSERT_EQ(instance->getUnitIndex(), 0);
  ASSERT_EQ(instance->getUnitAddress(), unit.AddressValue());
  ASSERT_TRUE(WaitForCalls(unit, "Quorvin::SetMulti", 1));
  ASSERT_TRUE(WaitForCalls(unit, "Quorvin::SetSingle", 1));
  EXPECT_EQ(unit.Patches().Count("Quorvin::SetMulti"), 1u);
  EXPECT_EQ(unit.Patches().Count("Quorvin::SetSingle"), 1u);

  plugin->host->resume();
  std::uint64_t answered = 0;
  for (int n = 0; n < 20; ++n) RunBlock({plugin}, kUnitsFrames, &unit, ++answered);
  ExpectNegatedEcho(*plugin, kUnitsLatency, kUnitsLatency);

  // The unit stops answering its checks: after more than five failed checks, eleven
  // seconds apart, the instance lets it go; its audio and MIDI stop.
  unit.Patches().Stop();
  // The checks run on the plug-in's own thread and count at the tick after they end,
  // so a second of virtual time may pass before one counts: wait for the drop itself.
  const auto dropDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < dropDeadline) {
    plugin->host->pump(1000);
    if (instance->getUnitIndex() != 0) break;
    RunBlock({plugin}, kUnitsFrames, &unit, ++answered);
  }
  ASSERT_EQ(instance->getUnitIndex(), -2);
  EXPECT_EQ(instance->getConnectionState(), 1);
  const auto midiBefore = unit.Streaming().Recording().Counters().midi;
  const auto audioBefore = unit.Streaming().Recording().Counters().audio;
  const std::size_t lostAt = plugin->outLeft.size();
  for (int n = 0; n < 12; ++n) {
    plugin->host->queueMidi(0x90, 60, 100);
    RunBlock({plugin}, kUnitsFrames);
  }
  EXPECT_EQ(CountSilentOrFail(*plugin, lostAt + kUnitsLatency, kUnitsLatency), 12 - kUnitsLatency);
  EXPECT_EQ(unit.Streaming().Recording().Counters().midi, midiBefore);
  EXPECT_EQ(unit.Streaming().Recording().Counters().audio, audioBefore);

  // Discovery drops it, then lists it again: the instance finds it by its name and
  // sends it the patches the project chose, which the unit forgot while it was away.
  win::dnssd::script::Withdraw("Unit A");
  ASSERT_TRUE(WaitForServers(0));
  ASSERT_TRUE(DiscoveryDelivered());
  plugin->host->pump(1500);
  EXPECT_EQ(instance->getUnitIndex(), -2);
  unit.Patches().SetMulti({});
  unit.Patches().SetSingle(3, {});
  std::string why;
  ASSERT_TRUE(unit.Patches().Start(unit.AddressValue(), &why)) << why;
  const std::size_t singlesRead = unit.Patches().Count("Quorvin::GetSingle");
  win::dnssd::script::Announce("Unit A", unit.AddressValue());
  // The client reads the unit's patches, then reports the change; the next tick acts.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (instance->getUnitIndex() != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    plugin->host->pump(1000);
  }
  ASSERT_EQ(instance->getUnitIndex(), 0);
  ASSERT_TRUE(WaitForCalls(unit, "Quorvin::SetMulti", 2));
  ASSERT_TRUE(WaitForCalls(unit, "Quorvin::SetSingle", 2));
  EXPECT_GE(unit.Patches().Count("Quorvin::GetSingle"), singlesRead + 16);
  EXPECT_EQ(instance->getUnitAddress(), unit.AddressValue());
  const auto requests = unit.Patches().Requests();
  const auto lastOf = [&](const char* method) {
    const auto found = std::find_if(requests.rbegin(), requests.rend(),
                                    [&](const simunit::PatchRequest& request) { return request.method == method; });
    return found == requests.rend() ? std::vector<int>{} : found->arguments;
  };
  EXPECT_EQ(unit.Patches().Count("Quorvin::SetMulti"), 2u);
  EXPECT_EQ(unit.Patches().Count("Quorvin::SetSingle"), 2u);
  EXPECT_EQ(lastOf("Quorvin::SetMulti"), (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(lastOf("Quorvin::SetSingle"), (std::vector<int>{3, 1, 0, 0}));
  // The unit shows a selection once its apply delay has passed.
  const auto applied = [&] {
    return unit.Patches().CurrentMulti() == simunit::PatchSelection{0, 2, 1} &&
           unit.Patches().CurrentSingle(3) == simunit::PatchSelection{1, 0, 0};
  };
  const auto appliedBy = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!applied() && std::chrono::steady_clock::now() < appliedBy)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(unit.Patches().CurrentMulti(), (simunit::PatchSelection{0, 2, 1}));
  EXPECT_EQ(unit.Patches().CurrentSingle(3), (simunit::PatchSelection{1, 0, 0}));

  answered = unit.Streaming().Recording().Counters().answered;
  const std::size_t backAt = plugin->outLeft.size();
  for (int n = 0; n < 20; ++n) RunBlock({plugin}, kUnitsFrames, &unit, ++answered);
  ExpectNegatedEcho(*plugin, backAt + kUnitsLatency, kUnitsLatency);
}

// A unit away for 75 seconds (a reboot: neither its stream nor its patch service
// answers) is let go of after more than five failed checks; back at its address, it is
// chosen again without the person and plays exact again within the latency. A listed
// unit is back under its name without a new announcement, as after a power cut.
struct UnitAway {
  const char* name;
  bool listed;
};

std::ostream& operator<<(std::ostream& out, const UnitAway& away) { return out << away.name; }

class PluginUnitComeback : public PluginHarness, public testing::WithParamInterface<UnitAway> {};

TEST_P(PluginUnitComeback, UnitBackAfterSeventyFiveSecondsPlaysExactAgain) {
  win::headless::UseVirtualClock(true);
  QuorvinClient::NumInstances();
  simunit::UnitConfig config;
  config.name = "Unit A";
  simunit::SimUnit& unit = StartUnit(config);
  LoadedPlugin* plugin = Load(UnitsSettings());
  ASSERT_TRUE(plugin);
  PresetImage preset = PresetImage::Manual(unit.AddressValue());
  if (GetParam().listed) {
    win::dnssd::script::Announce("Unit A", unit.AddressValue());
    ASSERT_TRUE(WaitForServers(1));
    ASSERT_TRUE(DiscoveryDelivered());
    preset = PresetImage{};
    preset.unitName = "Unit A";
    preset.unitNameValid = true;
    preset.unitIndex = 0;
  }
  ASSERT_EQ(plugin->SetPreset(preset), 120);
  QuorvinInstance* instance = plugin->Instance();
  const int index = instance->getUnitIndex();
  ASSERT_EQ(instance->getUnitAddress(), unit.AddressValue());
  plugin->host->resume();
  std::uint64_t answered = 0;
  for (int n = 0; n < 20; ++n) RunBlock({plugin}, kUnitsFrames, &unit, ++answered);
  ExpectNegatedEcho(*plugin, kUnitsLatency, kUnitsLatency);

  // The host plays on while the unit is away; its checks run on the plug-in's own thread
  // and count at the tick after they end, so the virtual seconds go on until the drop.
  unit.Stop();
  const std::uint64_t awayFrom = win::GetTickCount64();
  const auto dropDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((win::GetTickCount64() - awayFrom < 75000 || instance->getUnitIndex() != -2) &&
         std::chrono::steady_clock::now() < dropDeadline) {
    plugin->host->pump(1000);
    plugin->Process(kUnitsFrames);
  }
  ASSERT_EQ(instance->getUnitIndex(), -2);
  ASSERT_GE(win::GetTickCount64() - awayFrom, 75000u);

  std::string why;
  ASSERT_TRUE(unit.Start(&why)) << why;
  const auto backDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (instance->getUnitAddress() != unit.AddressValue() && std::chrono::steady_clock::now() < backDeadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    plugin->host->pump(1000);
    plugin->Process(kUnitsFrames);
  }
  ASSERT_EQ(instance->getUnitAddress(), unit.AddressValue()) << "not chosen again";
  EXPECT_EQ(instance->getUnitIndex(), index);
  EXPECT_EQ(instance->getConnectionState(), 4);

  answered = unit.Streaming().Recording().Counters().answered;
  const std::size_t backAt = plugin->outLeft.size();
  for (int n = 0; n < 20; ++n) RunBlock({plugin}, kUnitsFrames, &unit, ++answered);
  ExpectNegatedEcho(*plugin, backAt + kUnitsLatency, kUnitsLatency);
}

INSTANTIATE_TEST_SUITE_P(Units, PluginUnitComeback,
                         testing::Values(UnitAway{"GivenAddress", false}, UnitAway{"ListedName", true}),
                         [](const testing::TestParamInfo<UnitAway>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
