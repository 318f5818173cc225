#pragma once

#include "app/editor/core/EditorTaskStore.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "platform/log/Breadcrumb.h"
#include "platform/log/Log.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrovane::test {

inline CursorRecording pointerRecording(double duration = 12, bool moving = true)
{
    std::vector<CursorSample> samples;
    for (int index = 0; index * 0.05 <= duration; ++index) {
        CursorSample sample;
        sample.timestamp = index * 0.05;
        // A pointer that wanders across the frame, so follow paths have something to follow.
        sample.x = moving ? 0.2 + 0.6 * (index % 200) / 200.0 : 0.5;
        sample.y = moving ? 0.3 + 0.4 * (index % 120) / 120.0 : 0.5;
        samples.push_back(sample);
    }
    return CursorRecording(60, { 1920, 1080 }, { 1920, 1080 }, std::nullopt, std::move(samples));
}

inline ZoomSpan zoomSpan(double start, double end, ZoomMode mode = ZoomMode::automatic, double level = 2)
{
    ZoomSpan span;
    span.id = Uuid::random();
    span.startTime = start;
    span.endTime = end;
    span.zoomLevel = level;
    span.mode = mode;
    return span;
}

// An automatic span with a current generated follow path that no planner would make: (x, y) throughout.
inline ZoomSpan generatedFollowSpan(double start, double end, double x = 0.05, double y = 0.05)
{
    ZoomSpan span = zoomSpan(start, end);
    span.followPathSamples = std::vector<CameraKeyframe> { { start, x, y, 2 }, { end, x, y, 2 } };
    span.cameraPlanVersion = 30;
    span.setCameraPlanSource(CameraPlanSource::generated);
    return span;
}

struct RecordedBreadcrumb {
    std::string category;
    std::string message;
    nlohmann::json data;
};

// An editor whose automatic zoom analyses are scripted: each call is recorded and answered by
// `answer`, on the test's thread when the test runs the background work. Breadcrumbs and the
// editor's log lines are recorded too.
struct AutoZoomHarness {
    struct AnalysisCall {
        std::optional<Url> sourceVideoURL;
        std::size_t sampleCount = 0;
        ZoomAnalyzer::Config config;
    };

    EditorSurroundings surroundings;
    std::vector<AnalysisCall> calls;
    std::function<std::vector<ZoomSpan>(const AnalysisCall&)> answer = [](const AnalysisCall&) { return std::vector<ZoomSpan> {}; };
    std::vector<RecordedBreadcrumb> breadcrumbs;
    std::vector<std::string> logLines;
    ScopedBreadcrumbSink breadcrumbSink { [this](std::string_view category, std::string_view message, const nlohmann::json& data) {
        breadcrumbs.push_back({ std::string(category), std::string(message), data });
    } };
    ScopedLogCapture logCapture { [this](const LogRecord& record) {
        if (record.category == "EditorViewModel" && record.message.starts_with("autoZoom"))
            logLines.push_back(record.renderedText());
    } };
    std::shared_ptr<EditorViewModel> editor;

    AutoZoomAnalysis analysis()
    {
        return [this](const CursorRecording& recording, const std::optional<Url>& url, const ZoomAnalyzer::Config& config, std::stop_token) {
            calls.push_back({ url, recording.samples().size(), config });
            return answer(calls.back());
        };
    }

    Project videoProject(std::optional<CursorRecording> recording = pointerRecording())
    {
        Project project = makeProject(*surroundings.preferences.defaults);
        project.cursorRecording = std::move(recording);
        return project;
    }

    // Opens the editor and lets construction's turn pass, so edits count from then on.
    EditorViewModel& open(Project project)
    {
        auto services = surroundings.services();
        services.analyzeAutoZoom = analysis();
        editor = EditorViewModel::make(std::move(project), surroundings.saveQueueID, std::nullopt, false, false, true, std::move(services));
        surroundings.executor.runUntilIdle();
        return *editor;
    }

    void advance(double seconds)
    {
        surroundings.clock.advance(seconds);
        surroundings.executor.runUntilIdle();
    }

    // Runs the analyses sent off so far, then hands their results to the main thread.
    void finishAnalyses()
    {
        surroundings.runBackgroundWork();
        surroundings.executor.runUntilIdle();
    }

    bool holds(EditorTaskStore::Slot slot) const { return editor->backgroundTaskStore().holdsTask(slot); }

    std::vector<std::string> breadcrumbMessages() const
    {
        std::vector<std::string> messages;
        for (const auto& breadcrumb : breadcrumbs)
            messages.push_back(breadcrumb.message + " " + breadcrumb.data.value("phase", ""));
        return messages;
    }
};

// Opens the harness's editor on a project whose first analysis is done, holding the spans (automatic
// zoom on when there are any) over the clips, or over the harness's own clips when none are given.
inline EditorViewModel& openWithZoomSpans(AutoZoomHarness& harness, std::vector<ZoomSpan> spans,
    std::optional<std::vector<Clip>> clips = std::nullopt)
{
    Project project = harness.videoProject();
    if (clips)
        project.clips = std::move(*clips);
    project.zoomSpans = std::move(spans);
    project.autoZoomEnabled = !project.zoomSpans.empty();
    project.hasCompletedInitialAutoZoomAnalysis = true;
    return harness.open(project);
}

inline std::vector<std::pair<double, double>> timesOf(const std::vector<ZoomSpan>& spans)
{
    std::vector<std::pair<double, double>> times;
    for (const auto& span : spans)
        times.emplace_back(span.startTime, span.endTime);
    return times;
}

inline std::vector<Uuid> idsOf(const std::vector<ZoomSpan>& spans)
{
    std::vector<Uuid> ids;
    for (const auto& span : spans)
        ids.push_back(span.id);
    return ids;
}

}
