#include "platform/capture/PortalStillCapture.h"

#include "platform/capture/CaptureStreamError.h"
#include "platform/capture/PipeWireFrameStream.h"
#include "platform/fs/Url.h"

#include <QImageReader>

#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <systemd/sd-bus.h>

namespace kestrovane {

namespace {

// The local path a file:// URI names; none for any other URI.
std::optional<std::filesystem::path> localPath(const std::string& uri)
{
    const auto url = Url::fromString(uri);
    const auto path = url ? url->localFilePath() : std::nullopt;
    return path ? std::optional<std::filesystem::path>(*path) : std::nullopt;
}

// The part of a desktop picture a display's rectangle covers, at `scale` pixels a point.
QImage cut(const QImage& desktop, const Rect& contentRect, double scale)
{
    const QRect wanted(static_cast<int>(std::lround(contentRect.x * scale)), static_cast<int>(std::lround(contentRect.y * scale)),
        static_cast<int>(std::lround(contentRect.width * scale)), static_cast<int>(std::lround(contentRect.height * scale)));
    if (wanted.isEmpty())
        return desktop;
    const QRect inside = wanted.intersected(desktop.rect());
    if (inside.isEmpty())
        failCapture(CaptureStreamError::invalidParameter, "The rectangle lies on no screen.");
    return desktop.copy(inside);
}

QImage pictureOf(const BgraFrame& frame)
{
    QImage picture(frame.width, frame.height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(picture.scanLine(y), frame.row(y), static_cast<std::size_t>(frame.width) * 4);
    return picture;
}

}

PortalStillCapture::PortalStillCapture(Environment environment)
    : m_environment(std::move(environment))
{
}

X11ShareableContent PortalStillCapture::shareableContent()
{
    return m_environment.content ? m_environment.content() : X11ShareableContent::read(false, false);
}

QImage PortalStillCapture::capture(const CaptureContentFilter& filter, const StillConfiguration& configuration)
{
    QImage picture;
    if (filter.style == CaptureContentFilter::Style::display) {
        if (auto taken = screenshot(filter))
            picture = std::move(*taken);
    }
    if (picture.isNull())
        picture = castFrame(filter, configuration);
    if (filter.style == CaptureContentFilter::Style::display && configuration.width > 0 && configuration.height > 0
        && picture.size() != QSize(configuration.width, configuration.height))
        picture = picture.scaled(configuration.width, configuration.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return picture;
}

std::optional<QImage> PortalStillCapture::screenshot(const CaptureContentFilter& filter)
{
    DesktopPortalBus bus(m_environment.busAddress);
    if (!bus.uintProperty(screenshotInterface, "version"))
        return std::nullopt;
    const auto answered = bus.request(screenshotInterface, "Screenshot",
        [](sd_bus_message* message) {
            if (sd_bus_message_append(message, "s", "") < 0)
                failCapture(CaptureStreamError::systemStopped, "The portal call could not be written.");
        },
        { { "interactive", false }, { "modal", false } }, m_environment.dialogPatience);
    if (answered.code == 1)
        failCapture(CaptureStreamError::userDeclined, "The screenshot was refused.");
    const auto uri = answered.results.find("uri");
    if (answered.code != 0 || uri == answered.results.end() || !std::holds_alternative<std::string>(uri->second))
        return std::nullopt;
    const auto path = localPath(std::get<std::string>(uri->second));
    if (!path)
        return std::nullopt;
    QImageReader reader(QString::fromStdString(path->string()));
    QImage desktop = reader.read();
    // The portal's file is a copy made for us; the picture goes into our own history instead.
    std::error_code ignored;
    std::filesystem::remove(*path, ignored);
    if (desktop.isNull())
        return std::nullopt;
    return cut(desktop.convertToFormat(QImage::Format_ARGB32_Premultiplied), filter.contentRect, filter.pointPixelScale > 0 ? filter.pointPixelScale : 1);
}

QImage PortalStillCapture::castFrame(const CaptureContentFilter& filter, const StillConfiguration& configuration)
{
    ScreenCastRequest request {
        .sourceType = filter.style == CaptureContentFilter::Style::window ? ScreenCastSourceType::window : ScreenCastSourceType::monitor,
        .showsCursor = configuration.showsCursor,
        .dialogPatience = m_environment.dialogPatience,
        .busAddress = m_environment.busAddress,
        // A window filter that names no window leaves the choice to the desktop's dialog, each time.
        .choosesAfresh = filter.style == CaptureContentFilter::Style::window && !filter.windowID,
    };
    ScreenCastSession session(request, m_environment.grants);
    std::mutex lock;
    std::shared_ptr<BgraFrame> first;
    std::optional<CaptureStreamError> ended;
    PipeWireFrameStream frames(session.takeRemote(), { .nodeID = session.nodeID(), .frameCount = 2 },
        { .frame =
                [&](PipeWireFrame frame) {
                    std::lock_guard guard(lock);
                    if (frame.picture && !first)
                        first = std::move(frame.picture);
                },
            .ended =
                [&](const CaptureStreamError& error) {
                    std::lock_guard guard(lock);
                    ended = error;
                } });
    const bool arrived = frames.waitForFirstPicture(m_environment.firstPicturePatience);
    std::lock_guard guard(lock);
    if (!arrived || !first) {
        if (ended)
            throw *ended;
        failCapture(CaptureStreamError::systemStopped, "The screen cast gave no picture.");
    }
    return pictureOf(*first);
}

}
