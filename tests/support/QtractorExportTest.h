#pragma once
// A test of Qtractor's own audio export (Track > Export Tracks > Audio) through a Quorvin
// plug-in streaming to a simulated unit that takes its time, as a real one does: it answers
// each request a set time after it came. Qtractor runs headless (QtractorHome.h) on a JACK
// server of the test's own at 48 kHz and 256 frames, the plug-in's latency 8 periods; a
// module preloaded into it (PreloadedHostDriver.h) makes the export. Each export is made
// afresh in a folder of its own, everything ended and removed after it.
//
// The plug-in owes an exact export only while its premises hold: the unit answers within the
// latency, and Qtractor stays ahead of real time, so that every reply is there before
// real-time play would play it. A busy machine breaks them now and then (the unit's thread
// or Qtractor held up for milliseconds, or Qtractor held up for a period until it is back
// near real time, which the plug-in cannot tell from a host back on its real-time schedule);
// such an export, unless exact all the same, proves nothing and is made again, the unit's
// times saying why.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ArdourProcess.h"
#include "ExportedWave.h"
#include "FrameMismatch.h"
#include "JackServer.h"
#include "PreloadedHostDriver.h"
#include "QtractorHome.h"
#include "sim/ReceivedDatagram.h"
#include "sim/SimUnit.h"

namespace qtractortest {

// How long after a request the unit answers it, in periods.
struct QtractorUnitPace {
  std::string name;
  double answerAfterPeriods;
};
void PrintTo(const QtractorUnitPace& pace, std::ostream* out);

class QtractorExportTest : public testing::Test {
 public:
  static constexpr int kPeriod = 256;
  static constexpr int kRate = 48000;
  // The stored latency is half of it in unit blocks: 8 blocks of the 256 Qtractor processes.
  static constexpr std::uint32_t kHalfLatency = 4;
  static constexpr long kLatencyFrames = 2 * kHalfLatency * kPeriod;

  // One export, and what the unit saw of it.
  struct Run {
    realhosts::PreloadedHostDriver::Result result;
    std::string disturbance;                          // why its premises did not hold; empty when they did
    long requests = 0;                                // of the export's blocks
    long requestsBefore = 0;                          // of blocks processed before the export started the transport
    std::vector<simunit::ReceivedDatagram> received;  // all the unit received, in order
    // By the export's block, from its first: when its request reached the unit (the
    // kernel's stamp) and when the unit answered it.
    std::vector<std::chrono::system_clock::time_point> asked, answered;
    std::chrono::system_clock::time_point askedBefore{};  // the last block's before the export
    testsupport::ExportedWave file;
  };

 protected:
  // Writes the session file `session` in `folder` (which holds its clips) for a plug-in of
  // `home` streaming to the unit at `unitAddress`.
  using SessionWriter = std::function<void(const QtractorHome& home, const std::string& folder,
                                           const std::string& session, std::uint32_t unitAddress)>;
  // The frames of an export's file not as due.
  using Judge = std::function<testsupport::FrameMismatch(const Run& run)>;

  void SetUp() override;
  void TearDown() override { EndRun(); }

  // The plug-in module of the home whose loading shows the session open.
  using Module = std::string (QtractorHome::*)() const;

  // Exports the session `write` makes, `frames` long, with the unit rendering notes in
  // `voice`, until an export is exact by `judge` or its premises held; an export held up
  // may only be silent where it is not exact. Skips the test when the machine held up
  // every one of a few exports.
  void ExportUntilJudged(const QtractorUnitPace& pace, long frames, simunit::NoteVoice voice, Module module,
                         const SessionWriter& write, const Judge& judge, Run* run);

 private:
  void Export(const QtractorUnitPace& pace, long frames, simunit::NoteVoice voice, Module module,
              const SessionWriter& write, int attempt, Run* run);
  // Ends the programs of a run and removes its folder.
  void EndRun();
  // For whoever reads an inexact export: the unit's times of the blocks whose replies fall
  // in each stretch of `played`, a line a block.
  static std::string BlockTimes(const Run& run, const testsupport::FrameMismatch& played);
  // The requests of the export's blocks: from the last that stands at the timeline's start
  // before the transport moves (a MIDI track's instrument is processed while the transport
  // stands, before the export starts it).
  static std::vector<simunit::ReceivedDatagram> ExportRequests(const std::vector<simunit::ReceivedDatagram>& requests);
  static std::string Disturbance(const std::vector<simunit::ReceivedDatagram>& requests,
                                 const std::map<std::uint32_t, std::chrono::system_clock::time_point>& answered,
                                 long frames);

  std::string root_;
  std::unique_ptr<simunit::SimUnit> unit_;
  JackServer jack_;
  ardourtest::ArdourProcess qtractor_;
};

}  // namespace qtractortest
