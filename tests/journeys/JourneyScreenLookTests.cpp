#include "tests/journeys/JourneyScreenLook.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace kestrovane::journeyScreenLookTests {
namespace {

using test::JourneyScreenLook;

const QSize screenSize(640, 400);

QImage filled(const QSize& size, const QColor& colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// A window of text as a person reads one: white, with lines of black letters over a fifth of it.
QImage textWindow(const QSize& size)
{
    QImage picture = filled(size, Qt::white);
    QPainter painter(&picture);
    for (int y = 4; y + 6 < size.height(); y += 14)
        painter.fillRect(QRect(6, y, size.width() - 12, 3), Qt::black);
    return picture;
}

TEST(JourneyScreenLook, AnAreaIsDrawnOnlyWhereItIsNeitherOneFlatColourNorMostlyBlack)
{
    struct Case {
        const char* what;
        QImage screen;
        bool drawn;
    };
    QImage blackWithText = filled(screenSize, Qt::black);
    {
        QPainter painter(&blackWithText);
        painter.fillRect(QRect(10, 10, 100, 40), Qt::white);
    }
    const std::vector<Case> cases {
        { "a flat grey bar whose text did not draw", filled(screenSize, QColor(60, 60, 60)), false },
        { "a black window", filled(screenSize, Qt::black), false },
        { "a black window with a little text in a corner", blackWithText, false },
        { "a window of text", textWindow(screenSize), true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        const auto look = JourneyScreenLook::of(testCase.screen, testCase.screen.rect());
        EXPECT_EQ(look.drawn(), testCase.drawn) << look.describe();
    }
}

TEST(JourneyScreenLook, ACardShowsThePictureOnlyWhereItsMiddleIsOfThePicturesColourAndNotOfWhatLayBehind)
{
    // The captured screen: a window of one colour in the middle of a dark desktop, a window of text above.
    QImage picture = filled(screenSize, QColor(20, 20, 20));
    {
        QPainter painter(&picture);
        painter.fillRect(QRect(160, 100, 320, 200), QColor(0xc0, 0x20, 0x90));
        painter.drawImage(QPoint(20, 20), textWindow(QSize(200, 60)));
    }
    const QRect card(380, 280, 240, 110);
    const auto screenWith = [&](const QImage& onCard) {
        QImage screen = picture;
        QPainter painter(&screen);
        painter.fillRect(card, QColor(40, 40, 40));
        // The picture shrunk to fit the card, as the card shows it, a little inside its frame.
        const QSize shown = picture.size().scaled(card.size() - QSize(12, 12), Qt::KeepAspectRatio);
        painter.drawImage(QRect(card.center() - QPoint(shown.width() / 2, shown.height() / 2), shown), onCard);
        return screen;
    };
    struct Case {
        const char* what;
        QImage screen;
        QImage behind;
        bool shows;
    };
    const std::vector<Case> cases {
        { "the card shows the capture", screenWith(picture), picture, true },
        { "the card shows black", screenWith(filled(screenSize, Qt::black)), picture, false },
        { "the card shows a picture of another colour", screenWith(filled(screenSize, QColor(0x20, 0xc0, 0x20))), picture, false },
        { "what the card shows was on the screen before it came", screenWith(picture), screenWith(picture), false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        std::string why;
        EXPECT_EQ(test::showsPicture(testCase.screen, card, picture, testCase.behind, why), testCase.shows) << why;
        EXPECT_EQ(why.empty(), testCase.shows) << why;
    }
}

}
}
