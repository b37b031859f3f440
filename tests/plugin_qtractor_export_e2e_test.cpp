// Quorvin FX in Debian's Qtractor 0.9.31, exported with Qtractor's own audio export (Track >
// Export Tracks > Audio): Qtractor renders faster than real time, answers process level 0
// and gives no time in nanoseconds, so the plug-in has only its own clock to tell that it
// must wait for its unit. The unit takes its time, as a real one does: it answers each
// request a period after it came, or most of the latency. Every sample of the file, from
// the first to the last, must be the clip's negated (the unit negates) at the frame of the
// timeline it belongs to: Qtractor compensates the latency the plug-in reports by feeding
// it the clip that far ahead, in an export as in play (what the unit was sent shows it).
//
// The plug-in owes that only while its premises hold, and an export held up by the machine
// is made again (tests/support/QtractorExportTest.h).
//
// What Qtractor does to an export of its own, found by running it: the file starts at the
// session's first frame (the clip's start) and ends with its last clip; the export's first
// period fades in and its last (a part of one here) fades out, on every track; a track
// whose plug-in has latency gets silence in its first period and the clip, entered the
// latency into it, faded in over 32 frames. So the clip is silent where those fall, and
// every sample Qtractor leaves alone is judged.
//
// Qtractor runs headless as in tests/plugin_qtractor_e2e_test.cpp, on a JACK server of the
// test's own. It has no command line for an export: a module preloaded into it
// (tests/programs/qtractor_export_driver.cpp) opens the export dialog through Qtractor's
// action, fills it in and accepts it when the test asks, and reports the export's end.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "FrameMismatch.h"
#include "PluginHarness.h"
#include "QtractorExportTest.h"
#include "QtractorSessionFile.h"
#include "SignatureClip.h"
#include "codec/Datagrams.h"
#include "test_support.h"

namespace qtractorexport {
namespace {

using qtractortest::QtractorExportTest;
using testsupport::ExportedWave;
using testsupport::FrameMismatch;

constexpr int kPeriod = QtractorExportTest::kPeriod;
constexpr int kRate = QtractorExportTest::kRate;
constexpr long kLatencyFrames = QtractorExportTest::kLatencyFrames;
// The clip: silence past what Qtractor fades at the start (the latency, a period of
// silence and 32 frames faded in), seconds of sound starting within a period, and silence
// past the last period, which the export fades out.
constexpr long kSoundStart = kLatencyFrames + 2 * kPeriod + 37;
constexpr long kSoundEnd = kSoundStart + 4 * kRate;
constexpr long kClipFrames = kSoundEnd + 2 * kPeriod + 100;

// The clip, its sound where Qtractor leaves it alone.
constexpr testsupport::SignatureClip kClip{kSoundStart, kSoundEnd, kClipFrames};

// Where a stereo export of the clip's length is not the clip negated.
FrameMismatch PlayedMismatch(const ExportedWave& file) {
  FrameMismatch played;
  for (long frame = 0; frame < file.info.frames; ++frame) {
    for (int channel = 0; channel < 2; ++channel) {
      if (file.Sample(frame, channel) != -kClip.Sample(frame, channel)) {
        played.Note(frame, file.Sample(frame, channel), -kClip.Sample(frame, channel));
        break;
      }
    }
  }
  return played;
}

// Which frame of the clip the export's first sound is, negated: where Qtractor put the
// plug-in's output when that is not where it belongs.
std::string FirstSoundOrigin(const ExportedWave& file) {
  for (long frame = 0; frame < file.info.frames; ++frame) {
    if (file.Sample(frame, 0) == 0.0f) continue;
    const long from = kClip.NegatedFrameOf(file.Sample(frame, 0), file.Sample(frame, 1), frame);
    if (from >= 0)
      return "the first sound, at frame " + std::to_string(frame) + ", is the clip's frame " + std::to_string(from) +
             " negated";
    return "the first sound, at frame " + std::to_string(frame) + ", is no frame of the clip negated";
  }
  return "the export is silent";
}

class QtractorExportE2E : public QtractorExportTest,
                          public testing::WithParamInterface<qtractortest::QtractorUnitPace> {
 protected:
  static void WriteSession(const qtractortest::QtractorHome& home, const std::string& folder,
                           const std::string& session, std::uint32_t unitAddress) {
    ASSERT_TRUE(kClip.Write(folder + "/clip.wav", kRate));
    qtractortest::QtractorSessionPlan plan;
    plan.name = "export";
    plan.folder = folder;
    plan.sampleRate = kRate;
    plan.clipFile = "clip.wav";
    plan.clipFrames = kClipFrames;
    plan.plugin = home.Effect();
    plan.pluginChunk = e2e::PresetImage::Manual(unitAddress).BankBytes();
    ASSERT_TRUE(testsupport::WriteFile(session, qtractortest::QtractorSessionXml(plan)));
  }
};

TEST_P(QtractorExportE2E, EverySampleOfTheExportIsTheEffectsFromTheFirstToTheLast) {
  Run run;
  ASSERT_NO_FATAL_FAILURE(ExportUntilJudged(
      GetParam(), kClipFrames, simunit::NoteVoice::Held, &qtractortest::QtractorHome::Effect, WriteSession,
      [](const Run& run) { return PlayedMismatch(run.file); }, &run));
  if (IsSkipped()) return;

  // Qtractor fed the plug-in the clip the latency ahead of the frame its time names.
  FrameMismatch fed;
  long fedFrames = 0;
  for (const simunit::ReceivedDatagram& datagram : run.received) {
    if (!datagram.audio) continue;
    const unitcodec::AudioDatagram& audio = *datagram.audio;
    const auto at = static_cast<long>(audio.head.time.samplePos);
    for (std::size_t i = 0; i < audio.frames; ++i, ++fedFrames) {
      for (int channel = 0; channel < 2; ++channel) {
        const float got = audio.Sample(static_cast<std::size_t>(channel), i);
        const float want = kClip.Sample(at + static_cast<long>(i) + kLatencyFrames, channel);
        if (got != want) {
          fed.Note(at + static_cast<long>(i), got, want);
          break;
        }
      }
    }
  }
  EXPECT_GE(fedFrames, kClipFrames - kLatencyFrames);
  EXPECT_EQ(fed.wrong, 0) << "the plug-in was not fed the clip the latency ahead at " << fed.Text(fedFrames);

  const FrameMismatch played = PlayedMismatch(run.file);
  EXPECT_EQ(played.wrong, 0) << "the export is not the clip negated at " << played.Text(run.file.info.frames) << "; "
                             << FirstSoundOrigin(run.file);
}

INSTANTIATE_TEST_SUITE_P(
    UnitPace, QtractorExportE2E,
    testing::Values(qtractortest::QtractorUnitPace{"APeriod", 1.0},
                    qtractortest::QtractorUnitPace{"MostOfTheLatency", 0.9 * kLatencyFrames / kPeriod}),
    [](const testing::TestParamInfo<qtractortest::QtractorUnitPace>& info) { return info.param.name; });

}  // namespace
}  // namespace qtractorexport
