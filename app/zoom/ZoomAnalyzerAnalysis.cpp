#include "app/zoom/ZoomAnalyzerAnalysis.h"

#include "app/zoom/ScreenContentFocusAnalyzer.h"
#include "app/zoom/ZoomAnalyzerCleanup.h"
#include "app/zoom/ZoomAnalyzerFollowCoverage.h"
#include "app/zoom/ZoomAnalyzerFollowStitching.h"
#include "app/zoom/ZoomAnalyzerGrouping.h"
#include "app/zoom/ZoomAnalyzerRhythm.h"
#include "app/zoom/ZoomAnalyzerShotCandidates.h"
#include "app/zoom/ZoomAnalyzerSpanMeasures.h"
#include "app/zoom/ZoomAnalyzerViewportExit.h"

namespace kestrovane::ZoomAnalyzer {

namespace {

// Presses that begin at a sample after the first: a button held from the start is no click.
std::vector<Click> clickEvents(const std::vector<CursorSample>& samples)
{
    std::vector<Click> clicks;
    for (std::size_t index = 1; index < samples.size(); ++index) {
        if (samples[index].isPressed && !samples[index - 1].isPressed)
            clicks.push_back({ samples[index].timestamp, samples[index].x, samples[index].y, index });
    }
    return clicks;
}

}

std::vector<ZoomSpan> visibleHoldGate(const std::vector<ZoomSpan>& spans, double maxTimestamp, const Config& config,
    const CameraServices& services)
{
    if (!(config.minimumVisibleHoldDuration > 0))
        return spans;
    std::vector<ZoomSpan> kept;
    kept.reserve(spans.size());
    for (std::size_t index = 0; index < spans.size(); ++index) {
        const ZoomSpan& span = spans[index];
        bool stays = span.mode != ZoomMode::automatic
            || (span.endTime - span.startTime) - 0.5 * services.estimatedBoundaryCost(index, spans, config.focusAssistAmount)
                >= config.minimumVisibleHoldDuration
            || isRecordingEndClipped(span, maxTimestamp, config);
        if (stays)
            kept.push_back(span);
    }
    return kept;
}

AnalysisResult analyzeWithDiagnostics(const CursorRecording& recording, const std::optional<std::string>& sourceVideo,
    const Config& config, const AnalysisEnvironment& environment)
{
    const std::vector<CursorSample>& samples = recording.samples();
    if (samples.size() < 2)
        return { {}, AutoZoomDiagnostics::empty() };
    const CameraServices& services = environment.cameraServices;
    std::unique_ptr<ScreenContentFocusAnalyzer> contentAnalyzer;
    if (sourceVideo)
        contentAnalyzer = ScreenContentFocusAnalyzer::open(*sourceVideo, environment.openVideo);

    std::vector<Click> clicks = clickEvents(samples);
    if (clicks.empty())
        return { {}, AutoZoomDiagnostics::empty() };
    double maxTimestamp = samples.back().timestamp;
    std::vector<Click> candidates = autoZoomShotCandidateClicks(clicks, samples, maxTimestamp, config);
    if (candidates.empty())
        return { {}, buildDiagnostics(clicks, {}, {}, std::nullopt, samples, maxTimestamp, config, services) };

    CandidateGrouping grouping = groupedCandidateSpans(candidates, samples, maxTimestamp, config, contentAnalyzer.get());
    DiagnosticsStageSpans stages;
    stages.initial = grouping.spans;
    auto spans = dropShortIsolatedAutoSpans(stages.initial, samples, config);
    spans = mergeOverlapping(std::move(spans), samples, config);
    spans = normalizeAutoSpanSpacing(std::move(spans), samples, config);
    spans = stabilizeAutoSpanRhythm(std::move(spans), samples, config, services);
    spans = clampRecordingEndClippedAutoSpans(std::move(spans), maxTimestamp, config);
    stages.afterNormalization = mergeAdjacentCalmAutoSpans(std::move(spans), samples, &recording, config, services);
    stages.afterViewportTrim = trimAutoSpansAfterViewportExit(stages.afterNormalization, samples, maxTimestamp, config);
    stages.afterShortWideFilter = dropShortWideAutoSpans(stages.afterViewportTrim, maxTimestamp, config);
    stages.afterVisibleHoldGate = visibleHoldGate(stages.afterShortWideFilter, maxTimestamp, config, services);

    spans = stages.afterVisibleHoldGate;
    if (config.followCameraEnabled)
        spans = splitFollowUncoverableAutoSpans(std::move(spans), recording, config, services);
    for (ZoomSpan& span : spans)
        planCamera(span, recording, config, services);
    spans = bridgeDistantAutoSpanPairs(std::move(spans), recording, config, services);
    if (config.followCameraEnabled) {
        spans = mergeFollowCoverableSpans(std::move(spans), recording, config, services);
        spans = stitchConnectedFollowPaths(std::move(spans), recording, services);
    }
    stages.final = spans;

    auto diagnostics = buildDiagnostics(clicks, candidates, grouping.droppedGroups, stages, samples, maxTimestamp, config, services);
    return { std::move(spans), std::move(diagnostics) };
}

}
