#include "app/model/Project.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/json/JsonParsing.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <nlohmann/json.hpp>

using namespace kestrovane;

namespace {

// An hour of 120 Hz pointer samples with clicks, and a keystroke every second.
Project hourLongProject()
{
    auto preferencesFile = std::filesystem::temp_directory_path() / "kestrovane-bench-preferences.json";
    UserDefaults preferences(preferencesFile);
    Project project(*Url::fromString("file:///bench/recording.mov"), 3600, preferences);
    std::vector<CursorSample> samples;
    samples.reserve(432'000);
    for (std::size_t index = 0; index < 432'000; ++index) {
        double time = static_cast<double>(index) / 120;
        CursorSample sample;
        sample.timestamp = time;
        sample.x = 0.5 + 0.4 * std::sin(time);
        sample.y = 0.5 + 0.4 * std::cos(time * 0.7);
        sample.isPressed = index % 600 < 12;
        samples.push_back(sample);
    }
    project.cursorRecording = CursorRecording(120, { 1920, 1080 }, { 1920, 1080 }, std::nullopt, std::move(samples));
    KeystrokeRecording keystrokes;
    for (int second = 0; second < 3600; ++second)
        keystrokes.events.push_back({ static_cast<double>(second), 0, 0x100, "A" });
    project.keystrokeRecording = std::move(keystrokes);
    std::filesystem::remove(preferencesFile);
    return project;
}

void writeProject(benchmark::State& state)
{
    Project project = hourLongProject();
    for (auto _ : state) {
        std::string text = Project::encode(project).dump(2);
        benchmark::DoNotOptimize(text);
    }
}

void readProject(benchmark::State& state)
{
    std::string text = Project::encode(hourLongProject()).dump(2);
    auto preferencesFile = std::filesystem::temp_directory_path() / "kestrovane-bench-preferences.json";
    UserDefaults preferences(preferencesFile);
    for (auto _ : state) {
        Project project = Project::decode(parseJson(text), {}, preferences);
        benchmark::DoNotOptimize(project);
    }
    std::filesystem::remove(preferencesFile);
}

}

BENCHMARK(writeProject)->Unit(benchmark::kMillisecond);
BENCHMARK(readProject)->Unit(benchmark::kMillisecond);

namespace {

void parseDocumentText(benchmark::State& state)
{
    std::string text = Project::encode(hourLongProject()).dump(2);
    for (auto _ : state)
        benchmark::DoNotOptimize(parseJson(text));
}

void decodeCursorRecording(benchmark::State& state)
{
    auto json = CursorRecording::encode(*hourLongProject().cursorRecording);
    for (auto _ : state)
        benchmark::DoNotOptimize(CursorRecording::decode(json));
}

}

BENCHMARK(parseDocumentText)->Unit(benchmark::kMillisecond);
BENCHMARK(decodeCursorRecording)->Unit(benchmark::kMillisecond);
