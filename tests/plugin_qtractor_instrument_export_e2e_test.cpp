// Quorvin Instrument in Debian's Qtractor 0.9.31, exported with Qtractor's own audio export
// (Track > Export Tracks > Audio) as tests/plugin_qtractor_export_e2e_test.cpp exports Quorvin
// FX: a MIDI track plays a clip (a Standard MIDI File) through the instrument into the master
// bus, and the unit takes a period, or most of the latency, to answer each request. The unit
// voices each note with the frames counted since its note-on (NoteVoice::Counting), so that
// every frame of the file says which block of which note it is: a block played late, early,
// twice or silent shows. Every sample, from the first to the last, must be what the unit
// renders of the notes the plug-in was fed, at the frame of the timeline it belongs to.
//
// What Qtractor does to a MIDI track in an export of its own, found by running it:
// - It processes the track's instrument while the transport stands (an instrument plays a
//   person's live input), so the plug-in streams in real time from the session's opening
//   until the export starts (about a hundred blocks here, all at the timeline's start); the
//   export then starts the transport at the timeline's start and renders 5-7 times faster
//   than real time. The export's premises are judged from its first block (the last that
//   stands before the transport moves).
// - It feeds the clip's notes at the timeline frames its time information names (a call's
//   sample position plus the event's offset): each note-on on its tick's frame, each
//   note-off two frames before its tick's. It does not send them ahead by the latency the
//   instrument reports, though the track compensates its plug-ins' latency
//   (plugin-list-latency): the instrument's output lands in the file the latency late.
//   After the export it sends controller resets (all sound off, reset all controllers, all
//   notes off, volume, pan), which the unit plays as nothing.
// - The file starts at the session's first frame and is the clip's length; where the
//   instrument's sound starts it is not faded. The export's first and last periods fade in
//   and out, as for the effect: the notes start past the latency and two periods, and end
//   the latency and more than two periods before the clip, so silence falls there.
// So the notes are chained, each struck a tick before the one before ends, to sound on
// every frame between, and every sample of the file is judged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "FrameMismatch.h"
#include "PluginHarness.h"
#include "QtractorExportTest.h"
#include "QtractorSessionFile.h"
#include "StandardMidiFile.h"
#include "codec/Datagrams.h"
#include "sim/ReceivedDatagram.h"
#include "test_support.h"

