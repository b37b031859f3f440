#pragma once
// The Lua programs ardour7-lua runs for the session tests: one that makes a session of
// instrument tracks and an effect track, and the helpers a playing script starts with.
#include <string>

namespace ardourtest {

// Makes the session SESSION_NAME in SESSION_FOLDER (the Dummy backend, 48 kHz, 256 frames):
// TRACKS MIDI tracks "Track 1", ..., each with Quorvin Instrument on ROUTING_<n> (its
// parameter value) and an Output Probe after it, and a region of its notes (NOTES_FILE: a
// line a note, "track start length note" in ticks) REGION_SAMPLES long; when FX_ROUTING is
// set, an audio track "FX" with Index Source, Quorvin FX on FX_ROUTING and a Delay Probe;
// and Unit Pace on the master bus. Prints SESSION SAVED at its end.
const char* MakeSessionScript();

// A playing script: the pace's Lua (ArdourUnitPace.h) and these helpers, then `body`:
//   say(text)                 prints a line at once
//   wait(done)                relays the pace and calls on_wait() (when the body defines
//                             it) until done() is true; bounded, for the program never
//                             to wait for ever (the test's own nets are shorter)
//   open_session()            the Dummy backend at 256 frames, SESSION_NAME in
//                             SESSION_FOLDER loaded and checked, its pace started
//   wait_for_go()             until GO_FILE exists
//   write_probes(s, suffix)   each track's probe to OUTPUT_FOLDER/<route><suffix>.txt
//   reset_probes(s)           empties every probe for the next roll
//   end_session()             prints the pace's report, closes the session, says PLAYED
std::string PlayingScript(const std::string& body);

}  // namespace ardourtest
