// MIDI for the host: standard MIDI files read into timed messages, and an instrument
// driven from the command line by notes and by a file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "HostProgram.h"
#include "MidiFile.h"
#include "WavFile.h"
#include "test_support.h"

namespace {

using namespace vsthost;

// Big-endian, as MIDI files store numbers: the loop starts at the highest of the `size` bytes, so
// Be(480, 2) gives 01 E0. Bits above `size` bytes are dropped.
std::string Be(std::uint32_t value, int size) {
  std::string out;
  for (int i = size - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// The length counts the body alone, without the eight bytes of type and length before it.
std::string Chunk(const std::string& type, const std::string& body) { return type + Be(body.size(), 4) + body; }

std::string Header(int format, int tracks, int division) {
  return Chunk("MThd", Be(format, 2) + Be(tracks, 2) + Be(division, 2));
}

// Bytes written as a string of hexadecimal pairs, spaces ignored.
std::string Hex(const std::string& text) {
  std::string out;
  // A space is skipped only between pairs; one inside a pair would shift the digits after it. A
  // single digit left at the end is dropped.
  for (std::size_t i = 0; i + 1 < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    i += 2;
  }
  return out;
}

// Adds no end-of-track event: a case that wants one spells out 00 FF 2F 00 itself.
std::string Track(const std::string& hex) { return Chunk("MTrk", Hex(hex)); }

// A message as the parser should give it, its time in seconds from the start of the file. A
// message with one data byte, such as a program change, has 0 in data2.
struct Expected {
  double seconds;
  int status, data1, data2;
};

TEST(MidiFile, ReadsTimesThroughTheTempoMapAndMergesTracks) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<Expected> messages;
  };
  // Delta times hold seven bits a byte: 83 60 is 3 * 128 + 96 = 480 ticks, one quarter here, or
  // 0.5 s at the default 500000 us. In the format 1 case the first track's tempo must time the
  // second track's events: 240 ticks at 1000000 us a quarter make 0.5 s, the next 240 reach 1.0 s,
  // and 480 more at 250000 us add 0.25 s. In the SMPTE case E7 is -25 as a signed byte and 28 is
  // 40 ticks, so 1000 ticks last one second.
  const Case cases[] = {
      {"format 0, default tempo, running status, sysex and text skipped",
       Header(0, 1, 480) +
           Track("00 F0 03 7E 7F F7  00 FF 01 02 68 69  83 60 90 3C 64  83 60 3C 00  00 C1 05  00 FF 2F 00"),
       {{0.5, 0x90, 60, 100}, {1.0, 0x90, 60, 0}, {1.0, 0xC1, 5, 0}}},
      {"format 1, tempo changes in the first track, an unknown chunk between tracks",
       Header(1, 2, 480) + Track("00 FF 51 03 0F 42 40  83 60 FF 51 03 03 D0 90  00 FF 2F 00") + Chunk("XFIH", "abc") +
           Track("81 70 92 40 7F  81 70 82 40 00  83 60 E2 00 40  00 FF 2F 00"),
       {{0.5, 0x92, 64, 127}, {1.0, 0x82, 64, 0}, {1.25, 0xE2, 0, 64}}},
      {"SMPTE time base: 25 frames of 40 ticks a second",
       Header(0, 1, 0xE728) + Track("87 68 B0 07 50"),  // no end of track: what it holds counts
       {{1.0, 0xB0, 7, 80}}},
      {"a longer header and events at one tick stay in their order",
       Chunk("MThd", Hex("0000 0001 0078 0000")) + Track("00 90 3C 40 00 80 3C 40 00 90 3C 40"),
       {{0.0, 0x90, 60, 64}, {0.0, 0x80, 60, 64}, {0.0, 0x90, 60, 64}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<MidiMessage> messages;
    std::string error;
    ASSERT_TRUE(MidiFile::parse(c.bytes, messages, error)) << error;
    // Fatal, since the loop below indexes both lists by the same i.
    ASSERT_EQ(messages.size(), c.messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
      EXPECT_NEAR(messages[i].seconds, c.messages[i].seconds, 1e-9) << i;
      EXPECT_EQ(messages[i].status, c.messages[i].status) << i;
      EXPECT_EQ(messages[i].data1, c.messages[i].data1) << i;
      EXPECT_EQ(messages[i].data2, c.messages[i].data2) << i;
    }
  }
}

TEST(MidiFile, RefusesWhatIsNotWellFormed) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  // Each input breaks one rule, and the reason beside it shows that this rule refused it rather
  // than another. The five-byte delta exceeds the format's limit of four, and a meta event cancels
  // running status, so the 3C after it has no status to belong to.
  const Case cases[] = {
      {"empty", "", "not a standard MIDI file"},
      {"a wave file", "RIFF\x24\0\0\0WAVEfmt ", "not a standard MIDI file"},
      {"a short header", Chunk("MThd", Hex("0000 0001")), "not a standard MIDI file"},
      {"format 2", Header(2, 1, 96) + Track("00 FF 2F 00"), "format 2"},
      {"zero ticks per quarter", Header(0, 1, 0) + Track("00 FF 2F 00"), "zero ticks"},
      {"an unknown SMPTE rate", Header(0, 1, 0xE928) + Track("00 FF 2F 00"), "SMPTE"},
      {"a missing track", Header(1, 2, 96) + Track("00 FF 2F 00"), "2 tracks announced, 1 found"},
      {"a chunk longer than the file", Header(0, 1, 96) + "MTrk" + Be(100, 4) + Hex("00 90 3C"), "cut short"},
      {"a delta of five bytes", Header(0, 1, 96) + Track("81 81 81 81 01 90 3C 40"), "bad delta"},
      {"data before any status", Header(0, 1, 96) + Track("00 3C 40"), "without a status"},
      {"running status after a meta event", Header(0, 1, 96) + Track("00 90 3C 40 00 FF 01 00 00 3C 00"),
       "without a status"},
      {"a message cut short", Header(0, 1, 96) + Track("00 90 3C"), "cut short"},
      {"a data byte with its top bit", Header(0, 1, 96) + Track("00 90 3C C0"), "top bit"},
      {"a real-time status", Header(0, 1, 96) + Track("00 F8"), "no place in a file"},
      {"a tempo of zero", Header(0, 1, 96) + Track("00 FF 51 03 00 00 00"), "tempo of zero"},
      {"a tempo cut short", Header(0, 1, 96) + Track("00 FF 51 03 07"), "cut short"},
      {"a meta event longer than its track", Header(0, 1, 96) + Track("00 FF 01 05 61"), "cut short"},
  };
  for (const auto& c : cases) {
    std::vector<MidiMessage> messages;
    std::string error;
    EXPECT_FALSE(MidiFile::parse(c.bytes, messages, error)) << c.name;
    EXPECT_THAT(error, testing::HasSubstr(c.reason)) << c.name;
  }
  std::vector<MidiMessage> messages;
  std::string error;
  // The cases above go through parse() on bytes in memory; only this one takes the path through a
  // file.
  EXPECT_FALSE(MidiFile::read(testsupport::WinRoot() + "/missing.mid", messages, error));
  EXPECT_THAT(error, testing::HasSubstr("no such file"));
}

// The test instrument is silent until its first note-on and sounds from that frame on.
std::size_t FirstSoundingFrame(const AudioData& audio) {
  for (std::size_t i = 0; i < audio.frames(); ++i)
    if (audio.channels[0][i] != 0.0f) return i;
  // For silence this is the length of the audio, which matches no expected first frame.
  return audio.frames();
}

TEST(HostProgram, PlaysNotesAndMidiFilesIntoAnInstrument) {
  const std::string root = testsupport::WinRoot();
  const std::string instrument = testsupport::BinDir() + "/vst_instrument.so";
  ASSERT_TRUE(testsupport::WriteFile(
      root + "/song.mid", Header(1, 2, 480) + Track("00 FF 51 03 07 A1 20") + Track("82 68 90 3C 64  83 60 80 3C 40")));
  struct Case {
    std::string midi;
    std::size_t firstFrame;  // at 48000 Hz in blocks of 256: inside the second block or later
    std::size_t frames;      // one second after the last message
  };
  // A note without a length lasts half a second: 0.01 s is frame 480, its end frame 24480, and one
  // more second makes 72480. The second case gives its notes out of time order; the later one ends
  // at 0.75 s, so 36000 + 48000 frames. No first frame is a multiple of 256, so a note moved to
  // the start of its block would be noticed.
  const Case cases[] = {
      {"--note 0.01:60", 480, 72480},
      {"--note 0.5:64:90:0.25 --note 0.02:60:100:0.1", 960, 84000},
      // 360 ticks at 500000 us a quarter of 480 ticks, then the note-off 480 ticks later.
      {"--midi " + root + "/song.mid", 18000, 90000},
  };
  for (const auto& c : cases) {
    int status = -1;
    const std::string out =
        RunHost(instrument + " " + c.midi + " --rate 48000 --block 256 --out " + root + "/synth.wav", status);
    // Every case writes the same synth.wav, so a failed run must stop here before an earlier
    // case's file is read as its own.
    ASSERT_EQ(status, 0) << c.midi << "\n" << out;
    EXPECT_THAT(out, testing::HasSubstr("processed " + std::to_string(c.frames) + " frames")) << c.midi;
    AudioData audio;
    std::string error;
    ASSERT_TRUE(WavFile::read(root + "/synth.wav", audio, error)) << error;
    EXPECT_EQ(FirstSoundingFrame(audio), c.firstFrame) << c.midi;
  }

  // In turn: no key, a key above 127, a negative time, zero velocity, zero length, a fifth field,
  // a fractional key and a file that does not exist. The last has a message of its own, hence the
  // two accepted texts below.
  for (const char* bad : {"--note 1", "--note 0.1:128", "--note -1:60", "--note 0:60:0", "--note 0:60:100:0",
                          "--note 0:60:100:1:2", "--note 0:60.5", "--midi missing.mid"}) {
    int status = -1;
    const std::string out = RunHost(instrument + " " + bad, status);
    EXPECT_NE(status, 0) << bad;
    EXPECT_THAT(out, testing::AnyOf(testing::HasSubstr("bad value for --note"), testing::HasSubstr("no such file")))
        << bad;
  }
}

}  // namespace
