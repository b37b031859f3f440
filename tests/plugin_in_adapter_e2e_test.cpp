// The streaming plug-ins as a Pro Tools user meets them: Tolvane wraps Quorvin FX and
// Quorvin Instrument with the built template, and the testbed RTAS host loads each
// wrapper through the engine stand-in, makes a process and renders through it against a
// simulated unit. Inside the adapter the plug-ins hear the adapter's product string and
// gather the host's pieces into the block size the host runs at: one datagram per block,
// and what comes back plays sample-exact at the configured latency.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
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
constexpr int kLatency = 8;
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
    render_.reset();
    if (made_) {
      EXPECT_EQ(copy_.DeleteProcess(type_, index_), 0);
    }
    if (opened_) {
      EXPECT_EQ(engine_.CloseCopy(copyNumber_), 0);
    }
    PluginHarness::TearDown();
  }

  // Tolvane run as the installer runs it on a folder holding both streaming plug-ins, with
  // the client library beside them as installed; answers the wrapper of `effectName`.
  static std::string Wrap(const std::string& effectName) {
    const std::string programs = configtest::StageProgramFolder({"Tolvane", "Sondrel"});
    for (const char* file : {"template.dpm", "template.dpm.rsr"})
      fs::copy_file(testsupport::BinDir() + "/" + file, programs + "/" + file, fs::copy_options::overwrite_existing);
    const std::string folder = configtest::MakePluginFolder();
    const std::string scan = testsupport::WinRoot() + "/scan";
    fs::create_directories(scan);
    for (const char* file : {"QuorvinFX.so", "QuorvinInstrument.so", "libQuorvinClientLib.so.1"})
      fs::create_symlink(testsupport::BinDir() + "/" + file, scan + "/" + file);
    const auto result = configtest::RunProgram(
        programs + "/Tolvane", {"-auto", "-nosplash", std::string("-vendor:") + kVendor, "-path:" + scan}, 120);
    EXPECT_EQ(result.status, 0) << result.errorOutput;
    const std::string wrapper = folder + "/VW" + effectName + ".dpm";
    if (!fs::exists(wrapper)) {
      std::string written;
      for (const auto& entry : fs::directory_iterator(folder)) written += " " + entry.path().filename().string();
      ADD_FAILURE() << "no wrapper for " << effectName << "; the folder holds:" << written;
    }
    return wrapper;
  }

  // Loads the wrapper as the host does, makes a process of its type with `inputs` inputs
  // (-1: any) and two outputs, and wires it to a render host running at the case's buffer size.
  bool MakeProcess(const std::string& wrapper, std::int16_t inputs) {
    if (!copy_.Load(wrapper)) {
      ADD_FAILURE() << win::LastModuleErrorText();
      return false;
    }
    copyNumber_ = engine_.RegisteredCopies() - 1;
    opened_ = engine_.OpenCopy(copyNumber_) == 0;
    EXPECT_TRUE(opened_);
    EXPECT_EQ(copy_.SelectType(3), 0);
    EXPECT_EQ(copy_.Call(14, {reinterpret_cast<std::intptr_t>(rtashost::StructureService::Callback())}), 0);
    EXPECT_EQ(copy_.SetSampleRate(kRate), 0);
    std::int16_t count = 0;
    EXPECT_EQ(copy_.GetNumProcessTypes(&count), 0);
    for (std::int32_t t = 1; t <= count && type_ == 0; ++t) {
      std::uint32_t manufacturer = 0, product = 0, type = 0;
      EXPECT_EQ(copy_.GetEffectTypeInfo(t, &manufacturer, &product, &type), 0);
      std::int16_t in = -1, out = -1;
      copy_.GetNumInputChannels(type, &in);
      copy_.GetNumOutputChannels(type, &out);
      if ((inputs < 0 || in == inputs) && out == 2) type_ = type;
    }
    if (type_ == 0) {
      ADD_FAILURE() << "no type with " << inputs << " inputs and 2 outputs";
      return false;
    }
    rtashost::StructureService& service = rtashost::StructureService::Instance();
    service.BeginCapture();
    made_ = copy_.NewProcess(type_, &index_) == 0;
    if (!made_) {
      ADD_FAILURE() << "no process";
      return false;
    }
    render_ = std::make_unique<rtashost::RenderHost>(service.Capture());
    for (std::int32_t s = 0; s < render_->InputSlots(); ++s)
      EXPECT_EQ(copy_.Call(30, {static_cast<std::intptr_t>(type_), index_, s + 1, render_->InputConnection(s)}), 0);
    for (std::int32_t s = 0; s < render_->OutputSlots(); ++s)
      EXPECT_EQ(copy_.Call(31, {static_cast<std::intptr_t>(type_), index_, s + 1, render_->OutputConnection(s)}), 0);
    render_->SetBlockSize(buffer_);
    return render_->OutputSlots() == 2;
  }

  // Restores settings that stream to `preset`'s unit, as a saved session does: the process's
  // own settings chunk with the plug-in's current program replaced.
  void Restore(const PresetImage& preset) {
    std::uint32_t chunkID = 0;
    ASSERT_EQ(copy_.GetChunkID(type_, index_, 1, &chunkID), 0);
    std::vector<std::uint8_t> chunk;
    ASSERT_EQ(copy_.GetChunk(type_, index_, chunkID, &chunk), 0);
    std::uint32_t size = 0;
    std::memcpy(&size, chunk.data(), sizeof size);
    ASSERT_EQ(size, kChunkHeader + kBankBytes + 8);
    chunk.resize(size);
    const std::vector<unsigned char> record = preset.Bytes();
    std::memcpy(chunk.data() + kChunkHeader, record.data(), record.size());
    ASSERT_EQ(copy_.SetChunk(type_, index_, chunkID, &chunk), 0);
  }

  // The first render at the host's buffer size finds the plug-in at another size: it is
  // silent and leaves the change to the main thread's idle timer, which the pump runs.
  void ApplyHostBlockSize(LoadedPlugin& played) {
    const unsigned stream = played.stream;
    RenderPiece(played, true);
    EXPECT_TRUE(std::all_of(played.outLeft.back().begin(), played.outLeft.back().end(), [](float s) { return s == 0.0f; }));
    played = LoadedPlugin{};
    played.stream = stream;
    win::headless::UseVirtualClock(true);
    win::PumpMessages(100);
    win::headless::UseVirtualClock(false);
  }

  // One render call: this stream's input for the piece (or silence) into every input, the
  // events of `midi` that fall into it into the engine's MIDI input node.
  void RenderPiece(LoadedPlugin& played, bool silence = false, const std::vector<TimedNote>& midi = {}) {
    const int piece = piece_;
    const auto number = static_cast<std::uint32_t>(played.inLeft.size());
    std::vector<float> left(static_cast<std::size_t>(piece)), right(static_cast<std::size_t>(piece));
    for (int i = 0; i < piece && !silence; ++i) {
      left[static_cast<std::size_t>(i)] = InputSample(played.stream, number, i, 0);
      right[static_cast<std::size_t>(i)] = InputSample(played.stream, number, i, 1);
    }
    if (render_->InputSlots() >= 2) {
      std::copy(left.begin(), left.end(), render_->InputBuffer(0));
      std::copy(right.begin(), right.end(), render_->InputBuffer(1));
    }
    if (midiClient_ != 0) {
      const int start = static_cast<int>(number) * piece;
      std::vector<std::uint8_t> records;
      for (const TimedNote& note : midi) {
        if (note.frame < start || note.frame >= start + piece) continue;
        std::uint8_t record[kMidiNodeRecordSize] = {};
        const std::int32_t stamp = note.frame - start;
        std::memcpy(record, &stamp, sizeof stamp);
        const std::uint8_t message[4] = {note.status, note.note, 100, 0};
        std::memcpy(record + kMidiNodeRecordMessage, message, sizeof message);
        records.insert(records.end(), record, record + kMidiNodeRecordSize);
      }
      ASSERT_TRUE(engine_.FillMidiInput(midiClient_, records));
    }
    render_->RenderBlock();
    played.inLeft.push_back(std::move(left));
    played.inRight.push_back(std::move(right));
    played.outLeft.emplace_back(render_->OutputBuffer(0), render_->OutputBuffer(0) + piece);
    played.outRight.emplace_back(render_->OutputBuffer(1), render_->OutputBuffer(1) + piece);
  }

  // The delay the host compensates, in samples: what the process answers routine 80 with.
  std::int16_t DelaySamples() {
    std::int16_t delay = -1;
    EXPECT_EQ(copy_.Call(80, {static_cast<std::intptr_t>(type_), index_, reinterpret_cast<std::intptr_t>(&delay)}), 0);
    return delay;
  }

  // The host's buffer from the next render on; an engine that follows the host renders it
  // whole.
  void SetHostBuffer(int frames) {
    buffer_ = frames;
    if (GetParam().followsHost) piece_ = frames;
    render_->SetBlockSize(frames);
  }
  int Pieces() const { return buffer_ / piece_; }

  // `blocks` host buffers in lock-step with the unit: after the last piece of each, waits
  // until the unit has answered its request (`before` requests came earlier).
  void Play(LoadedPlugin& played, const simunit::SimUnit& unit, int blocks, const std::vector<TimedNote>& midi = {},
            int before = 0) {
    for (int b = 1; b <= blocks; ++b) {
      for (int p = 0; p < Pieces(); ++p) RenderPiece(played, false, midi);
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
  std::int32_t index_ = 0;
  bool made_ = false;
  std::unique_ptr<rtashost::RenderHost> render_;
  std::intptr_t midiClient_ = 0;
  int buffer_ = 0;
  int piece_ = 0;
};

TEST_P(PluginInAdapter, EffectSendsEveryHostBlockAndPlaysTheUnitsAudioAtTheLatencySampleExact) {
  const RenderCase& c = GetParam();
  simunit::SimUnit& unit = StartUnit();
  ASSERT_TRUE(MakeProcess(Wrap("Quorvin FX"), 2));
  Restore(PresetImage::Manual(unit.AddressValue()));
  LoadedPlugin played;
  ApplyHostBlockSize(played);
  // The plug-in's latency at the host's block size, as far as the host's 16-bit answer
  // reaches.
  EXPECT_EQ(DelaySamples(), std::min(kLatency * c.buffer, 32767));

  constexpr int kBlocks = 24;
  Play(played, unit, kBlocks);

  // One datagram of the host's whole block per host block, though the adapter rendered it
  // in pieces: the plug-in recognised the adapter and gathered them.
  const auto& recording = unit.Streaming().Recording();
  const auto audio = recording.Received(DatagramKind::Audio);
  const auto requests = recording.Received(DatagramKind::AudioRequest);
  ASSERT_EQ(audio.size(), static_cast<std::size_t>(kBlocks));
  ASSERT_EQ(requests.size(), static_cast<std::size_t>(kBlocks));
  const auto pieces = static_cast<std::size_t>(c.Pieces());
  for (std::size_t b = 0; b < audio.size(); ++b) {
    const std::uint32_t sequence = audio[0].audio->head.sequence + static_cast<std::uint32_t>(b);
    ASSERT_EQ(audio[b].audio->frames, c.buffer);
    EXPECT_EQ(audio[b].audio->head.sequence, sequence);
    EXPECT_EQ(requests[b].request->head.sequence, sequence);
    EXPECT_EQ(requests[b].request->frames, c.buffer);
    // The pieces' input, in order.
    EXPECT_EQ(audio[b].audio->Sample(0, 0), played.inLeft[b * pieces][0]);
    EXPECT_EQ(audio[b].audio->Sample(1, c.buffer - 1), played.inRight[b * pieces + pieces - 1].back());
  }
  // Each piece plays the negated piece sent `kLatency` host blocks earlier, silence before.
  ExpectSilenceThenEcho(played, kLatency * pieces);
  EXPECT_FALSE(QuorvinClient::AudioDropouts());
}

TEST_P(PluginInAdapter, EffectWithTheSwitchSendsEveryPieceAsItsOwnBlock) {
  ASSERT_EQ(setenv("QUORVIN_NO_COALESCE_BUFFERS", "1", 1), 0);
  const RenderCase& c = GetParam();
  simunit::SimUnit& unit = StartUnit();
  ASSERT_TRUE(MakeProcess(Wrap("Quorvin FX"), 2));
  Restore(PresetImage::Manual(unit.AddressValue()));
  LoadedPlugin played;
  ApplyHostBlockSize(played);

  constexpr int kPieces = 30;
  for (int n = 1; n <= kPieces; ++n) {
    RenderPiece(played);
    WaitAnswered(unit, static_cast<std::uint64_t>(n));
  }
  const auto audio = unit.Streaming().Recording().Received(DatagramKind::Audio);
  ASSERT_EQ(audio.size(), static_cast<std::size_t>(kPieces));
  for (const auto& datagram : audio) EXPECT_EQ(datagram.audio->frames, c.piece);
  ExpectNegatedEcho(played, kLatency, kLatency);
  EXPECT_FALSE(QuorvinClient::AudioDropouts());
}

TEST_P(PluginInAdapter, InstrumentPlaysTheUnitsAudioInHostPiecesFromTheHostsMidiAndSendsNoAudio) {
  const RenderCase& c = GetParam();
  simunit::SimUnit& unit = StartUnit();
  const std::vector<std::intptr_t> clientsBefore = engine_.MidiClients();
  ASSERT_TRUE(MakeProcess(Wrap("Quorvin Instrument"), -1));
  const std::vector<std::intptr_t> clients = engine_.MidiClients();
  ASSERT_EQ(clients.size(), clientsBefore.size() + 1);
  midiClient_ = clients.back();
  PresetImage preset = PresetImage::Manual(unit.AddressValue(), 5);
  preset.midiTarget = 0;
  Restore(preset);
  LoadedPlugin played;
  ApplyHostBlockSize(played);

  const int d = c.buffer;
  // Starts and ends off block and piece boundaries; a chord; one note on MIDI channel 2.
  const std::vector<TimedNote> notes{
      {2 * d + 37, 0x90, 64}, {3 * d + d / 2 + 1, 0x91, 16}, {5 * d + 200, 0x80, 64}, {5 * d + 200, 0x90, 32},
      {5 * d + 200, 0x90, 8}, {7 * d - 1, 0x81, 16},         {8 * d + 3, 0x80, 32},   {9 * d, 0x80, 8},
  };
  constexpr int kBlocks = 20;
  Play(played, unit, kBlocks, notes);
  for (const auto& piece : played.outLeft) ASSERT_EQ(piece.size(), static_cast<std::size_t>(c.piece));
  ExpectPlayedLate(played, RenderedLevels(notes, kBlocks * d), kLatency * d);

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

class PluginInAdapterResized : public PluginInAdapter {};

TEST_P(PluginInAdapterResized, EffectStreamsAtTheHostsNewBufferOnceTheTimerHasGivenItThePlugIn) {
  simunit::SimUnit& unit = StartUnit();
  ASSERT_TRUE(MakeProcess(Wrap("Quorvin FX"), 2));
  Restore(PresetImage::Manual(unit.AddressValue()));
  LoadedPlugin before;
  ApplyHostBlockSize(before);
  constexpr int kBlocks = 12;
  Play(before, unit, kBlocks);
  ExpectSilenceThenEcho(before, kLatency * static_cast<std::size_t>(Pieces()));

  // The user halves the host's buffer while it plays: silence until the main thread's timer
  // has given the plug-in the new size, then streaming at that size, exact again once the
  // latency has passed.
  const int smaller = GetParam().buffer / 2;
  SetHostBuffer(smaller);
  LoadedPlugin after;
  after.stream = 1;
  ApplyHostBlockSize(after);
  EXPECT_EQ(DelaySamples(), kLatency * smaller);
  constexpr int kBlocksAfter = 20;
  Play(after, unit, kBlocksAfter, {}, kBlocks);

  const auto audio = unit.Streaming().Recording().Received(DatagramKind::Audio);
  ASSERT_EQ(audio.size(), static_cast<std::size_t>(kBlocks + kBlocksAfter));
  for (std::size_t b = kBlocks; b < audio.size(); ++b) {
    EXPECT_EQ(audio[b].audio->frames, smaller);
    EXPECT_EQ(audio[b].audio->head.sequence, audio[b - 1].audio->head.sequence + 1);
  }
  ExpectSilenceThenEcho(after, kLatency * static_cast<std::size_t>(Pieces()));
}

INSTANTIATE_TEST_SUITE_P(Engines, PluginInAdapterResized, testing::Values(kCases[0], kCases[2]),
                         [](const testing::TestParamInfo<RenderCase>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