namespace qtractorinstrument {
namespace {

using qtractortest::QtractorExportTest;
using testsupport::FrameMismatch;

constexpr int kPeriod = QtractorExportTest::kPeriod;
constexpr int kRate = QtractorExportTest::kRate;
constexpr long kLatencyFrames = QtractorExportTest::kLatencyFrames;
// Qtractor's ticks at its session's tempo: 25 frames each at 48 kHz.
constexpr long kFramesPerTick = kRate / 2 / qtractortest::kQtractorTicksPerBeat;

struct ClipNote {
  long startTick, endTick;
  unsigned char note;
};

// The clip's notes: each struck a tick before the one before ends, so that a note sounds on
// every frame from the first note-on to the last note-off, each starting anywhere within a
// period.
constexpr long kFirstTick = 110;
constexpr int kNotes = 14;
std::vector<ClipNote> ClipNotes() {
  std::vector<ClipNote> notes;
  long at = kFirstTick;
  for (int i = 0; i < kNotes; ++i) {
    const long length = 400 + (i * 97) % 400;
    notes.push_back({at, at + length + (i + 1 < kNotes ? 1 : 0), static_cast<unsigned char>(40 + (i * 7) % 60)});
    at += length;
  }
  return notes;
}
// The clip's end: the last note's sound, the latency late, well before the export's last
// period, which Qtractor fades out.
const long kClipFrames = (ClipNotes().back().endTick + 110) * kFramesPerTick;

// A note-on or note-off on the plug-in's timeline: its block's sample position and its
// offset in the block.
struct NoteEvent {
  long frame;
  bool on;
  unsigned note;
  bool operator==(const NoteEvent&) const = default;
};

std::string EventText(const NoteEvent& event) {
  return std::string(event.on ? "on " : "off ") + std::to_string(event.note) + " at " + std::to_string(event.frame);
}

// The clip's notes as Qtractor plays them: each note-on at its tick's frame, each note-off
// two frames before its tick's.
std::vector<NoteEvent> ClipEvents() {
  std::vector<NoteEvent> events;
  for (const ClipNote& note : ClipNotes()) {
    events.push_back({note.startTick * kFramesPerTick, true, note.note});
    events.push_back({note.endTick * kFramesPerTick - 2, false, note.note});
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const NoteEvent& a, const NoteEvent& b) { return a.frame < b.frame; });
  return events;
}

// The notes the unit was sent, in the order it got them; other messages are counted.
std::vector<NoteEvent> FedEvents(const std::vector<simunit::ReceivedDatagram>& received, long* others) {
  std::vector<NoteEvent> events;
  for (const simunit::ReceivedDatagram& datagram : received) {
    if (!datagram.midi) continue;
    for (const unitcodec::MidiEvent& event : datagram.midi->events) {
      const unsigned status = event.midiData[0] & 0xf0;
      if (status != 0x80 && status != 0x90) {
        ++*others;
        continue;
      }
      events.push_back({static_cast<long>(datagram.midi->head.time.samplePos) + event.deltaFrames,
                        status == 0x90 && event.midiData[2] != 0, event.midiData[1]});
    }
  }
  return events;
}

// What the unit's counting voice makes of `events`, frame by frame on the plug-in's
// timeline, both sides alike: each note adds note / 128 plus (frames since its note-on,
// modulo 4093, + 1) / 2^20.
std::vector<float> Rendered(const std::vector<NoteEvent>& events, long frames) {
  std::vector<float> levels(static_cast<std::size_t>(frames), 0.0f);
  std::map<unsigned, long> sounding;
  const auto sound = [&](unsigned note, long from, long to) {
    for (long frame = std::max(from, 0L); frame < std::min(to, frames); ++frame)
      levels[static_cast<std::size_t>(frame)] +=
          static_cast<float>(note) / 128.0f + static_cast<float>((frame - from) % 4093 + 1) / 1048576.0f;
  };
  for (const NoteEvent& event : events) {
    const auto it = sounding.find(event.note);
    if (it != sounding.end()) sound(event.note, it->second, event.frame);
    if (it != sounding.end()) sounding.erase(it);
    if (event.on) sounding[event.note] = event.frame;
  }
  for (const auto& [note, from] : sounding) sound(note, from, frames);
  return levels;
}

// Where the export is not what the unit rendered of the notes the plug-in was fed, the
// latency late.
FrameMismatch PlayedMismatch(const QtractorExportTest::Run& run) {
  long others = 0;
  const std::vector<float> rendered = Rendered(FedEvents(run.received, &others), run.file.info.frames);
  FrameMismatch played;
  for (long frame = 0; frame < run.file.info.frames; ++frame) {
    const float want = frame < kLatencyFrames ? 0.0f : rendered[static_cast<std::size_t>(frame - kLatencyFrames)];
    for (int channel = 0; channel < 2; ++channel) {
      if (run.file.Sample(frame, channel) != want) {
        played.Note(frame, run.file.Sample(frame, channel), want);
        break;
      }
    }
  }
  return played;
}

class QtractorInstrumentExportE2E : public QtractorExportTest,
                                    public testing::WithParamInterface<qtractortest::QtractorUnitPace> {
 protected:
  static void WriteSession(const qtractortest::QtractorHome& home, const std::string& folder,
                           const std::string& session, std::uint32_t unitAddress) {
    testsupport::StandardMidiFile clip(qtractortest::kQtractorTicksPerBeat);
    for (const ClipNote& note : ClipNotes()) {
      clip.Add(note.startTick, 0x90, note.note, 100);
      clip.Add(note.endTick, 0x80, note.note, 0);
    }
    ASSERT_TRUE(testsupport::WriteFile(folder + "/notes.mid", clip.Bytes()));
    qtractortest::QtractorSessionPlan plan;
    plan.name = "export";
    plan.folder = folder;
    plan.sampleRate = kRate;
    plan.midi = true;
    plan.clipFile = "notes.mid";
    plan.clipFrames = kClipFrames;
    plan.plugin = home.Instrument();
    e2e::PresetImage preset = e2e::PresetImage::Manual(unitAddress);
    preset.midiTarget = 0;
    plan.pluginChunk = preset.BankBytes();
    ASSERT_TRUE(testsupport::WriteFile(session, qtractortest::QtractorSessionXml(plan)));
  }
};

TEST_P(QtractorInstrumentExportE2E, EverySampleOfTheExportIsTheInstrumentsFromTheFirstToTheLast) {
  Run run;
  ASSERT_NO_FATAL_FAILURE(ExportUntilJudged(GetParam(), kClipFrames, simunit::NoteVoice::Counting,
                                            &qtractortest::QtractorHome::Instrument, WriteSession, PlayedMismatch,
                                            &run));
  if (IsSkipped()) return;

  // Qtractor fed the plug-in the clip's notes on the timeline, not the latency ahead.
  long others = 0;
  const std::vector<NoteEvent> fed = FedEvents(run.received, &others);
  const std::vector<NoteEvent> clip = ClipEvents();
  const auto differ = std::mismatch(fed.begin(), fed.end(), clip.begin(), clip.end());
  EXPECT_TRUE(differ.first == fed.end() && differ.second == clip.end())
      << "the plug-in was fed " << fed.size() << " note events, the clip has " << clip.size()
      << "; the first apart: " << (differ.first == fed.end() ? std::string("none fed") : EventText(*differ.first))
      << " fed, " << (differ.second == clip.end() ? std::string("none") : EventText(*differ.second)) << " in the clip";
  RecordProperty("other_midi_messages", std::to_string(others));

  const FrameMismatch played = PlayedMismatch(run);
  EXPECT_EQ(played.wrong, 0) << "the export is not the unit's rendering of the notes, the latency late, at "
                             << played.Text(run.file.info.frames);
}

INSTANTIATE_TEST_SUITE_P(
    UnitPace, QtractorInstrumentExportE2E,
    testing::Values(qtractortest::QtractorUnitPace{"APeriod", 1.0},
                    qtractortest::QtractorUnitPace{"MostOfTheLatency", 0.9 * kLatencyFrames / kPeriod}),
    [](const testing::TestParamInfo<qtractortest::QtractorUnitPace>& info) { return info.param.name; });

}  // namespace
}  // namespace qtractorinstrument
