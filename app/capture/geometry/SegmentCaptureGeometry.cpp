#include "app/capture/geometry/SegmentCaptureGeometry.h"

#include "app/capture/errors/RecordingError.h"
#include "app/capture/geometry/RecordingDisplayResolver.h"
#include "app/capture/log/RecorderLog.h"
#include "platform/capture/CursorReferenceDisplayResolver.h"
#include "platform/geometry/RectDescription.h"
#include "platform/log/Log.h"
#include "platform/text/FixedPointText.h"

#include <cmath>
#include <limits>

namespace kestrovane {

namespace {

using Style = CaptureFilterGeometry::Style;
using Candidates = std::vector<CursorReferenceDisplayCandidate>;

struct Source {
    std::optional<Rect> rect;
    const char* logFormat = nullptr;
};

Source capturedSource(const SegmentCaptureGeometry::Inputs& inputs)
{
    if (inputs.areaRect)
        return { inputs.areaRect, "Area capture sourceRect(local)=%{private}s scale=%.*f" };
    if (inputs.filter.style == Style::window && inputs.windowSourceRect)
        return { inputs.windowSourceRect, "Window crop capture sourceRect(local)=%{private}s scale=%.*f" };
    return {};
}

// A side the stream can deliver: above 0 and small enough that its even rounding is a whole number of
// pixels an int holds. A non-finite side would make the rounding meaningless.
bool isUsableSide(double pixels)
{
    return pixels > 0 && pixels <= std::numeric_limits<int>::max() - 1;
}

int evenPixels(double pixels)
{
    return 2 * static_cast<int>(std::ceil(pixels / 2));
}

struct Tracking {
    Rect rect;
    std::optional<std::uint32_t> displayID;
    double referenceHeight = 0;
};

Tracking windowTracking(const SegmentCaptureGeometry::Inputs& inputs, const Candidates& candidates)
{
    const Rect& content = inputs.filter.contentRect;
    Tracking tracking { content, RecordingDisplayResolver::displayID(content, inputs.screens), 0 };
    if (inputs.windowSourceRect) {
        const Rect window = content.standardized();
        const Rect crop = inputs.windowSourceRect->standardized();
        tracking.rect = { window.minX() + crop.minX(), window.minY() + crop.minY(), crop.width, crop.height };
    }
    tracking.referenceHeight = CursorReferenceDisplayResolver::referenceDisplayHeight(tracking.displayID, candidates, content.standardized().height);
    return tracking;
}

Tracking areaTracking(const SegmentCaptureGeometry::Inputs& inputs, const Rect& areaRect, const Rect& areaCocoaRect, const Candidates& candidates)
{
    Tracking tracking { inputs.filter.contentRect, inputs.preparedDisplayID, 0 };
    if (!tracking.displayID)
        tracking.displayID = RecordingDisplayResolver::areaDisplayID(areaCocoaRect, inputs.screens);
    if (const auto display = CursorReferenceDisplayResolver::candidate(tracking.displayID, candidates)) {
        const Rect area = areaRect.standardized();
        tracking.rect = { display->quartzFrame.minX() + area.minX(), display->quartzFrame.minY() + area.minY(), area.width, area.height };
    }
    tracking.referenceHeight = CursorReferenceDisplayResolver::referenceDisplayHeight(tracking.displayID, candidates, areaCocoaRect.standardized().height);
    return tracking;
}

std::optional<std::uint32_t> unpreparedDisplayID(const SegmentCaptureGeometry::Inputs& inputs)
{
    const auto& filter = inputs.filter;
    if (filter.style == Style::display)
        return RecordingDisplayResolver::displayFilterDisplayID(filter, std::nullopt, RecordingDisplayResolver::candidates(inputs.screens));
    if (inputs.areaCocoaRect)
        return RecordingDisplayResolver::areaDisplayID(*inputs.areaCocoaRect, inputs.screens);
    return std::nullopt;
}

Tracking displayTracking(const SegmentCaptureGeometry::Inputs& inputs, const Candidates& candidates)
{
    const Rect& content = inputs.filter.contentRect;
    const auto displayID = inputs.preparedDisplayID ? inputs.preparedDisplayID : unpreparedDisplayID(inputs);
    if (const auto frame = CursorReferenceDisplayResolver::quartzFrame(displayID, candidates))
        return { *frame, displayID, CursorReferenceDisplayResolver::referenceDisplayHeight(displayID, candidates, frame->height) };
    // A display that is gone: follow the content and flip against the display it overlaps most.
    const auto overlapping = CursorReferenceDisplayResolver::bestMatchingCandidate(content, candidates, &CursorReferenceDisplayCandidate::quartzFrame);
    return { content, displayID, overlapping ? overlapping->referenceHeight : content.standardized().height };
}

Tracking cursorTracking(const SegmentCaptureGeometry::Inputs& inputs)
{
    const Candidates candidates = ScreenCoordinateHelpers::cursorReferenceCandidates(inputs.screens);
    if (inputs.filter.style == Style::window)
        return windowTracking(inputs, candidates);
    if (inputs.areaRect && inputs.areaCocoaRect)
        return areaTracking(inputs, *inputs.areaRect, *inputs.areaCocoaRect, candidates);
    return displayTracking(inputs, candidates);
}

}

SegmentCaptureGeometry SegmentCaptureGeometry::resolve(const Inputs& inputs)
{
    const double scale = inputs.filter.pointPixelScale;
    const Source source = capturedSource(inputs);
    const Rect captured = (source.rect ? *source.rect : inputs.filter.contentRect).standardized();
    if (source.rect)
        recorderLog().info(source.logFormat, { privateField("sourceRect", rectDescription(*source.rect)), publicField("scale", fixedPointText(scale, 2)) });

    const Size contentSize { captured.width * scale, captured.height * scale };
    if (!isUsableSide(contentSize.width) || !isUsableSide(contentSize.height))
        throw RecordingError::recordingFailedLocalizing("Recording area size is 0");

    const Tracking tracking = cursorTracking(inputs);
    return {
        .sourceRect = source.rect,
        .contentSize = contentSize,
        .outputWidth = evenPixels(contentSize.width),
        .outputHeight = evenPixels(contentSize.height),
        .cursorTrackingRect = tracking.rect,
        .trackingDisplayID = tracking.displayID,
        .referenceDisplayHeight = tracking.referenceHeight,
    };
}

}
