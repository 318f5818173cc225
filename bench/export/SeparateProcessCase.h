#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::bench {

// One case of this program run in a process of its own: the wall seconds of that whole process, from
// its start to its exit, so that a case timed inside its process and a peer program timed as the
// process it is are measured alike; and the counters its JSON report gives.
struct SeparateProcessRun {
    double wallSeconds = 0;
    std::map<std::string, double> counters;
};

// Runs the one case the filter names; none when it failed, or its report lacks one of the counters.
std::optional<SeparateProcessRun> runCaseInItsOwnProcess(const std::string& filter, const std::vector<std::string>& counters);

// Runs an ffmpeg command line that asks for -benchmark, and nothing else, as a process of its own,
// started by the shell, whose inputs were all written before: the wall seconds from its start to its
// exit, and as counters ffmpeg's own report of its processor time ("processor s", user and system)
// and of its peak memory ("peak RSS MiB"). A process made from this one would count this one's memory
// in its peak; one the shell makes does not. None when it failed, its first error line in `why`.
std::optional<SeparateProcessRun> runFfmpegInItsOwnProcess(const std::string& command, std::string& why);

// One side of a pairing: a run of it, none when it failed.
struct SideBySideCase {
    std::string name;
    std::function<std::optional<SeparateProcessRun>()> run;
};

double median(std::vector<double>);

// Cases (filters that each name one case from its start) run in rounds whose order turns, so that none
// always runs first: every run of each case, in
// the order of `cases`; none when a run failed (the failing case's name in `failed`).
std::optional<std::vector<std::vector<SeparateProcessRun>>> runInterleaved(const std::vector<std::string>& cases, int rounds,
    const std::vector<std::string>& counters, std::string& failed);
// The same of sides that may be other programs.
std::optional<std::vector<std::vector<SeparateProcessRun>>> runInterleaved(const std::vector<SideBySideCase>& cases, int rounds, std::string& failed);

// The median over the rounds of ours over the peer's, for a run's figure (below 1: ours is smaller).
double medianRatio(const std::vector<SeparateProcessRun>& ours, const std::vector<SeparateProcessRun>& peer,
    double (*figure)(const SeparateProcessRun&));
// The same of figures already taken, round by round.
double medianRatio(const std::vector<double>& ours, const std::vector<double>& peer);

}
