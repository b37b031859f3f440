// The streaming plug-ins as an RTAS host's user meets them: Tolvane wraps Quorvin FX and
// Quorvin Instrument with the built template, and the testbed RTAS host loads each
// wrapper through the engine stand-in, makes a process and renders through it against a
// simulated unit. Inside the adapter the plug-ins hear the adapter's product string and
// gather the host's pieces into the block size the host runs at: one datagram per block,
// and what comes back plays sample-exact at the configured latency.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "CycleFrames.h"
#include "PluginHarness.h"
#include "QuorvinClient.h"
#include "RenderHost.h"
#include "RtasHostDriver.h"
#include "StructureService.h"
#include "test_support.h"
#include "win/message.h"
#include "win/module.h"
#include "win/testing/clock.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

using unitcodec::DatagramKind;

constexpr std::int32_t kRate = 48000;
constexpr int kAdapterLatency = 8;
constexpr const char* kVendor = "Oramel Research, Inc.";
constexpr std::size_t kChunkHeader = 56;
// The plug-in's state in a settings chunk: its bank of 128 program records, then the
// wrapper's marker and current program.
constexpr std::size_t kBankBytes = 128 * 120;

// How the engine hands the adapter its audio: `piece` frames a render call, while the
// host runs (and the plug-in is given) blocks of `buffer` frames.
struct RenderCase {
  const char* name;
  bool followsHost;  // the engine answers 'vqta': a render call is the whole buffer
  int buffer;
  int piece;
  int Pieces() const { return buffer / piece; }
};

void PrintTo(const RenderCase& c, std::ostream* out) { *out << c.name; }

const RenderCase kCases[] = {
    {"HostBlocks", true, 256, 256},
    // The largest buffer: eight blocks of latency are more samples than 16 bits hold.
    {"LargestHostBlocks", true, 4096, 4096},
    // Without 'vqta' the adapter renders fixed pieces of 32 frames of the host's buffer.
    {"FixedPieces", false, 512, 32},
};

// One process of the wrapper wired to a render host of its own, as a track of the
// session, and what it was fed and played, a render call each.
struct Track {
  std::int32_t index = 0;
  std::unique_ptr<rtashost::RenderHost> render;
  std::intptr_t midiClient = 0;
  LoadedPlugin played;
};

class PluginInAdapter : public PluginHarness, public testing::WithParamInterface<RenderCase> {
 protected:
  void SetUp() override {
    rtashost::StructureService::Instance().Reset();
    ASSERT_TRUE(engine_.Load(rtashost::EngineFolder()));
    engine_.Reset();
    if (GetParam().followsHost) engine_.SetGestalt(FourCC("vqta"), 0, 1);
    buffer_ = GetParam().buffer;
    piece_ = GetParam().piece;
  }

  void TearDown() override {
    for (Track& track : tracks_) {
      track.render.reset();
      EXPECT_EQ(copy_.DeleteProcess(type_, track.index), 0);
    }
    tracks_.clear();
    if (opened_) {
      EXPECT_EQ(engine_.CloseCopy(copyNumber_), 0);
    }
    PluginHarness::TearDown();
  }

  // Tolvane run as the installer runs it on a folder holding both streaming plug-ins, with
  // the client library beside them as installed; answers the wrapper of `effectName`.
  static std::string Wrap(const std::string& effectName) {
    std::vector<std::pair<std::string, std::string>> plugins;
    for (const char* file : {"QuorvinFX.so", "QuorvinInstrument.so", "libQuorvinClientLib.so.1"})
      plugins.emplace_back(file, testsupport::BinDir() + "/" + file);
    return configtest::WrapperOf(configtest::WrapFolder(kVendor, plugins), effectName);
  }

  // Loads the wrapper as the host does and picks its type with `inputs` inputs (-1: any)
  // and two outputs.
  bool LoadWrapper(const std::string& wrapper, std::int16_t inputs) {
    if (!copy_.Load(wrapper)) {
      ADD_FAILURE() << win::LastModuleErrorText();
      return false;
    }
    copyNumber_ = engine_.RegisteredCopies() - 1;
    opened_ = engine_.OpenCopy(copyNumber_) == 0;
    EXPECT_TRUE(opened_);
    EXPECT_EQ(copy_.PrepareForProcesses(kRate), 0);
    type_ = copy_.FindEffectType(inputs, 2);
    if (type_ == 0) ADD_FAILURE() << "no type with " << inputs << " inputs and 2 outputs";
    return type_ != 0;
  }

