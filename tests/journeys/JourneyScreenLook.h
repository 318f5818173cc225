#pragma once

#include "tests/journeys/JourneyDesktop.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <functional>
#include <optional>
#include <string>

namespace kestrovane::test {

// What a person sees of an area of the screen, read from the pixels of a journey's screenshot: what a
// kept screenshot must show is checked here, never in the widgets' state alone.
struct JourneyScreenLook {
    // The mean colour of the area's pixels.
    QColor mean;
    // The standard deviation of their brightness (0 to 255): near 0 where the area is of one flat colour,
    // as a bar whose text did not draw is.
    double spread = 0;
    // The share (0 to 1) of its pixels that are black, as the clear parts of a window are on an X server
    // without a compositing manager.
    double black = 0;

    static JourneyScreenLook of(const QImage& screen, const QRect& area);
    // Whether the area shows something drawn: mostly not black, and not one flat colour.
    bool drawn() const;
    // What it shows, for a failure's message.
    std::string describe() const;
};

// Takes the step's screenshot until the condition holds of it (60 s at most); nothing when it never did.
std::optional<QImage> waitForPicture(JourneyDesktop& desktop, const std::string& step, const std::function<bool(const QImage&)>& condition);

// Where a widget the driver describes is (its x, y, width and height).
QRect rectOf(const nlohmann::json& widget);

// Where the shown widget of that name is on the screen (JourneyDesktop::placed); nothing when none is shown.
std::optional<QRect> shownRect(JourneyDesktop& desktop, const std::string& objectName);

// Takes the step's screenshot until the widget's area on it is drawn (JourneyScreenLook::drawn) and has
// come to rest (alike in two looks in a row), and answers it; fails the test (not fatally), naming the widget, the screenshot and what it showed, when
// the widget never was drawn or never was shown.
std::optional<QImage> expectDrawn(JourneyDesktop& desktop, const std::string& step, const std::string& objectName);

// Whether the card on the screen shows the picture: the middle third of the picture, as the card shows it
// shrunk to fit, matches the middle third of the picture in mean colour (within the tolerance a channel)
// and in the spread of its brightness, and differs from what the screen showed there before the card came
// (`behind`, the whole screen). Says why not in `why`.
bool showsPicture(const QImage& screen, const QRect& card, const QImage& picture, const QImage& behind, std::string& why, int tolerance = 24);

}
