// Instrument tracks in Debian's Ardour 7.3, whose process graph runs the routes of one
// cycle on several threads at once, in no fixed order. Headless (ardour7-lua, the Dummy
// backend, 48 kHz, 256 frames), each MIDI track plays notes of its own through a Quorvin
// Instrument of its own, all streaming to one simulated unit on channels of their own: the
// unit sees one request per host cycle, and each track's output carries the unit's
// rendering of that track's notes at the notes' own samples. One track is the control.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ArdourNotes.h"
#include "ArdourOutputProbe.h"
#include "ArdourSessionTest.h"

namespace ardour_graph {
namespace {

using ardourtest::NotesOf;
using ardourtest::TrackNote;

constexpr int kNotesPerTrack = 60;

// Rolls from the start once the test says go, stops at STOP_AT, and writes each track's
// probe to OUTPUT_FOLDER/<track>.txt.
const char* const kPlayBody = R"lua(
local s = open_session()
say("SESSION LOADED")
wait_for_go()
local stop_at = tonumber(os.getenv("STOP_AT"))
s:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
wait(function() return s:transport_sample() >= stop_at end)
s:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
wait(function() return not s:transport_rolling() end)
write_probes(s, "")
end_session()
)lua";

class ArdourGraph : public ardourtest::ArdourSessionTest {
 protected:
  // The track's output changes where the unit's rendering of its notes does, to the sample
  // and the level, on both sides. Ardour compensates the latency the instrument reports
  // (the client's latency in blocks times 256 frames): it sends each track's MIDI that many
  // samples ahead, so that the unit's rendering comes out in the cycle whose transport
  // position is the note's own sample. The probe stamps each sample with that position, so
  // no tolerance is allowed: a wrong latency, a late note or a lost reply all show. The
  // pace holds Ardour's cycles while the unit lags, so a busy machine loses no reply.
  void PlayAndCheck(int tracks) {
    StartUnit();
    if (HasFatalFailure()) return;
    SessionPlan plan;
    plan.name = "graph";
    int end = 0;
    std::vector<unsigned> channels;
    for (int t = 1; t <= tracks; ++t) {
      plan.instruments.push_back(NotesOf(t, kNotesPerTrack));
      end = std::max(end, ardourtest::EndOf(plan.instruments.back()));
      channels.push_back(static_cast<unsigned>(t));
    }
    plan.regionSamples = end + kFrames * 64;
    MakeSession(plan);
    if (HasFailure()) return;
    // A quarter of a second after the last note, so that its end is heard.
    const int stopAt = end + static_cast<int>(kSampleRate) / 4;
    Play(kPlayBody, {"STOP_AT=" + std::to_string(stopAt)}, channels);
    if (HasFatalFailure()) return;
    const auto first = ardourtest::ReadOutputProbe(Output("Track 1.txt"));
    ExpectOneRequestPerBlock();
    // And once per cycle: as many requests while the transport rolled as it rolled cycles.
    const std::vector<long> rolled{(first.next - first.first) / kFrames};
    EXPECT_EQ(RequestsWhileRolling(), rolled)
        << "requests while the transport rolled, against the cycles it rolled (" << Counts(rolled) << ")";
    for (int t = 1; t <= tracks; ++t) {
      const std::string name = "Track " + std::to_string(t);
      for (const std::string& line :
           ardourtest::NotesNotOnTime(name, ardourtest::ReadOutputProbe(Output(name + ".txt")),
                                      plan.instruments[static_cast<std::size_t>(t - 1)], stopAt))
        ADD_FAILURE() << line;
    }
  }
};

TEST_F(ArdourGraph, FourTracksOnOneUnitSendOneRequestPerCycleAndPlayEveryNoteOnTime) { PlayAndCheck(4); }

// The control: one instance has no other to race with.
TEST_F(ArdourGraph, OneTrackSendsOneRequestPerCycleAndPlaysEveryNoteOnTime) { PlayAndCheck(1); }

}  // namespace
}  // namespace ardour_graph
