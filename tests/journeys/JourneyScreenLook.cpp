#include "tests/journeys/JourneyScreenLook.h"

#include "tests/journeys/PersonJourneyMedia.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <sstream>

namespace kestrovane::test {

namespace {

// Below these a screen area reads as one flat colour, or as black for the most part.
constexpr double leastSpread = 4;
constexpr double mostBlack = 0.6;
// A pixel this close to black in every channel counts as black.
constexpr int blackLevel = 12;
// What an area that shows something else differs by at least, per channel (0 to 255).
constexpr double leastDifference = 10;
// What an area that still changes differs by at least from one look to the next, per channel.
constexpr double leastChange = 1.5;

// The rectangle of that size, shrunk to fit the area and centred in it, as a card shows a picture.
QRect fitted(const QSize& size, const QRect& area)
{
    const QSize shown = size.scaled(area.size(), Qt::KeepAspectRatio);
    return { area.center() - QPoint(shown.width() / 2, shown.height() / 2), shown };
}

// Its middle third across and down: inside the picture a card shows, whatever margin the card keeps
// about it.
QRect middleOf(const QRect& area)
{
    return area.adjusted(area.width() / 3, area.height() / 3, -area.width() / 3, -area.height() / 3);
}

int greatestChannelDifference(const QColor& one, const QColor& other)
{
    return std::max({ std::abs(one.red() - other.red()), std::abs(one.green() - other.green()), std::abs(one.blue() - other.blue()) });
}

}

JourneyScreenLook JourneyScreenLook::of(const QImage& screen, const QRect& area)
{
    const QRect inside = area.intersected(screen.rect());
    JourneyScreenLook look;
    if (inside.isEmpty())
        return look;
    double red = 0, green = 0, blue = 0, brightness = 0, brightnessSquared = 0, black = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = screen.pixel(x, y);
            red += qRed(pixel);
            green += qGreen(pixel);
            blue += qBlue(pixel);
            const double level = 0.299 * qRed(pixel) + 0.587 * qGreen(pixel) + 0.114 * qBlue(pixel);
            brightness += level;
            brightnessSquared += level * level;
            if (qRed(pixel) <= blackLevel && qGreen(pixel) <= blackLevel && qBlue(pixel) <= blackLevel)
                ++black;
        }
    }
    const double count = static_cast<double>(inside.width()) * inside.height();
    look.mean = QColor(static_cast<int>(red / count), static_cast<int>(green / count), static_cast<int>(blue / count));
    look.spread = std::sqrt(std::max(0.0, brightnessSquared / count - (brightness / count) * (brightness / count)));
    look.black = black / count;
    return look;
}

bool JourneyScreenLook::drawn() const
{
    return spread >= leastSpread && black <= mostBlack;
}

std::string JourneyScreenLook::describe() const
{
    std::ostringstream text;
    text << "mean " << mean.name().toStdString() << ", brightness spread " << spread << ", " << std::lround(black * 100) << "% black";
    return text.str();
}

QRect rectOf(const nlohmann::json& widget)
{
    return { widget["x"].get<int>(), widget["y"].get<int>(), widget["width"].get<int>(), widget["height"].get<int>() };
}

std::optional<QImage> waitForPicture(JourneyDesktop& desktop, const std::string& step, const std::function<bool(const QImage&)>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do {
        const auto screen = grab(desktop, step);
        if (!screen.isNull() && condition(screen))
            return screen;
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

std::optional<QRect> shownRect(JourneyDesktop& desktop, const std::string& objectName)
{
    const auto widget = desktop.placed(objectName);
    if (!widget)
        return std::nullopt;
    return rectOf(*widget);
}

std::optional<QImage> expectDrawn(JourneyDesktop& desktop, const std::string& step, const std::string& objectName)
{
    auto area = shownRect(desktop, objectName);
    if (!area) {
        desktop.screenshot(step);
        ADD_FAILURE() << objectName << " is not shown at " << step << "; shown: " << desktop.driver().shownNames();
        return std::nullopt;
    }
    // Where the widget is, is read again with each look: a layout may still be placing it. And it is
    // drawn once two looks in a row find it so and alike: a window fading in is not yet what a person reads.
    std::optional<QImage> previous;
    const auto shown = waitForPicture(desktop, step, [&](const QImage& screen) {
        const auto placed = shownRect(desktop, objectName).value_or(*area);
        const bool settled = previous && placed == *area && meanDifference(screen, placed, previous->copy(placed)) < leastChange;
        area = placed;
        previous = screen;
        return settled && JourneyScreenLook::of(screen, placed).drawn();
    });
    if (!shown) {
        const auto last = grab(desktop, step);
        ADD_FAILURE() << objectName << " at " << area->x() << "," << area->y() << " " << area->width() << "x" << area->height()
                      << " shows nothing drawn in the screenshot " << step << ": " << JourneyScreenLook::of(last, *area).describe();
    }
    return shown;
}

bool showsPicture(const QImage& screen, const QRect& card, const QImage& picture, const QImage& behind, std::string& why, int tolerance)
{
    const QRect shownMiddle = middleOf(fitted(picture.size(), card));
    const auto shown = JourneyScreenLook::of(screen, shownMiddle);
    const auto expected = JourneyScreenLook::of(picture, middleOf(picture.rect()));
    const double fromBehind = meanDifference(screen, shownMiddle, behind.copy(shownMiddle).convertToFormat(QImage::Format_RGB32));
    std::ostringstream reasons;
    if (std::abs(shown.spread - expected.spread) > std::max(leastSpread * 2, expected.spread / 2))
        reasons << "not the picture's contrast (a brightness spread of " << expected.spread << "); ";
    if (greatestChannelDifference(shown.mean, expected.mean) > tolerance)
        reasons << "not the picture's colour " << expected.mean.name().toStdString() << "; ";
    if (fromBehind < leastDifference)
        reasons << "what lay behind it (differs by " << fromBehind << " a channel); ";
    why = reasons.str();
    if (!why.empty())
        why = "the card's middle shows " + shown.describe() + ": " + why;
    return why.empty();
}

}
