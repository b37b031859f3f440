// What the streaming and plug-in benchmarks share: the floor they are measured
// against (the bare loopback system calls of one block's datagrams), the block sizes
// both run, the closing table of block against floor, and the simulated units.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace simunit {
class SimUnit;
}

namespace bench {

using Clock = std::chrono::steady_clock;

double Micros(Clock::duration duration);

// Instances take channels 0-15 of a unit, so 64 instances use four units.
inline constexpr int kChannelsPerUnit = 16;

// The simulated units for `instances` instances, started on first use and shared by
// every benchmark of the run; empty, with `state` skipped, when one cannot start.
std::vector<simunit::SimUnit*> UnitsFor(benchmark::State& state, const std::string& program, int instances);

// Per block of `state.range(0)` instances at `state.range(1)` frames: one send of the
// audio, one of the request and one receive of the reply each, on 127.0.0.1. The mean
// goes into the closing table; `reportLost` adds the count of replies not received.
void MeasureLoopbackFloor(benchmark::State& state, bool reportLost);

// Reports the block times of the benchmark measured against the floor (per instance,
// p99, max) and keeps their mean for the closing table.
void ReportBlock(benchmark::State& state, const std::vector<double>& micros);

// 1, 8 and 64 instances at 64 and 256 frames, in manually timed microseconds.
void Sizes(benchmark::internal::Benchmark* benchmark);

// Runs the benchmarks, short by default, then prints the table of the block means
// (column `blockColumn`) against the floor under `title`.
int RunWithRatioTable(int argc, char** argv, const char* title, const char* blockColumn);

}  // namespace bench
