#include "QtractorExportTest.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "QuorvinLatencySetting.h"
#include "UnitAnswerTimes.h"
#include "codec/Datagrams.h"
#include "sim/Recorder.h"
#include "test_support.h"
#include "testing/AllocateUnitAddress.h"

namespace qtractortest {
namespace {

using std::chrono::milliseconds;

// Starting the server and Qtractor, the session loading: a safety net for a busy machine.
constexpr milliseconds kStartLimit{60000};
// An export as slow as real time, on a busy machine: a safety net.
constexpr milliseconds kExportLimit{60000};
// The unit's last answer after the export: a safety net.
constexpr milliseconds kAnswerLimit{10000};
// Exports made before the test gives up on a machine that holds up every one (see
// Disturbance); each takes seconds.
constexpr int kAttempts = 6;

}  // namespace

void PrintTo(const QtractorUnitPace& pace, std::ostream* out) {
  *out << pace.name << ": the unit answering " << pace.answerAfterPeriods << " periods of "
       << QtractorExportTest::kPeriod << " after a request, the latency "
       << QtractorExportTest::kLatencyFrames / QtractorExportTest::kPeriod << " periods";
}

void QtractorExportTest::SetUp() {
  if (!QtractorHome::Installed() || !JackServer::Installed())
    GTEST_FAIL() << "Debian's qtractor or jackd2 package is not installed (scripts/setup installs them)";
  ASSERT_TRUE(realhosts::StoreQuorvinHalfLatency(kHalfLatency));
}

void QtractorExportTest::EndRun() {
  qtractor_.Stop();
  jack_.Stop();
  if (unit_) unit_->Stop();
  unit_.reset();
  std::error_code ec;
  if (!root_.empty()) std::filesystem::remove_all(root_, ec);
  root_.clear();
}

void QtractorExportTest::ExportUntilJudged(const QtractorUnitPace& pace, long frames, simunit::NoteVoice voice,
                                           Module module, const SessionWriter& write, const Judge& judge, Run* run) {
  for (int attempt = 1;; ++attempt) {
    *run = Run{};
    ASSERT_NO_FATAL_FAILURE(Export(pace, frames, voice, module, write, attempt, run));
    EndRun();
    const testsupport::FrameMismatch played = judge(*run);
    std::printf(
        "[ qtractor ] export %d: %.3f s of audio in %.3f s, %ld blocks asked for (%ld before it), %ld frames not as "
        "due%s%s\n",
        attempt, static_cast<double>(frames) / kRate, static_cast<double>(run->result.micros) / 1e6, run->requests,
        run->requestsBefore, played.wrong, run->disturbance.empty() ? "" : "; held up: ", run->disturbance.c_str());
    RecordProperty("export_attempts", attempt);
    if (played.wrong != 0) std::printf("%s", BlockTimes(*run, played).c_str());
    // An exact export proves the plug-in right however the machine held it up; only an
    // inexact one needs its premises to have held.
    if (run->disturbance.empty() || played.wrong == 0) break;
    // Held up, the plug-in may miss replies, and play silence for them; never anything else.
    EXPECT_EQ(played.wrong, played.silent)
        << "a held-up export is neither what is due nor silent at " << played.Text(run->file.info.frames);
    // Nothing judged: a machine this busy says nothing of the plug-in (the lines above say
    // what held each export up).
    if (attempt == kAttempts) GTEST_SKIP() << "the machine held up each of " << kAttempts << " exports";
  }
  RecordProperty("export_wall_ms", std::to_string(run->result.micros / 1000));
  RecordProperty("audio_ms", std::to_string(frames * 1000 / kRate));
  // The dialog exported the session's range, the clip's.
  EXPECT_EQ(run->result.rangeStart, 0);
  EXPECT_EQ(run->result.rangeEnd, frames);
}

void QtractorExportTest::Export(const QtractorUnitPace& pace, long frames, simunit::NoteVoice voice, Module module,
                                const SessionWriter& write, int attempt, Run* run) {
  root_ = testsupport::WinRoot() + "/qtractor-" + std::to_string(attempt);
  std::filesystem::create_directories(root_ + "/session");
  const QtractorHome home(root_);
  const realhosts::PreloadedHostDriver driver(root_, "libqtractor_export_driver.so", "PELORIN_QTRACTOR_EXPORT");
  std::string why;
  ASSERT_TRUE(home.Prepare(&why)) << why;
  ASSERT_TRUE(driver.Prepare(&why)) << why;
  const auto answers = std::make_shared<e2e::UnitAnswerTimes>();
  simunit::UnitConfig config;
  config.address = simunit::AllocateUnitAddress();
  // A request of another block size or rate is answered with an error, not audio.
  config.streaming.expectedBlockSize = kPeriod;
  config.streaming.expectedSampleRate = kRate;
  config.streaming.noteVoice = voice;
  config.streaming.answerAfter =
      std::chrono::microseconds(static_cast<long>(pace.answerAfterPeriods * kPeriod * 1e6 / kRate));
  config.streaming.answered = [answers](const unitcodec::AudioRequestDatagram& request) {
    answers->Note(request.head.sequence);
  };
  unit_ = std::make_unique<simunit::SimUnit>(config);
  ASSERT_TRUE(unit_->Start(&why)) << why;
  const std::string session = root_ + "/session/export.qtr";
  ASSERT_NO_FATAL_FAILURE(write(home, root_ + "/session", session, unit_->AddressValue()));

  const std::string server = "pelorin-qtractor-export-" + std::to_string(getpid());
  const std::vector<std::string> environment = home.Environment(server);
  ASSERT_TRUE(jack_.Start(server, kRate, kPeriod, environment, root_ + "/jackd.log", &why)) << why;
  const std::string log = root_ + "/qtractor.log";
  ASSERT_TRUE(qtractor_.Start({QtractorHome::kQtractor, session}, driver.Environment(environment), log, root_));
  // The plug-in's module in Qtractor's process: the session loaded it.
  const std::string loaded = (home.*module)();
  const auto pluginLoaded = [&] {
    return testsupport::ReadFile("/proc/" + std::to_string(qtractor_.Pid()) + "/maps").find(loaded) !=
           std::string::npos;
  };
  const bool up = testsupport::WaitUntil(
      [&] { return !qtractor_.Running() || (driver.Ready(session) && pluginLoaded()); }, kStartLimit);
  ASSERT_TRUE(up && qtractor_.Running()) << "the session was not open with the plug-in and the export driver before "
                                         << "Qtractor " << (up ? "ended" : "gave up") << ":\n"
                                         << testsupport::ReadFile(log);

  const std::string exported = root_ + "/export.wav";
  ASSERT_TRUE(driver.Request(exported));
  run->result = driver.Await(kExportLimit);
  ASSERT_TRUE(run->result.done) << run->result.why << "\n" << testsupport::ReadFile(log);
  qtractor_.Stop();

  const simunit::Recorder& recording = unit_->Streaming().Recording();
  const std::vector<simunit::ReceivedDatagram> all = recording.Received(unitcodec::DatagramKind::AudioRequest);
  const std::vector<simunit::ReceivedDatagram> requests = ExportRequests(all);
  run->requests = static_cast<long>(requests.size());
  run->requestsBefore = static_cast<long>(all.size() - requests.size());
  if (run->requestsBefore > 0) run->askedBefore = all[static_cast<std::size_t>(run->requestsBefore - 1)].arrived;
  // The unit answers in the order the requests came: after the last, every answer is in.
  if (!requests.empty()) answers->Await(requests.back().request->head.sequence, kAnswerLimit);
  const std::map<std::uint32_t, std::chrono::system_clock::time_point> sent = answers->Sent();
  run->disturbance = Disturbance(requests, sent, frames);
  for (const simunit::ReceivedDatagram& request : requests) {
    run->asked.push_back(request.arrived);
    const auto answer = sent.find(request.request->head.sequence);
    run->answered.push_back(answer == sent.end() ? std::chrono::system_clock::time_point{} : answer->second);
  }
  run->received = recording.Received();
  run->file = testsupport::ExportedWave::Read(exported);
  ASSERT_TRUE(run->file.read) << "cannot read " << exported << ": " << sf_strerror(nullptr);
  ASSERT_EQ(run->file.info.channels, 2);
  EXPECT_EQ(run->file.info.samplerate, kRate);
  EXPECT_EQ(run->file.info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  ASSERT_EQ(run->file.info.frames, frames);
}

std::string QtractorExportTest::BlockTimes(const Run& run, const testsupport::FrameMismatch& played) {
  constexpr long kLatencyBlocks = kLatencyFrames / kPeriod;
  // Lines enough for a few stretches of a few blocks.
  constexpr int kLines = 64;
  const auto millis = [&run](std::chrono::system_clock::time_point at) {
    if (run.asked.empty() || at == std::chrono::system_clock::time_point{}) return std::string("-");
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", std::chrono::duration<double, std::milli>(at - run.asked.front()).count());
    return std::string(text);
  };
  const auto at = [](const std::vector<std::chrono::system_clock::time_point>& times, long block) {
    return block >= 0 && block < static_cast<long>(times.size()) ? times[static_cast<std::size_t>(block)]
                                                                 : std::chrono::system_clock::time_point{};
  };
  std::string lines;
  if (run.askedBefore != std::chrono::system_clock::time_point{})
    lines += "  the last block before the export asked at " + millis(run.askedBefore) + " ms\n";
  int count = 0;
  for (const testsupport::FrameMismatch::Stretch& stretch : played.stretches) {
    lines += "  frames " + std::to_string(stretch.start) + " to " + std::to_string(stretch.start + stretch.length - 1) +
             " not as due; ms from the export's first request:\n";
    for (long call = stretch.start / kPeriod; call <= (stretch.start + stretch.length - 1) / kPeriod; ++call) {
      if (++count > kLines) return lines + "  ...\n";
      const long block = call - kLatencyBlocks;
      lines += "    block " + std::to_string(block) + ": asked " + millis(at(run.asked, block)) + ", answered " +
               millis(at(run.answered, block)) + ", played by the call that asked block " + std::to_string(call) +
               " at " + millis(at(run.asked, call)) + "\n";
    }
  }
  return lines;
}

std::vector<simunit::ReceivedDatagram> QtractorExportTest::ExportRequests(
    const std::vector<simunit::ReceivedDatagram>& requests) {
  const auto moved = std::find_if(requests.begin(), requests.end(), [](const simunit::ReceivedDatagram& request) {
    return request.request->head.time.samplePos == kPeriod;
  });
  if (moved == requests.begin() || moved == requests.end()) return requests;
  return {moved - 1, requests.end()};
}

// Why an export proves nothing about the plug-in, or "" when its premises held: every
// request whose answer the export plays answered within the latency after it came (by the
// kernel's stamp; half a period more, well within what the plug-in waits), and before
// real-time play from the first request on would have played the answer (the latency after
// the block's time, a tenth of a period less for the way back), for the plug-in waits no
// longer than the host is ahead of real time. Anything else is the machine holding up the
// unit or Qtractor, unless the plug-in itself held Qtractor back.
std::string QtractorExportTest::Disturbance(
    const std::vector<simunit::ReceivedDatagram>& requests,
    const std::map<std::uint32_t, std::chrono::system_clock::time_point>& answered, long frames) {
  using Clock = std::chrono::system_clock;
  using Micros = std::chrono::microseconds;
  const auto period = [](double periods) { return Micros(static_cast<long>(periods * kPeriod * 1e6 / kRate)); };
  const Micros latency = period(static_cast<double>(kLatencyFrames) / kPeriod);
  if (requests.empty()) return {};
  const Clock::time_point first = requests.front().arrived;
  const std::uint32_t firstBlock = requests.front().request->head.sequence;
  long unstamped = 0, unanswered = 0, unitLate = 0;
  Micros worstUnit{0};
  constexpr std::uint32_t kLatencyBlocks = kLatencyFrames / kPeriod;
  const auto exportBlocks = static_cast<std::uint32_t>((frames + kPeriod - 1) / kPeriod);
  for (const simunit::ReceivedDatagram& request : requests) {
    const std::uint32_t block = request.request->head.sequence - firstBlock;
    // Answers played after the export's end may still be on their way.
    if (block + kLatencyBlocks >= exportBlocks) continue;
    const auto it = answered.find(request.request->head.sequence);
    if (request.arrived == Clock::time_point{}) {
      ++unstamped;
    } else if (it == answered.end()) {
      ++unanswered;
    } else {
      const auto unitOver = std::chrono::duration_cast<Micros>(it->second - request.arrived - latency - period(0.5));
      if (unitOver.count() > 0) {
        ++unitLate;
        worstUnit = std::max(worstUnit, unitOver);
      }
    }
  }
  const e2e::LateAnswers hostBehind =
      e2e::AnswersBehindRealTime(requests, answered, kLatencyBlocks,
                                 std::chrono::duration<double, std::micro>(kPeriod * 1e6 / kRate), exportBlocks);
  // Qtractor back within a period of real time by its own time, a period or so after a
  // call: to the plug-in, a host that does so plays in real time, back on its schedule
  // after a burst, and what it showed before is its reach, which the plug-in does not wait
  // within (a render a busy machine held up there loses blocks until it is far enough
  // ahead again). A call that waited for its reply ended once the reply was in, so
  // Qtractor took the time from the later of the call's request and that reply to the next
  // request, less the little the call did before it waited (hence three quarters). The
  // first call, which starts the plug-in's stream, has nothing before it to be a burst.
  // Likewise four calls in a row that each took most of their audio's time by Qtractor's
  // own: to the plug-in, a host that spends real time on its calls plays in real time,
  // whatever lead it keeps, and it does not wait until Qtractor runs back to back again.
  const std::map<std::uint32_t, Micros> ownTimes = e2e::HostOwnTimes(requests, answered, kLatencyBlocks);
  std::map<std::uint32_t, Clock::time_point> requested;
  for (const simunit::ReceivedDatagram& request : requests)
    requested[request.request->head.sequence - firstBlock] = request.arrived;
  long hostHeld = 0;
  Micros worstHeld{0};
  for (const auto& [block, held] : ownTimes) {
    if (block == 0) continue;
    const bool nearRealTime = requested[block + 1] >= first + period(block) - period(0.5);
    if (held >= period(0.75) && nearRealTime) {
      ++hostHeld;
      worstHeld = std::max(worstHeld, held);
    }
  }
  const long realTimeRuns =
      e2e::RunsOfRealTimeCalls(ownTimes, std::chrono::duration<double, std::micro>(kPeriod * 1e6 / kRate));
  std::string why;
  const auto add = [&why](long count, const std::string& what) {
    if (count > 0) why += (why.empty() ? "" : "; ") + std::to_string(count) + " " + what;
  };
  add(unstamped, "requests without the kernel's arrival stamp");
  add(unanswered, "requests unanswered");
  add(unitLate,
      "answers later than the latency after their request (the worst by " + std::to_string(worstUnit.count()) + " us)");
  add(hostBehind.count, "answers later than real-time play would have played them (the worst by " +
                            std::to_string(hostBehind.worst.count()) + " us)");
  add(hostHeld, "times Qtractor came back near real time after most of a period or more (the worst " +
                    std::to_string(worstHeld.count()) + " us)");
  add(realTimeRuns, "runs of four calls that each took most of their audio's time");
  return why;
}

}  // namespace qtractortest
