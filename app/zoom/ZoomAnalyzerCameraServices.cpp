#include "app/zoom/ZoomAnalyzerCameraServices.h"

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

}
