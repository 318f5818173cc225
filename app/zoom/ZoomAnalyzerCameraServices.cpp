#include "app/zoom/ZoomAnalyzerCameraServices.h"

#include "app/zoom/ZoomInterpolator.h"
#include "app/zoom/ZoomInterpolatorBridgedGaps.h"

namespace kestrovane::ZoomAnalyzer {

const CameraServices& CameraServices::production()
{
    static const CameraServices services = [] {
        CameraServices bound;
        bound.followPathReport = [](const ZoomSpan& span, const CursorRecording& recording, std::optional<Point> initialCenter) {
            return ZoomFollowPathPlanner::followPathReport(span, recording, ZoomFollowPathPlanner::Config::defaultConfig(), initialCenter);
        };
        bound.cameraKeyframes = [](const ZoomSpan& span, const Config& config, const CursorRecording* recording) {
            return ZoomSpanCameraPlanner::cameraKeyframes(span, config, recording);
        };
        bound.editorialBaseKeyframes = &ZoomSpanCameraPlanner::editorialBaseKeyframes;
        bound.cameraPan = &ZoomInterpolator::cameraPan;
        bound.orderedCameraKeyframes = &ZoomInterpolator::orderedCameraKeyframes;
        bound.representativeFocus = &ZoomInterpolator::representativeFocus;
        bound.shouldConnectAcrossGap = &ZoomInterpolator::shouldConnectAcrossGap;
        bound.estimatedBoundaryCost = &ZoomInterpolator::estimatedBoundaryCost;
        bound.preparedSpans = [](std::vector<ZoomSpan> spans) { return ZoomInterpolator::preparedSpans(spans); };
        bound.targetState = &ZoomInterpolator::targetState;
        return bound;
    }();
    return services;
}

std::vector<CameraKeyframe> followPathKeyframes(const ZoomFollowPathPlanner::PathReport& report, double zoomLevel)
{
    std::vector<CameraKeyframe> keyframes;
    keyframes.reserve(report.samples.size());
    for (const auto& sample : report.samples)
        keyframes.push_back({ sample.timestamp, sample.centerX, sample.centerY, zoomLevel });
    return keyframes;
}

void stampGeneratedPlan(ZoomSpan& span)
{
    span.cameraPlanVersion = ZoomInterpolator::currentCameraPlanVersion;
    span.setCameraPlanSource(CameraPlanSource::generated);
}

void planCameraKeyframes(ZoomSpan& span, const CursorRecording& recording, const Config& config, const CameraServices& services)
{
    span.cameraKeyframes = services.cameraKeyframes(span, config, &recording);
    if (span.cameraKeyframes) {
        stampGeneratedPlan(span);
    } else {
        span.cameraPlanVersion.reset();
        span.setCameraPlanSource(std::nullopt);
    }
}

void planCamera(ZoomSpan& span, const CursorRecording& recording, const Config& config, const CameraServices& services)
{
    if (span.mode != ZoomMode::automatic)
        return;
    planCameraKeyframes(span, recording, config, services);
    span.followPathSamples.reset();
    if (!config.followCameraEnabled)
        return;
    if (auto report = services.followPathReport(span, recording, std::nullopt)) {
        span.followPathSamples = followPathKeyframes(*report, span.zoomLevel);
        stampGeneratedPlan(span);
    }
}

}
