#pragma once
// A Qtractor session file (.qtr): a track playing a clip from the start of the timeline
// through one plug-in, whose state is the bank chunk given (Qtractor keeps a VST plug-in's
// chunk as the config "chunk": qCompress'd, then base64), with the plug-in's latency
// compensated: a stereo audio track with Quorvin FX as its effect ("Effect"), or a MIDI
// track playing a Standard MIDI File with Quorvin Instrument as its instrument
// ("Instrument"), which plays into the master bus; and, when given, a stereo audio track
// playing another clip with no plug-in.
#include <string>
#include <vector>

namespace qtractortest {

// The session's tempo: 120 beats a minute, 960 ticks a beat (25 frames a tick at 48 kHz).
constexpr int kQtractorTicksPerBeat = 960;

struct QtractorSessionPlan {
  std::string name;
  std::string folder;  // the session's folder, holding the clip's file
  int sampleRate = 48000;
  // The plug-in's track: audio, or MIDI with the plug-in as its instrument.
  bool midi = false;
  std::string clipFile;  // a file in the folder: a WAV file, or a Standard MIDI File for a MIDI track
  long clipFrames = 0;
  std::string plugin;  // the plug-in module's path
  std::vector<unsigned char> pluginChunk;
  // A file in the folder for a track with no plug-in ("Dry"); none when empty.
  std::string dryClipFile;
};

std::string QtractorSessionXml(const QtractorSessionPlan& plan);

// `bytes` as Qtractor keeps a plug-in's chunk.
std::string QtractorChunkText(const std::vector<unsigned char>& bytes);

}  // namespace qtractortest
