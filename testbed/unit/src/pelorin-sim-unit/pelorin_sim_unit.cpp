// pelorin-sim-unit: a simulated Pelorin unit that a person can start and stream to.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sim/AnswerBoard.h"
#include "sim/SimUnit.h"
#include "SimUnitOptions.h"
#include "StopSignal.h"

namespace {

// The casts make each argument the unsigned long long that %llu reads, whatever width the counters
// have.
void PrintCounters(const simunit::UnitCounters& c) {
  std::printf(
      "received %llu datagrams (%llu MIDI, %llu AUDI, %llu AREQ, %llu undecodable); answered %llu requests, "
      "%llu unanswered; sent %llu AUDI, %llu ERRR; dropped %llu, duplicated %llu, send failures %llu\n",
      static_cast<unsigned long long>(c.received), static_cast<unsigned long long>(c.midi),
      static_cast<unsigned long long>(c.audio), static_cast<unsigned long long>(c.requests),
      static_cast<unsigned long long>(c.undecodable), static_cast<unsigned long long>(c.answered),
      static_cast<unsigned long long>(c.unanswered), static_cast<unsigned long long>(c.audioSent),
      static_cast<unsigned long long>(c.errorsSent), static_cast<unsigned long long>(c.dropped),
      static_cast<unsigned long long>(c.duplicated), static_cast<unsigned long long>(c.sendFailures));
}

}  // namespace

int main(int argc, char** argv) {
  std::string why;
  int status = 0;
  const auto options = simunit::ParseSimUnitOptions(std::vector<std::string>(argv + 1, argv + argc), status);
  if (!options) return status;

  // The signals are taken by sigwait below, never by the unit's thread.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Blocked before the unit starts, because a new thread inherits its creator's mask. A thread
  // with these signals unblocked could take one with its default action, which ends the process
  // before the counters are printed.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  simunit::UnitConfig config = options->unit;
  // Set before the SimUnit is built from config, like the two callbacks below.
  config.streaming.recordLimit = 0;  // runs for hours: keep the counters only
  std::unique_ptr<simunit::AnswerBoard> board;
  if (!options->answersFile.empty()) {
    // Opened with create false, so the file must already exist and be large enough for the words;
    // otherwise Valid fails and the program ends with status 1.
    board = std::make_unique<simunit::AnswerBoard>(options->answersFile, false);
    if (!board->Valid()) {
      std::fprintf(stderr, "pelorin-sim-unit: cannot map the answers file %s\n", options->answersFile.c_str());
      return 1;
    }
    // The callback keeps a bare pointer into the mapping. board is declared before unit and so is
    // destroyed after it, which keeps the pointer good for as long as the unit exists.
    config.streaming.answered = [words = &board->Words()](const unitcodec::AudioRequestDatagram&) {
      words->answered.fetch_add(1, std::memory_order_release);
    };
  }
  if (options->verbose)
    config.streaming.log = [](std::string_view line) {
      // A string_view need not end in a null, so the length is passed along. The flush shows each
      // line at once even when stdout is a pipe.
      std::printf("%.*s\n", static_cast<int>(line.size()), line.data());
      std::fflush(stdout);
    };
  simunit::SimUnit unit(config);
  // An option of 0 must add no rule: FaultPlan reads an every of 0 as 1, which would pick out each
  // matching reply.
  if (options->dropEvery > 0)
    unit.Streaming().AddFault({.kind = simunit::FaultKind::Drop, .every = options->dropEvery});
  if (options->duplicateEvery > 0)
    unit.Streaming().AddFault({.kind = simunit::FaultKind::Duplicate, .every = options->duplicateEvery});
  if (!unit.Start(&why)) {
    std::fprintf(stderr, "pelorin-sim-unit: %s\n", why.c_str());
    return 1;
  }
  std::printf("pelorin-sim-unit: listening on %s:%u (gain %g, delay %u blocks%s)\n", unit.Address().c_str(),
              unsigned{simunit::kStreamingPort}, static_cast<double>(config.streaming.gain),
              config.streaming.delayBlocks, config.streaming.busyPoll ? ", busy polling" : "");
  if (config.advertise) std::printf("pelorin-sim-unit: announced over DNS-SD as \"%s\"\n", config.name.c_str());
  std::fflush(stdout);
  // Set after Start has succeeded, so a process that waits for this flag does not begin before the
  // unit listens.
  if (board) board->Words().listening.store(1, std::memory_order_release);

  int signal = 0;
  // A signal that came in since the mask was set is still pending and is taken here at once.
  sigwait(&stopSignals, &signal);
  // Stopped first, so that the counters are read after the unit's work has ended.
  unit.Stop();
  std::printf("pelorin-sim-unit: stopped by %s; ", testbedcli::StopSignal::name(signal));
  PrintCounters(unit.Streaming().Recording().Counters());
  std::fflush(stdout);
  // As the testbed's hosts end when stopped: the shell's status for the signal.
  return testbedcli::StopSignal::status(signal);
}
