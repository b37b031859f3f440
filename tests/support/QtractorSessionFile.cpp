/*
 * Builds a session as one XML string, and the text form of a plug-in's state inside it; nothing is
 * written to disk here. QtractorSessionXml puts the file list and the tracks into a fixed frame,
 * and the track with the plug-in pulls in the plug-in list, whose chunk goes through
 * QtractorChunkText. Names and paths are inserted as they stand, so a plan must hold plain text
 * without XML's reserved characters.
 */
#include "QtractorSessionFile.h"

#include <zlib.h>

namespace qtractortest {
namespace {

// Turns each three bytes into four letters of six bits, padding a short last group with '='. The
// two bytes 0x4D 0x61 make v = 0x4D6100, whose six-bit groups 19, 22 and 4 give "TWE=".
std::string QtractorBase64(const std::vector<unsigned char>& bytes) {
  static const char* const letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    // Bytes past the end count as zero bits, and `left` keeps them from being read.
    const unsigned v = (bytes[i] << 16) | (left > 1 ? bytes[i + 1] << 8 : 0) | (left > 2 ? bytes[i + 2] : 0);
    text.push_back(letters[(v >> 18) & 63]);
    text.push_back(letters[(v >> 12) & 63]);
    text.push_back(left > 1 ? letters[(v >> 6) & 63] : '=');
    text.push_back(left > 2 ? letters[v & 63] : '=');
  }
  return text;
}

// The plug-in list of the plan's track; a MIDI track's instrument plays into the master
// bus, not into a bus of the track's own.
std::string QtractorPlugins(const QtractorSessionPlan& plan) {
  const std::string output = !plan.midi ? std::string() : R"xml(    <audio-output-bus>0</audio-output-bus>
    <audio-output-bus-name>Master</audio-output-bus-name>
)xml";
  return R"xml(   <plugins>
)xml" + output +
         R"xml(    <plugin type="VST2">
     <filename>)xml" +
         plan.plugin + R"xml(</filename>
     <index>0</index>
     <activated>1</activated>
     <configs>
      <config key="chunk">)xml" +
         QtractorChunkText(plan.pluginChunk) + R"xml(</config>
     </configs>
    </plugin>
   </plugins>
)xml";
}

// A track playing `clip` from the timeline's start, with the plan's plug-in or none: stereo
// audio, or MIDI (omni, its clip's first track); Qtractor compensates the latency its
// plug-ins report (plugin-list-latency).
std::string QtractorTrack(const std::string& name, const std::string& clip, const QtractorSessionPlan& plan,
                          bool withPlugin) {
  // Both must hold: in a MIDI session the track without the plug-in is still an audio track with
  // an audio clip.
  const bool midi = withPlugin && plan.midi;
  const std::string midiProperties = !midi ? std::string() : R"xml(    <midi-omni>1</midi-omni>
    <midi-channel>0</midi-channel>
)xml";
  const std::string clipSource = midi ? R"xml(     <midi-clip>
      <filename>)xml" + clip + R"xml(</filename>
      <track-channel>0</track-channel>
     </midi-clip>
)xml"
                                      : R"xml(     <audio-clip>
      <filename>)xml" + clip + R"xml(</filename>
     </audio-clip>
)xml";
  // The clip's length is the plan's for either track, so a dry clip plays over the same number of
  // frames as the plug-in's clip.
  return R"xml(  <track name=")xml" + name + R"xml(" type=")xml" + (midi ? "midi" : "audio") + R"xml(">
   <properties>
    <input-bus>Master</input-bus>
    <output-bus>Master</output-bus>
)xml" + midiProperties +
         R"xml(    <plugin-list-latency>1</plugin-list-latency>
   </properties>
   <state>
    <mute>0</mute>
    <solo>0</solo>
    <record>0</record>
    <monitor>0</monitor>
    <gain>1</gain>
    <panning>0</panning>
   </state>
)xml" + (withPlugin ? QtractorPlugins(plan) : std::string()) +
         R"xml(   <clips>
    <clip name="clip">
     <properties>
      <start>0</start>
      <offset>0</offset>
      <length>)xml" +
         std::to_string(plan.clipFrames) + R"xml(</length>
      <gain>1</gain>
     </properties>
)xml" + clipSource +
         R"xml(    </clip>
   </clips>
  </track>
)xml";
}

