#include "platform/capture/X11StillCapture.h"

#include "platform/capture/CaptureStreamError.h"
#include "platform/capture/CaptureSurfaceExclusions.h"
#include "platform/capture/X11ScreenStill.h"

#include <cmath>

namespace kestrovane {

namespace {

[[noreturn]] void refuse(std::string message)
{
    throw CaptureStreamError(CaptureStreamError::captureDomain, CaptureStreamError::invalidParameter, std::move(message));
}

double usableScale(double scale)
{
    return std::isfinite(scale) && scale > 0 ? scale : 1;
}

// A rectangle in points as whole pixels at the scale.
Rect inPixels(const Rect& points, double scale)
{
    const Rect rect = points.standardized();
    return Rect { std::round(rect.x * scale), std::round(rect.y * scale), std::round(rect.width * scale), std::round(rect.height * scale) };
}

}

X11StillCapture::X11StillCapture(Environment environment)
    : m_environment(std::move(environment))
{
}

X11ShareableContent X11StillCapture::shareableContent()
{
    return X11ShareableContent::read(false, false, usableScale(m_environment.pointScale()), m_environment.displayName);
}

QImage X11StillCapture::capture(const CaptureContentFilter& filter, const StillConfiguration& configuration)
{
    if (configuration.width < 1 || configuration.height < 1)
        refuse("The still has no size.");
    return filter.style == CaptureContentFilter::Style::window ? window(filter, configuration) : display(filter, configuration);
}

QImage X11StillCapture::display(const CaptureContentFilter& filter, const StillConfiguration& configuration) const
{
    if (!filter.contentRect.isFinite() || filter.contentRect.isEmpty())
        refuse("The display has no content rectangle.");
    // The listing's points are the desktop's; the root window's pixels are the filter's points times
    // its scale.
    QImage picture = X11ScreenStill::rootRectangleWithout(inPixels(filter.contentRect, usableScale(filter.pointPixelScale)),
        CaptureSurfaceExclusions::shared().joined(filter.excludedWindows), filter.excludedApplications, m_environment.displayName);
    if (picture.width() != configuration.width || picture.height() != configuration.height)
        picture = picture.scaled(configuration.width, configuration.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return picture;
}

QImage X11StillCapture::window(const CaptureContentFilter& filter, const StillConfiguration& configuration) const
{
    if (!filter.windowID || *filter.windowID > 0xFFFFFFFFu)
        refuse("The capture names no window.");
    QImage picture = X11ScreenStill::window(static_cast<std::uint32_t>(*filter.windowID), m_environment.repaintWait, m_environment.displayName);
    if (configuration.sourceRect) {
        const Rect source = inPixels(*configuration.sourceRect, usableScale(filter.pointPixelScale));
        const Rect kept = source.intersection(Rect { 0, 0, double(picture.width()), double(picture.height()) });
        if (kept.isNull() || kept.isEmpty())
            refuse("The source rectangle lies outside the window.");
        // What the window holds of the rectangle; a window smaller than its listing gives less.
        return picture.copy(int(kept.x), int(kept.y), int(kept.width), int(kept.height));
    }
    return picture;
}

}