  // A new process of the type, wired to a render host running at the host's buffer, with
  // the engine's MIDI client it registered; null when the host gets none.
  Track* AddTrack() {
    Track track;
    track.played.stream = static_cast<unsigned>(tracks_.size());
    rtashost::StructureService& service = rtashost::StructureService::Instance();
    const std::size_t clients = engine_.MidiClients().size();
    service.BeginCapture();
    if (copy_.NewProcess(type_, &track.index) != 0) {
      ADD_FAILURE() << "no process";
      return nullptr;
    }
    const std::vector<std::intptr_t> after = engine_.MidiClients();
    if (after.size() == clients + 1) track.midiClient = after.back();
    track.render = std::make_unique<rtashost::RenderHost>(service.Capture());
    rtashost::RenderHost& render = *track.render;
    const auto type = static_cast<std::intptr_t>(type_);
    for (std::int32_t s = 0; s < render.InputSlots(); ++s)
      EXPECT_EQ(copy_.Call(30, {type, track.index, s + 1, render.InputConnection(s)}), 0);
    for (std::int32_t s = 0; s < render.OutputSlots(); ++s)
      EXPECT_EQ(copy_.Call(31, {type, track.index, s + 1, render.OutputConnection(s)}), 0);
    render.SetBlockSize(buffer_);
    tracks_.push_back(std::move(track));
    return render.OutputSlots() == 2 ? &tracks_.back() : nullptr;
  }

  // Restores settings that stream to `preset`'s unit, as a saved session does: the process's
  // own settings chunk with the plug-in's current program replaced.
  void Restore(const Track& track, const PresetImage& preset) {
    std::uint32_t chunkID = 0;
    ASSERT_EQ(copy_.GetChunkID(type_, track.index, 1, &chunkID), 0);
    std::vector<std::uint8_t> chunk;
    ASSERT_EQ(copy_.GetChunk(type_, track.index, chunkID, &chunk), 0);
    std::uint32_t size = 0;
    std::memcpy(&size, chunk.data(), sizeof size);
    ASSERT_EQ(size, kChunkHeader + kBankBytes + 8);
    chunk.resize(size);
    const std::vector<unsigned char> record = preset.Bytes();
    std::memcpy(chunk.data() + kChunkHeader, record.data(), record.size());
    ASSERT_EQ(copy_.SetChunk(type_, track.index, chunkID, &chunk), 0);
  }