// The name and the path are the same string, which is also what a track's clip gives as its
// filename, so the two places agree.
std::string QtractorFileEntry(const std::string& file) {
  return "   <file name=\"" + file + "\">" + file + "</file>\n";
}

// The session's files: its audio clips and its MIDI clip, each kind in a list of its own.
std::string QtractorFileList(const QtractorSessionPlan& plan) {
  // The plug-in's clip goes into exactly one of the two lists, by the kind of its track, while a
  // dry clip is audio in either case.
  std::string audio = plan.midi ? std::string() : QtractorFileEntry(plan.clipFile);
  if (!plan.dryClipFile.empty()) audio += QtractorFileEntry(plan.dryClipFile);
  const std::string midi = plan.midi ? QtractorFileEntry(plan.clipFile) : std::string();
  // A kind without files gets no list element at all: a MIDI plan with no dry clip writes only the
  // MIDI list.
  return (audio.empty() ? std::string() : "  <audio-list>\n" + audio + "  </audio-list>\n") +
         (midi.empty() ? std::string() : "  <midi-list>\n" + midi + "  </midi-list>\n");
}

}  // namespace

// Returns an empty string only when compression fails; even an empty chunk gives some text, as its
// length and an empty zlib stream remain.
std::string QtractorChunkText(const std::vector<unsigned char>& bytes) {
  // qCompress: the length big-endian, then a zlib stream.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  // Room for the worst case after the four length bytes, so that compression cannot fail for want
  // of space.
  std::vector<unsigned char> packed(4 + size);
  const auto length = static_cast<std::uint32_t>(bytes.size());
  // A chunk of 300 bytes (0x12C) starts with 00 00 01 2C: the shifts are 24, 16, 8 and 0. This is
  // the length before compression.
  for (int i = 0; i < 4; ++i) packed[static_cast<std::size_t>(i)] = static_cast<unsigned char>(length >> (24 - 8 * i));
  // `size` goes in as the room available and comes back as the length of the stream written.
  if (compress(packed.data() + 4, &size, bytes.data(), static_cast<uLong>(bytes.size())) != Z_OK) return {};
  // Cuts off the unused part of the worst-case room, which would otherwise be encoded as if it
  // belonged to the stream.
  packed.resize(4 + size);
  return QtractorBase64(packed);
}

// The plug-in's track comes first, named by its kind; the dry track follows only when the plan
// names a file for it.
std::string QtractorSessionXml(const QtractorSessionPlan& plan) {
  return R"xml(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE qtractorSession>
<session version="0.9.31" name=")xml" +
         plan.name + R"xml(">
 <properties>
  <directory>)xml" +
         plan.folder + R"xml(</directory>
  <sample-rate>)xml" +
         std::to_string(plan.sampleRate) + R"xml(</sample-rate>
  <tempo>120</tempo>
  <ticks-per-beat>)xml" +
         std::to_string(kQtractorTicksPerBeat) + R"xml(</ticks-per-beat>
  <beats-per-bar>4</beats-per-bar>
  <beat-divisor>2</beat-divisor>
 </properties>
 <files>
)xml" + QtractorFileList(plan) +
         R"xml( </files>
 <tracks>
)xml" + QtractorTrack(plan.midi ? "Instrument" : "Effect", plan.clipFile, plan, true) +
         (plan.dryClipFile.empty() ? std::string() : QtractorTrack("Dry", plan.dryClipFile, plan, false)) +
         R"xml( </tracks>
</session>
)xml";
}

}  // namespace qtractortest
