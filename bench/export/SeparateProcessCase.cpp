#include "bench/export/SeparateProcessCase.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>

namespace kestrovane::bench {

std::optional<SeparateProcessRun> runCaseInItsOwnProcess(const std::string& filter, const std::vector<std::string>& counters)
{
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    // Joined onto the program's path: g++ 12 sees an overlapping copy in "'" + a temporary string.
    const std::string command = std::string(1, '\'').append(program.string()) + "' --benchmark_filter='" + filter + "' --benchmark_format=json 2>/dev/null";
    const auto started = std::chrono::steady_clock::now();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string report;
    char chunk[4096];
    while (const std::size_t read = std::fread(chunk, 1, sizeof chunk, pipe))
        report.append(chunk, read);
    if (pclose(pipe) != 0)
        return std::nullopt;
    SeparateProcessRun run;
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const auto json = nlohmann::json::parse(report, nullptr, false);
    if (!json.is_object() || !json.contains("benchmarks") || json["benchmarks"].size() != 1)
        return std::nullopt;
    const auto& result = json["benchmarks"][0];
    if (result.contains("error_occurred"))
        return std::nullopt;
    for (const auto& name : counters) {
        if (!result.contains(name) || !result[name].is_number())
            return std::nullopt;
        run.counters[name] = result[name].get<double>();
    }
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

std::optional<SeparateProcessRun> runFfmpegInItsOwnProcess(const std::string& command, std::string& why)
{
    // Started by the shell rather than in its place (the exit after it keeps the shell from replacing
    // itself), so that ffmpeg's peak is its own.
    const std::string line = command + " 2>&1; exit $?";
    const auto started = std::chrono::steady_clock::now();
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) {
        why = "not started";
        return std::nullopt;
    }
    SeparateProcessRun run;
    double processor = 0;
    long peakKilobytes = 0;
    char text[4096];
    while (std::fgets(text, sizeof text, pipe)) {
        double user = 0, system = 0, real = 0;
        long kilobytes = 0;
        if (std::sscanf(text, "bench: utime=%lfs stime=%lfs rtime=%lfs", &user, &system, &real) == 3)
            processor += user + system;
        else if (std::sscanf(text, "bench: maxrss=%ldkB", &kilobytes) == 1)
            peakKilobytes = std::max(peakKilobytes, kilobytes);
        // ffmpeg says why it failed in its first error line; its last lines only sum up.
        else if (why.empty() && (std::strstr(text, "rror") || std::strstr(text, "nvalid")))
            why.assign(text, std::strcspn(text, "\r\n"));
    }
    if (pclose(pipe) != 0)
        return std::nullopt;
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.counters["processor s"] = processor;
    run.counters["peak RSS MiB"] = static_cast<double>(peakKilobytes) / 1024;
    return run;
}

std::optional<std::vector<std::vector<SeparateProcessRun>>> runInterleaved(const std::vector<std::string>& cases, int rounds,
    const std::vector<std::string>& counters, std::string& failed)
{
    std::vector<SideBySideCase> sides;
    for (const auto& name : cases)
        sides.push_back({ name, [name, counters] { return runCaseInItsOwnProcess("^" + name, counters); } });
    return runInterleaved(sides, rounds, failed);
}

std::optional<std::vector<std::vector<SeparateProcessRun>>> runInterleaved(const std::vector<SideBySideCase>& cases, int rounds, std::string& failed)
{
    std::vector<std::vector<SeparateProcessRun>> runs(cases.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t step = 0; step < cases.size(); ++step) {
            const std::size_t index = (step + static_cast<std::size_t>(round)) % cases.size();
            auto run = cases[index].run();
            if (!run) {
                failed = cases[index].name;
                return std::nullopt;
            }
            runs[index].push_back(std::move(*run));
        }
    }
    return runs;
}

double medianRatio(const std::vector<SeparateProcessRun>& ours, const std::vector<SeparateProcessRun>& peer,
    double (*figure)(const SeparateProcessRun&))
{
    std::vector<double> oursFigures, peerFigures;
    std::transform(ours.begin(), ours.end(), std::back_inserter(oursFigures), figure);
    std::transform(peer.begin(), peer.end(), std::back_inserter(peerFigures), figure);
    return medianRatio(oursFigures, peerFigures);
}

double medianRatio(const std::vector<double>& ours, const std::vector<double>& peer)
{
    std::vector<double> ratios;
    for (std::size_t round = 0; round < std::min(ours.size(), peer.size()); ++round)
        ratios.push_back(peer[round] > 0 ? ours[round] / peer[round] : 0);
    return median(ratios);
}

}