  // The first render at the host's buffer finds the plug-ins at another size: silent, it
  // leaves the change to the main thread's idle timer, which the pump runs. What the tracks
  // played so far is forgotten.
  void ApplyHostBlockSize() {
    for (Track& track : tracks_) {
      RenderPiece(track, true);
      const std::vector<float>& out = track.played.outLeft.back();
      EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s == 0.0f; }));
      const unsigned stream = track.played.stream;
      track.played = LoadedPlugin{};
      track.played.stream = stream;
    }
    PumpMainThread(100);
  }

  // The effect wrapped and loaded, one track of it streaming to `unit` at the host's block
  // size; null (with the failure reported) when any step failed.
  Track* StartEffectTrack(simunit::SimUnit& unit) {
    if (!LoadWrapper(Wrap("Quorvin FX"), 2)) return nullptr;
    Track* track = AddTrack();
    if (!track) return nullptr;
    Restore(*track, PresetImage::Manual(unit.AddressValue()));
    if (HasFatalFailure()) return nullptr;
    ApplyHostBlockSize();
    return track;
  }

  // Runs the host's main thread for `ms` of its clock, timers due in it included, without
  // waiting for them in real time.
  static void PumpMainThread(unsigned ms) {
    win::headless::UseVirtualClock(true);
    win::PumpMessages(ms);
    win::headless::UseVirtualClock(false);
  }

  // One render call: the track's input for the piece (or silence) into its inputs, the
  // events of `midi` that fall into it into the engine's MIDI input node.
  void RenderPiece(Track& track, bool silence = false, const std::vector<TimedNote>& midi = {}) {
    LoadedPlugin& played = track.played;
    rtashost::RenderHost& render = *track.render;
    const auto number = static_cast<std::uint32_t>(played.inLeft.size());
    std::vector<float> left(static_cast<std::size_t>(piece_)), right(static_cast<std::size_t>(piece_));
    for (int i = 0; i < piece_ && !silence; ++i) {
      left[static_cast<std::size_t>(i)] = InputSample(played.stream, number, i, 0);
      right[static_cast<std::size_t>(i)] = InputSample(played.stream, number, i, 1);
    }
    if (render.InputSlots() >= 2) {
      std::copy(left.begin(), left.end(), render.InputBuffer(0));
      std::copy(right.begin(), right.end(), render.InputBuffer(1));
    }
    if (track.midiClient != 0) {
      const int start = static_cast<int>(number) * piece_;
      std::vector<std::uint8_t> records;
      for (const TimedNote& note : midi) {
        if (note.frame < start || note.frame >= start + piece_) continue;
        std::uint8_t record[kMidiNodeRecordSize] = {};
        const std::int32_t stamp = note.frame - start;
        std::memcpy(record, &stamp, sizeof stamp);
        const std::uint8_t message[4] = {note.status, note.note, 100, 0};
        std::memcpy(record + kMidiNodeRecordMessage, message, sizeof message);
        records.insert(records.end(), record, record + kMidiNodeRecordSize);
      }
      ASSERT_TRUE(engine_.FillMidiInput(track.midiClient, records));
    }
    render.RenderBlock();
    played.inLeft.push_back(std::move(left));
    played.inRight.push_back(std::move(right));
    played.outLeft.emplace_back(render.OutputBuffer(0), render.OutputBuffer(0) + piece_);
    played.outRight.emplace_back(render.OutputBuffer(1), render.OutputBuffer(1) + piece_);
  }

  // The delay the host compensates, in samples: what the process answers routine 80 with.
  std::int16_t DelaySamples(const Track& track) {
    std::int16_t delay = -1;
    const auto type = static_cast<std::intptr_t>(type_);
    EXPECT_EQ(copy_.Call(80, {type, track.index, reinterpret_cast<std::intptr_t>(&delay)}), 0);
    return delay;
  }

  // The host's buffer from the next render on; an engine that follows the host renders it
  // whole.
  void SetHostBuffer(int frames) {
    buffer_ = frames;
    if (GetParam().followsHost) piece_ = frames;
    for (Track& track : tracks_) track.render->SetBlockSize(frames);
  }
  int Pieces() const { return buffer_ / piece_; }

  // `blocks` host buffers of every track in lock-step with the unit: after the last piece
  // of each, waits until the unit has answered its request (`before` requests came earlier).
  void Play(const simunit::SimUnit& unit, int blocks, const std::vector<TimedNote>& midi = {}, int before = 0) {
    for (int b = 1; b <= blocks; ++b) {
      for (int p = 0; p < Pieces(); ++p)
        for (Track& track : tracks_) RenderPiece(track, false, midi);
      WaitAnswered(unit, static_cast<std::uint64_t>(before + b));
    }
  }

  // Every piece of `played` before `latency` pieces is silent, and every one after plays
  // the negated piece sent `latency` pieces earlier.
  void ExpectSilenceThenEcho(const LoadedPlugin& played, std::size_t latency) const {
    for (std::size_t piece = 0; piece < latency && piece < played.outLeft.size(); ++piece) {
      const std::vector<float> silence(played.outLeft[piece].size(), 0.0f);
      EXPECT_EQ(played.outLeft[piece], silence) << "piece " << piece;
      EXPECT_EQ(played.outRight[piece], silence) << "piece " << piece;
    }
    ExpectNegatedEcho(played, latency, latency);
  }

  rtashost::Engine engine_;
  rtashost::PluginCopy copy_;
  std::int32_t copyNumber_ = -1;
  bool opened_ = false;
  std::uint32_t type_ = 0;
  // Stable addresses: tests hold on to their tracks.
  std::deque<Track> tracks_;
  int buffer_ = 0;
  int piece_ = 0;
};

