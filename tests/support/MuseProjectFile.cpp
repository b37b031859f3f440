/*
 * Builds the text of a MusE project from a plan by joining fixed XML with the plan's numbers, clip
 * path and plug-in chunk. MuseProjectXml writes a wave track and then an output, both with the
 * settings MuseTrackState gives, and places the effect from MuseEffect on the wave track. The
 * route names the two tracks by number, 0 to 1, in the order they are written, so a track added
 * before either calls for new numbers.
 */
#include "MuseProjectFile.h"

#include "QtractorSessionFile.h"

namespace musetest {
namespace {

// The `midiDivision` element spells this number out as text, and MuseTicksToFrames has its own
// 384: change all three together.
constexpr long kTicksPerQuarter = 384;
// Goes into the tempo list twice, as the `fix` attribute and as the single tempo's value;
// MuseTicksToFrames repeats it as a literal.
constexpr long kMicrosPerQuarter = 500000;

// The plug-in as MusE names it: its module's file name without ".so" and its effect name.
// MusE keeps a VST plug-in's chunk as Qtractor does (qCompress'd, then base64).
std::string MuseEffect(const MuseProjectPlan& plan) {
  // The chunk's text stands directly between the tags, with no line break or indentation added to
  // it.
  return R"xml(      <plugin file="QuorvinFX" label="Quorvin FX" channel="2">
        <customData>)xml" +
         qtractortest::QtractorChunkText(plan.effectChunk) + R"xml(</customData>
        </plugin>
)xml";
}

// Shared by both tracks, so that each has two channels, a gain of 1 and neither mute nor solo.
std::string MuseTrackState(const std::string& name) {
  return "      <name>" + name + R"xml(</name>
      <record>0</record>
      <mute>0</mute>
      <solo>0</solo>
      <off>0</off>
      <channels>2</channels>
      <locked>0</locked>
      <recMonitor>0</recMonitor>
      <prefader>0</prefader>
      <sendMetronome>0</sendMetronome>
      <automation>0</automation>
      <gain>1</gain>
)xml";
}

}  // namespace

// The song's length is the range plus four quarters, one bar of the 4/4 written below: a range of
// 3072 ticks gives 3072 + 1536 = 4608.
std::string MuseProjectXml(const MuseProjectPlan& plan) {
  // One length serves both the part and the event in it, so the part ends exactly where the clip
  // does.
  const std::string frames = std::to_string(plan.clipFrames);
  return R"xml(<?xml version="1.0"?>
<muse version="3.3">
  <song>
    <info></info>
    <showinfo>0</showinfo>
    <cpos>0</cpos>
    <rpos>)xml" +
         std::to_string(plan.rangeTicks) + R"xml(</rpos>
    <lpos>0</lpos>
    <master>1</master>
    <loop>0</loop>
    <punchin>0</punchin>
    <punchout>0</punchout>
    <record>0</record>
    <solo>0</solo>
    <recmode>0</recmode>
    <cycle>0</cycle>
    <click>0</click>
    <quantize>0</quantize>
    <len>)xml" +
         std::to_string(plan.rangeTicks + 4 * kTicksPerQuarter) + R"xml(</len>
    <follow>0</follow>
    <midiDivision>384</midiDivision>
    <sampleRate>)xml" +
         std::to_string(plan.sampleRate) + R"xml(</sampleRate>
    <wavetrack>
)xml" + MuseTrackState("Effect") +
         MuseEffect(plan) + R"xml(      <part>
        <name>clip</name>
        <poslen sample="0" len=")xml" +
         frames + R"xml(" />
        <selected>0</selected>
        <color>0</color>
        <event>
          <poslen sample="0" len=")xml" +
         frames + R"xml(" />
          <frame>0</frame>
          <file>)xml" +
         plan.clipFile + R"xml(</file>
          <stretchlist>
            0 1 1 1 7,
            </stretchlist>
          </event>
        </part>
      </wavetrack>
    <AudioOutput>
)xml" + MuseTrackState("Out 1") +
         R"xml(      </AudioOutput>
    <Route>
      <source track="0"/>
      <dest track="1"/>
      </Route>
    <tempolist fix=")xml" +
         std::to_string(kMicrosPerQuarter) + R"xml(">
      <tempo at="21474837">
        <tick>0</tick>
        <val>)xml" +
         std::to_string(kMicrosPerQuarter) + R"xml(</val>
        </tempo>
      </tempolist>
    <siglist>
      <sig at="21474836">
        <tick>0</tick>
        <nom>4</nom>
        <denom>4</denom>
        </sig>
      </siglist>
    </song>
  </muse>
)xml";
}

}  // namespace musetest
