#include "app/screenshots/capture/X11ScreencaptureTool.h"

#include "app/screenshots/capture/InteractiveAreaSelector.h"
#include "app/screenshots/capture/ScreencaptureRequest.h"
#include "platform/capture/CaptureSurfaceExclusions.h"
#include "platform/capture/X11MonitorList.h"
#include "platform/capture/X11ScreenStill.h"
#include "platform/capture/X11ShareableContent.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/MainExecutor.h"
#include "platform/fs/FileSystem.h"
#include "platform/image/PngEncoder.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <fcntl.h>
#include <limits>
#include <mutex>

namespace kestrovane {

namespace {

constexpr int usageStatus = 64;
constexpr int failureStatus = 1;
constexpr double nominalDPI = 72;

double scaleOf(const std::optional<ScreenCoordinateHelpers::Screen>& screen)
{
    return screen && std::isfinite(screen->backingScaleFactor) && screen->backingScaleFactor >= 1 ? screen->backingScaleFactor : 1;
}

// The screen whose top-left frame holds the point, else the main screen, else the first.
std::optional<ScreenCoordinateHelpers::Screen> screenAtQuartzPoint(const Point& point, const std::vector<ScreenCoordinateHelpers::Screen>& screens)
{
    for (const auto& screen : screens) {
        const Rect& frame = screen.displayBounds;
        if (point.x >= frame.minX() && point.x < frame.maxX() && point.y >= frame.minY() && point.y < frame.maxY())
            return screen;
    }
    const auto main = std::find_if(screens.begin(), screens.end(), [](const auto& screen) { return screen.isMain; });
    if (main != screens.end())
        return *main;
    return screens.empty() ? std::nullopt : std::optional(screens.front());
}

// Top-left desktop points start at the primary monitor's corner, which need not be the root's.
Point primaryOrigin(const std::string& displayName)
{
    const auto monitors = X11MonitorList::read(displayName);
    const auto primary = std::find_if(monitors.begin(), monitors.end(), [](const X11Monitor& monitor) { return monitor.primary; });
    if (primary != monitors.end())
        return { primary->bounds.x, primary->bounds.y };
    return monitors.empty() ? Point {} : Point { monitors.front().bounds.x, monitors.front().bounds.y };
}

// Root pixels of a rectangle in points; refused, before any conversion, when they would not fit.
Rect rootPixels(const Rect& quartzRect, double scale, const Point& origin)
{
    const double limit = std::numeric_limits<int>::max() / 2.0;
    const Rect pixels { origin.x + quartzRect.x * scale, origin.y + quartzRect.y * scale, quartzRect.width * scale, quartzRect.height * scale };
    for (double value : { pixels.x, pixels.y, pixels.width, pixels.height, pixels.maxX(), pixels.maxY() }) {
        if (!std::isfinite(value) || std::abs(value) > limit)
            throw ScreencaptureRequest::UsageError("the rectangle does not fit the screen's pixels");
    }
    return { std::round(pixels.x), std::round(pixels.y), std::max(1.0, std::round(pixels.width)), std::max(1.0, std::round(pixels.height)) };
}

void writeExclusively(const std::filesystem::path& path, const std::string& bytes)
{
    auto& fileSystem = FileSystem::real();
    auto file = fileSystem.openAt(AT_FDCWD, path.string(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    try {
        fileSystem.write(file.get(), bytes);
    } catch (...) {
        file.reset();
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        throw;
    }
}

}

X11ScreencaptureTool::X11ScreencaptureTool(Environment environment)
    : m_environment(std::move(environment))
{
}

ScreencaptureExit X11ScreencaptureTool::run(const std::vector<std::string>& arguments, const std::filesystem::path& outputPath, std::stop_token stop)
{
    std::optional<ScreencaptureRequest> request;
    try {
        request = ScreencaptureRequest::parse(arguments, outputPath);
        const auto still = capture(*request, stop);
        if (!still)
            return { 0, {} };
        if (stop.stop_requested())
            return { failureStatus, "screencapture: stopped" };
        const double dpi = nominalDPI * still->pixelScale;
        const auto png = PngEncoder::encoded(still->picture, { dpi, dpi, std::nullopt });
        if (!png)
            return { failureStatus, "screencapture: the picture could not be encoded" };
        writeExclusively(outputPath, *png);
        return { 0, {} };
    } catch (const ScreencaptureRequest::UsageError& error) {
        return { usageStatus, error.message() };
    } catch (const std::exception& error) {
        return { failureStatus, "screencapture: " + errorDescription(error) };
    }
}

std::optional<X11ScreencaptureTool::Still> X11ScreencaptureTool::capture(const ScreencaptureRequest& request, std::stop_token stop) const
{
    if (const auto* rectangleRequest = std::get_if<ScreencaptureRequest::Rectangle>(&request.capture))
        return rectangle(rectangleRequest->quartzRect);
    if (const auto* windowRequest = std::get_if<ScreencaptureRequest::Window>(&request.capture))
        return window(windowRequest->windowNumber);
    return selectedArea(std::move(stop));
}

X11ScreencaptureTool::Still X11ScreencaptureTool::rectangle(const Rect& quartzRect) const
{
    const auto screens = m_environment.screens();
    const double scale = scaleOf(screenAtQuartzPoint({ quartzRect.midX(), quartzRect.midY() }, screens));
    const Rect pixels = rootPixels(quartzRect, scale, primaryOrigin(m_environment.displayName));
    // The windows whose sharing is off stay out, as they do of every picture of the screen.
    return { X11ScreenStill::rootRectangleWithout(pixels, CaptureSurfaceExclusions::shared().joined({}), {}, m_environment.displayName), scale };
}

X11ScreencaptureTool::Still X11ScreencaptureTool::window(std::uint32_t windowNumber) const
{
    auto picture = X11ScreenStill::window(windowNumber, m_environment.repaintWait, m_environment.displayName);
    // The scale of the screen under the window's centre, as the listing places it.
    const auto screens = m_environment.screens();
    std::optional<Point> centre;
    for (const auto& entry : X11ShareableContent::windowList(windowNumber, 1, m_environment.displayName)) {
        const auto& bounds = entry.value("bounds", nlohmann::json::object());
        if (bounds.is_object())
            centre = Point { bounds.value("X", 0.0) + bounds.value("Width", 0.0) / 2, bounds.value("Y", 0.0) + bounds.value("Height", 0.0) / 2 };
    }
    return { std::move(picture), scaleOf(screenAtQuartzPoint(centre.value_or(Point {}), screens)) };
}

std::optional<X11ScreencaptureTool::Still> X11ScreencaptureTool::selectedArea(std::stop_token stop) const
{
    if (!m_environment.selector)
        throw std::runtime_error("no area selection is available");
    const auto screens = m_environment.screens();
    const auto monitors = X11MonitorList::read(m_environment.displayName);
    if (monitors.empty())
        throw std::runtime_error("the display lists no screens");
    Rect desktop = monitors.front().bounds;
    for (const auto& monitor : monitors)
        desktop = desktop.united(monitor.bounds);
    const Point origin = primaryOrigin(m_environment.displayName);
    const double scale = scaleOf(screenAtQuartzPoint({ 0, 0 }, screens));
    FrozenDesktop frozen;
    frozen.picture = std::make_shared<const QImage>(X11ScreenStill::rootRectangle(desktop, m_environment.displayName));
    frozen.quartzBounds = { (desktop.x - origin.x) / scale, (desktop.y - origin.y) / scale, desktop.width / scale, desktop.height / scale };
    frozen.pixelScale = scale;
    frozen.screens = screens;

    const auto selected = waitForSelection(frozen, std::move(stop));
    if (!selected)
        return std::nullopt;
    const Rect area = selected->standardized();
    const int left = static_cast<int>(std::round((area.x - frozen.quartzBounds.x) * scale));
    const int top = static_cast<int>(std::round((area.y - frozen.quartzBounds.y) * scale));
    const int right = static_cast<int>(std::round((area.maxX() - frozen.quartzBounds.x) * scale));
    const int bottom = static_cast<int>(std::round((area.maxY() - frozen.quartzBounds.y) * scale));
    const QRect cut = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(frozen.picture->rect());
    if (cut.isEmpty())
        return std::nullopt;
    return Still { frozen.picture->copy(cut), scale };
}

// The selection runs on the main thread while this job waits for its answer; a stop takes it down.
std::optional<Rect> X11ScreencaptureTool::waitForSelection(const FrozenDesktop& frozen, std::stop_token stop) const
{
    struct Answer {
        std::mutex lock;
        std::condition_variable_any changed;
        bool answered = false;
        std::optional<Rect> area;
    };
    auto answer = std::make_shared<Answer>();
    auto selector = m_environment.selector;
    m_environment.mainExecutor.post([selector, frozen, answer] {
        selector->select(frozen, [answer](std::optional<Rect> area) {
            std::scoped_lock lock(answer->lock);
            answer->answered = true;
            answer->area = area;
            answer->changed.notify_all();
        });
    });
    std::unique_lock lock(answer->lock);
    const bool answered = answer->changed.wait(lock, stop, [&] { return answer->answered; });
    if (!answered) {
        m_environment.mainExecutor.post([selector] { selector->dismiss(); });
        throw std::runtime_error("stopped");
    }
    return answer->area;
}

}