TEST_P(PluginInAdapter, EffectSendsEveryHostBlockWithItsMidiAndPlaysTheUnitsAudioAtTheLatencySampleExact) {
  const RenderCase& c = GetParam();
  simunit::SimUnit& unit = StartUnit();
  Track* track = StartEffectTrack(unit);
  ASSERT_TRUE(track);
  // The plug-in's latency at the host's block size, as far as the host's 16-bit answer
  // reaches.
  EXPECT_EQ(DelaySamples(*track), std::min(kAdapterLatency * c.buffer, 32767));

  // The plug-in wants MIDI, so Tolvane wrapped it as a MIDI effect: the host's MIDI track
  // reaches it through the engine's client. A controller change on every piece.
  ASSERT_NE(track->midiClient, 0);
  DaeMidiNode node{};
  ASSERT_TRUE(engine_.MidiNamedNode(track->midiClient, false, &node));
  constexpr int kBlocks = 24;
  const int pieces = c.Pieces();
  std::vector<TimedNote> controllers;
  for (int n = 0; n < kBlocks * pieces; ++n)
    controllers.push_back({n * c.piece, 0xb0, static_cast<unsigned char>(n % pieces % 128)});
  Play(unit, kBlocks, controllers);
  const LoadedPlugin& played = track->played;

  // One datagram of the host's whole block per host block, though the adapter rendered it
  // in pieces: the plug-in recognised the adapter and gathered them.
  const auto& recording = unit.Streaming().Recording();
  const auto audio = recording.Received(DatagramKind::Audio);
  const auto requests = recording.Received(DatagramKind::AudioRequest);
  const auto midi = recording.Received(DatagramKind::Midi);
  ASSERT_EQ(audio.size(), static_cast<std::size_t>(kBlocks));
  ASSERT_EQ(requests.size(), static_cast<std::size_t>(kBlocks));
  ASSERT_EQ(midi.size(), static_cast<std::size_t>(kBlocks));
  const auto perBlock = static_cast<std::size_t>(pieces);
  for (std::size_t b = 0; b < audio.size(); ++b) {
    const std::uint32_t sequence = audio[0].audio->head.sequence + static_cast<std::uint32_t>(b);
    ASSERT_EQ(audio[b].audio->frames, c.buffer);
    EXPECT_EQ(audio[b].audio->head.sequence, sequence);
    EXPECT_EQ(requests[b].request->head.sequence, sequence);
    EXPECT_EQ(requests[b].request->frames, c.buffer);
    // The pieces' input, in order.
    EXPECT_EQ(audio[b].audio->Sample(0, 0), played.inLeft[b * perBlock][0]);
    EXPECT_EQ(audio[b].audio->Sample(1, c.buffer - 1), played.inRight[b * perBlock + perBlock - 1].back());
    // The block's MIDI in one datagram, each event at its piece's place in the block, for
    // channel 0 with the plug-in's target.
    EXPECT_EQ(midi[b].midi->head.sequence, sequence);
    const auto& events = midi[b].midi->events;
    ASSERT_EQ(events.size(), perBlock);
    for (int p = 0; p < pieces; ++p) {
      EXPECT_EQ(events[static_cast<std::size_t>(p)].deltaFrames, p * c.piece);
      EXPECT_EQ(events[static_cast<std::size_t>(p)].midiData[1], p % 128);
    }
    for (std::uint8_t byte : midi[b].RoutingBytes()) EXPECT_EQ(byte, 32);
  }
  // Each piece plays the negated piece sent `kAdapterLatency` host blocks earlier, silence before.
  ExpectSilenceThenEcho(played, kAdapterLatency * perBlock);
  EXPECT_FALSE(QuorvinClient::AudioDropouts());
}

// Without coalescing the plug-in follows what the adapter renders: pieces shorter than the
// buffer are collected into it until they have shown for some cycles that they are what it
// processes; then the block in progress and the one after it go out whole (all instances
// change at the start of one block) and every piece after them on its own.
TEST_P(PluginInAdapter, EffectWithTheSwitchSendsEveryPieceAsItsOwnBlock) {
  ASSERT_EQ(setenv("QUORVIN_NO_COALESCE_BUFFERS", "1", 1), 0);
  const RenderCase& c = GetParam();
  simunit::SimUnit& unit = StartUnit();
  Track* track = StartEffectTrack(unit);
  ASSERT_TRUE(track);

  // The blocks of the buffer's size, and the first piece that is a block of its own.
  const int wholeBlocks = c.piece < c.buffer ? (CycleFrames::kCyclesToLearn - 1) / c.Pieces() + 2 : 0;
  const int firstOwn = wholeBlocks * c.Pieces() + 1;
  const int pieces = firstOwn + 29;
  for (int n = 1; n <= pieces; ++n) {
    RenderPiece(*track);
    const int sent = n < firstOwn ? n / c.Pieces() : wholeBlocks + n - firstOwn + 1;
    if (sent > 0) WaitAnswered(unit, static_cast<std::uint64_t>(sent));
  }
  const auto audio = unit.Streaming().Recording().Received(DatagramKind::Audio);
  ASSERT_EQ(audio.size(), static_cast<std::size_t>(wholeBlocks + pieces - firstOwn + 1));
  for (std::size_t b = 0; b < audio.size(); ++b)
    EXPECT_EQ(audio[b].audio->frames, static_cast<int>(b) < wholeBlocks ? c.buffer : c.piece) << "block " << b;
  ExpectNegatedEcho(track->played, static_cast<std::size_t>(firstOwn - 1) + kAdapterLatency, kAdapterLatency);
  // Its latency follows the pieces, told the host from its one-second tick.
  PumpMainThread(1200);
  EXPECT_EQ(DelaySamples(*track), std::min(kAdapterLatency * c.piece, 32767));
  EXPECT_FALSE(QuorvinClient::AudioDropouts());
}

