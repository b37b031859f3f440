#pragma once
// A test that plays a headless Ardour 7.3 session (ardour7-lua, the Dummy backend, 48 kHz,
// 256 frames) of Quorvin Instrument tracks and a Quorvin FX track streaming to one simulated
// unit, its cycles paced on the unit (ArdourUnitPace.h), and judges what the unit saw and
// what the tracks' probes kept. Everything lives under the test's machine-state root.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ArdourHome.h"
#include "ArdourNotes.h"
#include "ArdourProcess.h"
#include "ArdourUnitPace.h"
#include "sim/SimUnit.h"

namespace ardourtest {

class ArdourSessionTest : public testing::Test {
 protected:
  static constexpr int kFrames = 256;
  static constexpr double kSampleRate = 48000;
  // The client's largest latency (the stored value is half of it, in blocks): 16 blocks, for
  // the unit's replies to come back in before the pace has to hold a cycle.
  static constexpr std::uint32_t kHalfLatency = 8;
  static constexpr int kLatencySamples = 2 * kHalfLatency * kFrames;
  // Loading the session, the plug-ins finding their unit, and playing it.
  static constexpr std::chrono::milliseconds kPlayLimit{120000};

  struct SessionPlan {
    std::string name;
    // The notes of "Track 1", ...; track n streams on the unit's channel n (routing n).
    std::vector<std::vector<TrackNote>> instruments;
    // An audio track "FX" with Quorvin FX on this routing (its unit channel), when set.
    std::optional<int> fxRouting;
    // The session's loop range, in samples.
    std::optional<std::pair<long, long>> loop;
    int regionSamples = 0;
  };

  void SetUp() override;
  void TearDown() override;

  void StartUnit();
  // The session of `plan`, each plug-in's first program streaming to the unit on its
  // channel. Ardour's own failures while it makes a session (a port it finds registered
  // twice, on a busy machine) are retried before the test fails.
  void MakeSession(const SessionPlan& plan);
  // Runs PlayingScript(body) on the session with `environment` added, and writes GO_FILE
  // once the unit's latest request asks for every channel of `channels`; until the script
  // says PLAYED. Prints the pace's report.
  void Play(const std::string& body, const std::vector<std::string>& environment,
            const std::vector<unsigned>& channels);
  // A file the playing script wrote into its output folder.
  std::string Output(const std::string& name) const { return root_ + "/out/" + name; }

  // One request per unit block of kFrames: the unit's requests carry consecutive
  // sequence numbers, none twice, each asking for kFrames.
  void ExpectOneRequestPerBlock();
  // The requests made while the transport rolled (as their time information says), roll
  // by roll.
  std::vector<long> RequestsWhileRolling() const;
  // "1, 2, 3", or "none".
  static std::string Counts(const std::vector<long>& counts);

  simunit::SimUnit& Unit() { return *unit_; }

 private:
  std::vector<std::string> SessionEnvironment(const std::string& name) const;
  bool EveryChannelAsked(const std::vector<unsigned>& channels) const;
  static void StoreHalfLatency();

  std::string root_, sessionName_;
  std::unique_ptr<ArdourHome> home_;
  std::unique_ptr<ArdourUnitPace> pace_;
  std::unique_ptr<simunit::SimUnit> unit_;
  ArdourProcess ardour_;
};

}  // namespace ardourtest
