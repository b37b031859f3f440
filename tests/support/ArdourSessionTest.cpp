/*
 * Runs one test in three steps that have to come in this order: StartUnit, MakeSession, which
 * writes the unit's address into the session file, and Play, which runs a Lua script on that
 * session in a separate process. Test and script meet only in files and environment variables: the
 * script waits for a go file, and its log shows how it ended. The requests the unit recorded
 * meanwhile are what the checking methods read afterwards. All methods share the folder root_, the
 * unit and the pace file.
 */
#include "ArdourSessionTest.h"

#include <cstdio>
#include <filesystem>
#include <set>

#include "ArdourDelayProbe.h"
#include "ArdourOutputProbe.h"
#include "ArdourSessionChunk.h"
#include "ArdourSessionFile.h"
#include "ArdourSessionScripts.h"
#include "QuorvinLatencySetting.h"
#include "codec/Datagrams.h"
#include "test_support.h"
#include "testing/AllocateUnitAddress.h"

namespace ardourtest {
namespace {

using std::chrono::milliseconds;

// The cores Ardour takes the machine to have (ARDOUR_CONCURRENCY), each of which runs a
// process thread: four everywhere, so that two cores run the routes of a cycle in parallel too.
constexpr int kProcessThreads = 4;
// The host's time information says the transport plays (kVstTransportPlaying).
constexpr std::int32_t kTransportPlaying = 1 << 1;
// The loop range's id in the session file: far beyond the ids Ardour gives out.
constexpr long kLoopId = 900000001;

}  // namespace

void ArdourSessionTest::SetUp() {
  if (!ArdourHome::Installed()) GTEST_FAIL() << "Debian's ardour package is not installed (scripts/setup installs it)";
  // Set only once Ardour is known to be there; TearDown takes an empty root_ as nothing to delete.
  root_ = testsupport::WinRoot() + "/ardour";
  home_ = std::make_unique<ArdourHome>(root_);
  std::filesystem::create_directories(root_ + "/out");
  // Made before any unit, because the unit's configuration takes a sink that writes into this
  // mapping.
  pace_ = std::make_unique<ArdourUnitPace>(root_ + "/pace");
  ASSERT_TRUE(pace_->Valid()) << "cannot map " << pace_->Path();
}

// GoogleTest calls this after a failed SetUp too, so each part may be missing. Ardour stops first,
// while its unit still answers. The unit goes before the pace, since its sink holds a bare pointer
// into the pace's mapping. The folder is deleted last, when nothing uses its files any more, and
// an error in deleting does not fail the test.
void ArdourSessionTest::TearDown() {
  ardour_.Stop();
  if (unit_) unit_->Stop();
  unit_.reset();
  pace_.reset();
  std::error_code ec;
  if (!root_.empty()) std::filesystem::remove_all(root_, ec);
}

// Needs the pace from SetUp, and has to come before MakeSession, which asks the unit for its
// address.
void ArdourSessionTest::StartUnit() {
  simunit::UnitConfig config;
  config.address = simunit::AllocateUnitAddress();
  // A request of another block size or rate is answered with an error, not audio.
  config.streaming.expectedBlockSize = kFrames;
  config.streaming.expectedSampleRate = kSampleRate;
  config.streaming.answered = pace_->Sink();
  unit_ = std::make_unique<simunit::SimUnit>(config);
  std::string why;
  ASSERT_TRUE(unit_->Start(&why)) << why;
}

void ArdourSessionTest::StoreHalfLatency() { ASSERT_TRUE(realhosts::StoreQuorvinHalfLatency(kHalfLatency)); }

// Ardour builds and saves the session first; then the saved file is edited for what the Lua
// program does not set: the unit each plug-in uses and the loop range. A failed ASSERT leaves only
// this function, so a test that must not go on has to look for a fatal failure itself.
void ArdourSessionTest::MakeSession(const SessionPlan& plan) {
  sessionName_ = plan.name;
  // Stored before Ardour first loads the plug-ins. Half of 8 blocks stands for 16, or 2 * 8 * 256
  // = 4096 samples.
  StoreHalfLatency();
  // Processor usage 0: as many process threads as Ardour takes the machine's cores to be.
  ASSERT_TRUE(home_->Configure({{"processor-usage", "0"}}));
  // The make script adds these processors by name, so they have to be in the scripts folder before
  // it runs.
  const std::string scripts = home_->Home() + "/.config/ardour7/scripts/";
  ASSERT_TRUE(testsupport::WriteFile(scripts + "output_probe.lua", OutputProbeScript()));
  ASSERT_TRUE(testsupport::WriteFile(scripts + "index_source.lua", IndexSourceScript()));
  ASSERT_TRUE(testsupport::WriteFile(scripts + "delay_probe.lua", DelayProbeScript()));
  ASSERT_TRUE(testsupport::WriteFile(scripts + "unit_pace.lua", ArdourUnitPace::ProcessorScript()));
  std::string why;
  ASSERT_TRUE(home_->InstallAndScan("QuorvinInstrument.so", home_->Environment(), &why)) << why;
  if (plan.fxRouting) {
    ASSERT_TRUE(home_->InstallAndScan("QuorvinFX.so", home_->Environment(), &why)) << why;
  }

  // One line a note, with tracks counted from 1 as in their names: a note on 60 at tick 0, 960
  // long, on the first track gives "1 0 960 60". The script's pattern takes digits only, so no
  // number may be negative.
  std::string notes;
  for (std::size_t t = 0; t < plan.instruments.size(); ++t)
    for (const TrackNote& n : plan.instruments[t])
      notes += std::to_string(t + 1) + " " + std::to_string(n.start) + " " + std::to_string(n.length) + " " +
               std::to_string(n.note) + "\n";
  ASSERT_TRUE(testsupport::WriteFile(root_ + "/notes.txt", notes));
  ASSERT_TRUE(testsupport::WriteFile(root_ + "/make.lua", MakeSessionScript()));
  // The make script reads its whole plan from here. The routing values below stay under 1 for up
  // to 19 instruments: track 19 gives 19.5 / 20 = 0.975.
  std::vector<std::string> environment = SessionEnvironment(plan.name);
  environment.push_back("TRACKS=" + std::to_string(plan.instruments.size()));
  environment.push_back("NOTES_FILE=" + root_ + "/notes.txt");
  environment.push_back("REGION_SAMPLES=" + std::to_string(plan.regionSamples));
  // The instrument's routing parameter spreads its 20 destinations over 0 to 1, the
  // effect's its 19.
  for (std::size_t t = 1; t <= plan.instruments.size(); ++t)
    environment.push_back("ROUTING_" + std::to_string(t) + "=" + std::to_string((t + 0.5) / 20));
  // The added half aims at the middle of a destination's share, so that rounding to six decimals
  // cannot tip it into the next: routing 3 gives 3.5 / 19, about 0.184, just as track 1 gives 1.5
  // / 20 = 0.075.
  if (plan.fxRouting) environment.push_back("FX_ROUTING=" + std::to_string((*plan.fxRouting + 0.5) / 19));
  const std::string made = home_->MakeSession(root_ + "/make.lua", environment, root_ + "/session");
  // The marker is the script's last line, printed after the session is saved and closed, so the
  // file can now be edited without Ardour writing over it.
  ASSERT_NE(made.find("SESSION SAVED"), std::string::npos) << made;

  const std::string file = root_ + "/session/" + plan.name + ".ardour";
  std::string xml = testsupport::ReadFile(file);
  // The route is looked up again for each track, because an offset found before an edit of the
  // text need not hold after it. The track's number doubles as its channel on the unit.
  for (std::size_t t = 1; t <= plan.instruments.size(); ++t) {
    const std::size_t route = RouteAt(xml, "Track " + std::to_string(t));
    ASSERT_NE(route, std::string::npos) << "no route Track " << t;
    ASSERT_TRUE(ChooseManualUnit(xml, unit_->AddressValue(), static_cast<std::uint8_t>(t), route))
        << "no program bank in Track " << t;
  }
  if (plan.fxRouting) {
    const std::size_t route = RouteAt(xml, "FX");
    ASSERT_NE(route, std::string::npos) << "no route FX";
    ASSERT_TRUE(ChooseManualUnit(xml, unit_->AddressValue(), static_cast<std::uint8_t>(*plan.fxRouting), route))
        << "no program bank in FX";
  }
  if (plan.loop) {
    ASSERT_TRUE(AddLoopRange(xml, plan.loop->first, plan.loop->second, kLoopId)) << "no <Locations>";
  }
  ASSERT_TRUE(testsupport::WriteFile(file, xml));
}

// The script loads the session and waits in wait_for_go() while the plug-ins find the unit; this
// side watches the unit's recording and gives the signal. Ardour has to end by itself afterwards.
void ArdourSessionTest::Play(const std::string& body, const std::vector<std::string>& extra,
                             const std::vector<unsigned>& channels) {
  EXPECT_TRUE(testsupport::WriteFile(root_ + "/play.lua", PlayingScript(body)));
  std::vector<std::string> environment = SessionEnvironment(sessionName_);
  environment.push_back("GO_FILE=" + root_ + "/go");
  environment.push_back("OUTPUT_FOLDER=" + root_ + "/out");
  environment.push_back("PACE_FILE=" + pace_->Path());
  environment.push_back("ARDOUR_CONCURRENCY=" + std::to_string(kProcessThreads));
  environment.insert(environment.end(), extra.begin(), extra.end());
  const std::string log = root_ + "/play.log";
  ASSERT_TRUE(ardour_.Start({ArdourHome::kLua, root_ + "/play.lua"}, environment, log, root_));
  // Rolled only once the unit hears every plug-in, so that all of them play from the start.
  const bool streaming = testsupport::WaitUntil([&] { return !ardour_.Running() || EveryChannelAsked(channels); },
                                                kPlayLimit, milliseconds(20));
  // The wait also ends when Ardour stops, so its result alone does not show that the channels were
  // asked for; the process has to be running still.
  ASSERT_TRUE(streaming && ardour_.Running())
      << "the unit did not hear every plug-in before Ardour " << (streaming ? "ended" : "gave up") << ":\n"
      << testsupport::ReadFile(log);
  // The file's existence is the signal; its content is not read.
  ASSERT_TRUE(testsupport::WriteFile(root_ + "/go", ""));
  // The result is not needed: a script that is still running at the limit has not printed PLAYED,
  // and the next check fails with its log.
  testsupport::WaitUntil([&] { return !ardour_.Running(); }, kPlayLimit, milliseconds(50));
  const std::string output = testsupport::ReadFile(log);
  ASSERT_NE(output.find("PLAYED"), std::string::npos) << output;
  // Without a pace the report reads "no pace", which does not match, and there is nothing to
  // judge.
  const std::size_t pace = output.find("PACE ");
  if (pace != std::string::npos) {
    const std::string line = output.substr(pace, output.find('\n', pace) - pace);
    std::printf("[ ardour   ] %s\n", line.c_str());
    int gaveUp = 0;
    // The count follows the 11 characters of "gave up on ": a line ending in "gave up on 2" gives
    // 2.
    std::sscanf(line.c_str() + line.find("gave up on ") + 11, "%d", &gaveUp);
    // Then the unit answered nothing for seconds: the run's silences may be the machine's.
    EXPECT_EQ(gaveUp, 0) << "the pace stopped waiting for the unit: " << line;
  }
}

// Walks the requests in the order they were received and sorts the odd ones into three lists.
// Sequences 5, 6, 6, 7, 9 make five requests for four blocks: the second 6 is a repeat and 9 is a
// gap. A late one counts as a gap too: in 5, 7, 6 both 7 and 6 fail to follow the one before.
void ArdourSessionTest::ExpectOneRequestPerBlock() {
  const auto requests = unit_->Streaming().Recording().Received(unitcodec::DatagramKind::AudioRequest);
  // Past this check there is a first request to start from, and the set of sequences has both
  // ends.
  ASSERT_FALSE(requests.empty());
  std::set<std::uint32_t> seen;
  std::vector<std::uint32_t> repeated, gaps, sized;
  // One before the first, so that the first request is not a gap. The unsigned arithmetic wraps,
  // so a start at 0 works as well.
  std::uint32_t previous = requests.front().request->head.sequence - 1;
  for (const auto& datagram : requests) {
    const std::uint32_t sequence = datagram.request->head.sequence;
    if (datagram.request->frames != kFrames) sized.push_back(sequence);
    if (!seen.insert(sequence).second) {
      repeated.push_back(sequence);
    } else if (sequence != previous + 1) {
      gaps.push_back(sequence);
    }
    previous = sequence;
  }
  std::printf(
      "%zu requests for %zu blocks (sequences %u to %u), %zu sent again; requests while the transport "
      "rolled: %s\n",
      requests.size(), seen.size(), *seen.begin(), *seen.rbegin(), repeated.size(),
      Counts(RequestsWhileRolling()).c_str());
  RecordProperty("requests", static_cast<int>(requests.size()));
  RecordProperty("blocks", static_cast<int>(seen.size()));
  // Lists at most ten sequences, to keep a failure readable.
  auto some = [](const std::vector<std::uint32_t>& sequences) {
    std::string text;
    for (std::size_t i = 0; i < sequences.size() && i < 10; ++i) text += " " + std::to_string(sequences[i]);
    return text + (sequences.size() > 10 ? " ..." : "");
  };
  EXPECT_TRUE(repeated.empty()) << requests.size() << " requests for " << seen.size() << " blocks: " << repeated.size()
                                << " requests repeat a block's sequence:" << some(repeated);
  EXPECT_TRUE(gaps.empty()) << gaps.size() << " requests skip a sequence:" << some(gaps);
  EXPECT_TRUE(sized.empty()) << sized.size() << " requests ask for other than " << kFrames << " frames:" << some(sized);
}

// A roll starts where the flag turns from clear to set, so flags 0, 1, 1, 0, 1 give the counts 2
// and 1. Two rolls without a stopped request between them count as one, and a request sent again
// counts again.
std::vector<long> ArdourSessionTest::RequestsWhileRolling() const {
  std::vector<long> rolls;
  bool rolling = false;
  for (const auto& datagram : unit_->Streaming().Recording().Received(unitcodec::DatagramKind::AudioRequest)) {
    const bool playing = (datagram.request->head.time.flags & kTransportPlaying) != 0;
    if (playing && !rolling) rolls.push_back(0);
    if (playing) ++rolls.back();
    rolling = playing;
  }
  return rolls;
}

std::string ArdourSessionTest::Counts(const std::vector<long>& counts) {
  std::string text;
  for (long count : counts) text += (text.empty() ? "" : ", ") + std::to_string(count);
  return text.empty() ? std::string("none") : text;
}

// What making and playing have in common; both must name the same folder and session for the
// second to find what the first saved.
std::vector<std::string> ArdourSessionTest::SessionEnvironment(const std::string& name) const {
  std::vector<std::string> environment = home_->Environment();
  environment.push_back("SESSION_FOLDER=" + root_ + "/session");
  environment.push_back("SESSION_NAME=" + name);
  return environment;
}

// Looks at the latest request only, so a single request has to carry all the channels. Before the
// first request the answer is false, even for an empty list.
bool ArdourSessionTest::EveryChannelAsked(const std::vector<unsigned>& channels) const {
  const auto requests = unit_->Streaming().Recording().Received(unitcodec::DatagramKind::AudioRequest);
  if (requests.empty()) return false;
  for (unsigned channel : channels)
    if (!requests.back().request->HasChannel(channel)) return false;
  return true;
}

}  // namespace ardourtest