TEST_P(PluginInAdapter, TwoEffectsOnOneUnitShareItsRequestsAndEachPlaysItsOwnChannel) {
  const RenderCase& c = GetParam();
  simunit::SimUnit& unit = StartUnit();
  ASSERT_TRUE(LoadWrapper(Wrap("Quorvin FX"), 2));
  Track* first = AddTrack();
  Track* second = AddTrack();
  ASSERT_TRUE(first && second);
  Restore(*first, PresetImage::Manual(unit.AddressValue(), 0));
  Restore(*second, PresetImage::Manual(unit.AddressValue(), 1));
  // One tick gives both processes the host's buffer.
  ApplyHostBlockSize();

  constexpr int kBlocks = 20;
  Play(unit, kBlocks);
  // Each block: a datagram of each channel and one request for both.
  const auto& recording = unit.Streaming().Recording();
  ASSERT_EQ(recording.Received(DatagramKind::Audio).size(), static_cast<std::size_t>(2 * kBlocks));
  const auto requests = recording.Received(DatagramKind::AudioRequest);
  ASSERT_EQ(requests.size(), static_cast<std::size_t>(kBlocks));
  for (const auto& request : requests) {
    EXPECT_EQ(request.request->Channels(), (std::vector<unsigned>{0, 1}));
    EXPECT_EQ(request.request->frames, c.buffer);
  }
  const std::size_t latency = kAdapterLatency * static_cast<std::size_t>(c.Pieces());
  ExpectSilenceThenEcho(first->played, latency);
  ExpectSilenceThenEcho(second->played, latency);
  EXPECT_FALSE(QuorvinClient::AudioDropouts());
}

TEST_P(PluginInAdapter, InstrumentPlaysTheUnitsAudioInHostPiecesFromTheHostsMidiAndSendsNoAudio) {
  const RenderCase& c = GetParam();
  simunit::SimUnit& unit = StartUnit();
  ASSERT_TRUE(LoadWrapper(Wrap("Quorvin Instrument"), -1));
  Track* track = AddTrack();
  ASSERT_TRUE(track);
  // The host's MIDI track reaches the instrument through the engine's client.
  ASSERT_NE(track->midiClient, 0);
  PresetImage preset = PresetImage::Manual(unit.AddressValue(), 5);
  preset.midiTarget = 0;
  Restore(*track, preset);
  ApplyHostBlockSize();

  const int d = c.buffer;
  // Starts and ends off block and piece boundaries; a chord; one note on MIDI channel 2.
  const std::vector<TimedNote> notes{
      {2 * d + 37, 0x90, 64}, {3 * d + d / 2 + 1, 0x91, 16}, {5 * d + 200, 0x80, 64}, {5 * d + 200, 0x90, 32},
      {5 * d + 200, 0x90, 8}, {7 * d - 1, 0x81, 16},         {8 * d + 3, 0x80, 32},   {9 * d, 0x80, 8},
  };
  constexpr int kBlocks = 20;
  Play(unit, kBlocks, notes);
  for (const auto& piece : track->played.outLeft) ASSERT_EQ(piece.size(), static_cast<std::size_t>(c.piece));
  ExpectPlayedLate(track->played, RenderedLevels(notes, kBlocks * d), kAdapterLatency * d);

  // MIDI and requests only, each request for the host's whole block on the chosen channel.
  const auto& recording = unit.Streaming().Recording();
  EXPECT_TRUE(recording.Received(DatagramKind::Audio).empty());
  const auto midi = recording.Received(DatagramKind::Midi);
  ASSERT_FALSE(midi.empty());
  for (const auto& datagram : midi)
    for (std::uint8_t byte : datagram.RoutingBytes()) EXPECT_EQ(byte, 5);
  const auto requests = recording.Received(DatagramKind::AudioRequest);
  ASSERT_EQ(requests.size(), static_cast<std::size_t>(kBlocks));
  for (const auto& request : requests) {
    EXPECT_EQ(request.request->Channels(), std::vector<unsigned>{5});
    EXPECT_EQ(request.request->frames, c.buffer);
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, PluginInAdapter, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<RenderCase>& info) { return info.param.name; });

