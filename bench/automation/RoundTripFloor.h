#pragma once

#include <benchmark/benchmark.h>
#include <filesystem>
#include <vector>

namespace kestrovane::bench {

// The floor of an agent's round trip: a bare Unix-socket echo of one line, on a connection of its own
// as the tool opens one per call, its socket in the folder given. Each call is timed alone; p50 and p99
// are the counters.
void measureBareUnixSocketEcho(benchmark::State&, const std::filesystem::path& folder);

// The milliseconds at the median and at the 99th percentile of the samples as counters p50_ms and
// p99_ms (the samples are sorted).
void reportPercentiles(benchmark::State&, std::vector<double>& samples);

}