class PluginInAdapterSession : public PluginInAdapter {};

TEST_P(PluginInAdapterSession, EffectStreamsAtTheHostsNewBufferOnceTheTimerHasGivenItThePlugIn) {
  simunit::SimUnit& unit = StartUnit();
  Track* track = StartEffectTrack(unit);
  ASSERT_TRUE(track);
  constexpr int kBlocks = 12;
  Play(unit, kBlocks);
  ExpectSilenceThenEcho(track->played, kAdapterLatency * static_cast<std::size_t>(Pieces()));

  // The user halves the host's buffer while it plays: silence until the main thread's timer
  // has given the plug-in the new size, then streaming at that size, exact again once the
  // latency has passed.
  const int smaller = GetParam().buffer / 2;
  SetHostBuffer(smaller);
  track->played.stream = 1;
  ApplyHostBlockSize();
  EXPECT_EQ(DelaySamples(*track), kAdapterLatency * smaller);
  constexpr int kBlocksAfter = 20;
  Play(unit, kBlocksAfter, {}, kBlocks);

  const auto audio = unit.Streaming().Recording().Received(DatagramKind::Audio);
  ASSERT_EQ(audio.size(), static_cast<std::size_t>(kBlocks + kBlocksAfter));
  for (std::size_t b = kBlocks; b < audio.size(); ++b) {
    EXPECT_EQ(audio[b].audio->frames, smaller);
    EXPECT_EQ(audio[b].audio->head.sequence, audio[b - 1].audio->head.sequence + 1);
  }
  ExpectSilenceThenEcho(track->played, kAdapterLatency * static_cast<std::size_t>(Pieces()));
}

TEST_P(PluginInAdapterSession, BypassPassesTheInputAndTheEffectGoesOnWhereItStoppedAfterIt) {
  simunit::SimUnit& unit = StartUnit();
  Track* track = StartEffectTrack(unit);
  ASSERT_TRUE(track);
  constexpr int kBlocks = 12;
  Play(unit, kBlocks);
  LoadedPlugin streamed = std::move(track->played);
  // Inputs of their own for each stretch.
  track->played = LoadedPlugin{};
  track->played.stream = 1;

  // Bypassed, the plug-in is suspended and the host hears its own input; nothing reaches
  // the unit.
  ASSERT_EQ(copy_.SetBypassed(type_, track->index, true), 0);
  for (int p = 0; p < 3 * Pieces(); ++p) RenderPiece(*track);
  for (std::size_t p = 0; p < track->played.outLeft.size(); ++p) {
    EXPECT_EQ(track->played.outLeft[p], track->played.inLeft[p]) << "piece " << p;
    EXPECT_EQ(track->played.outRight[p], track->played.inRight[p]) << "piece " << p;
  }
  EXPECT_EQ(unit.Streaming().Recording().Received(DatagramKind::Audio).size(), static_cast<std::size_t>(kBlocks));

  // Switched back on, it takes up the stream where it stopped: what it plays, bypass left
  // out, is the negated input it was sent, exactly the latency late.
  ASSERT_EQ(copy_.SetBypassed(type_, track->index, false), 0);
  track->played = LoadedPlugin{};
  track->played.stream = 2;
  constexpr int kBlocksAfter = 12;
  Play(unit, kBlocksAfter, {}, kBlocks);
  for (std::size_t p = 0; p < track->played.inLeft.size(); ++p) {
    streamed.inLeft.push_back(track->played.inLeft[p]);
    streamed.inRight.push_back(track->played.inRight[p]);
    streamed.outLeft.push_back(track->played.outLeft[p]);
    streamed.outRight.push_back(track->played.outRight[p]);
  }
  ExpectSilenceThenEcho(streamed, kAdapterLatency * static_cast<std::size_t>(Pieces()));
  EXPECT_FALSE(QuorvinClient::AudioDropouts());
}

INSTANTIATE_TEST_SUITE_P(Engines, PluginInAdapterSession, testing::Values(kCases[0], kCases[2]),
                         [](const testing::TestParamInfo<RenderCase>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
