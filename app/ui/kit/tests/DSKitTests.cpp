#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/Components/DSInlineMessage.h"
#include "app/ui/kit/DesignSystem/Components/DSSpinner.h"
#include "app/ui/kit/DesignSystem/Components/DSStateBadge.h"
#include "app/ui/kit/DesignSystem/DSSymbol.h"
#include "app/ui/kit/DesignSystem/DSTone.h"
#include "app/ui/kit/DesignSystem/Components/DSTruncatedLabel.h"
#include "app/ui/kit/DesignSystem/Components/DSInsetCard.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/KestrovaneAppearance.h"
#include "platform/log/Log.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include "app/ui/kit/tests/KitTestApplication.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrovane::dSKitTests {
namespace {

using DSKitTest = test::KitTest;

TEST_F(DSKitTest, BundledSymbolsAreDrawnInTheirColour)
{
    for (const auto* symbol : { "lock.shield", "exclamationmark.triangle.fill", "camera.viewfinder", "square.and.pencil",
             "square.and.arrow.up", "clock", "tray", "tray.and.arrow.down", "arrow.clockwise", "exclamationmark.circle", "doc", "checkmark" }) {
        SCOPED_TRACE(symbol);
        EXPECT_EQ(DS::Icon::symbol(symbol, DS::Icon::hero(), Qt::white).size(), QSize(18, 18));
        // Large enough for the thin strokes to cover whole pixels.
        QFont large;
        large.setPixelSize(24);
        const auto pixmap = DS::Icon::symbol(symbol, large, QColor(255, 159, 10));
        ASSERT_FALSE(pixmap.isNull());
        const auto image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        int covered = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() == 255) {
                    ++covered;
                    EXPECT_EQ(pixel.rgb(), QColor(255, 159, 10).rgb());
                }
            }
        }
        EXPECT_GT(covered, 10);
    }
    // A symbol that is not bundled, or a name that is no plain name, draws the placeholder and says so once
    // (once in the process: names no other case draws).
    std::vector<std::string> logged;
    ScopedLogCapture capture([&](const LogRecord& record) { logged.push_back(record.renderedText()); });
    for (const auto* name : { "no.such.kit.symbol", "../symbols/clock", "no.such.kit.symbol" }) {
        SCOPED_TRACE(name);
        const auto placeholder = DS::Icon::symbol(name, DS::Icon::control(), Qt::white).toImage();
        ASSERT_FALSE(placeholder.isNull());
        int covered = 0;
        for (int y = 0; y < placeholder.height(); ++y)
            for (int x = 0; x < placeholder.width(); ++x)
                covered += placeholder.pixelColor(x, y).alpha() > 128;
        EXPECT_GT(covered, 8);
    }
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_NE(logged.front().find("symbol=no.such.kit.symbol"), std::string::npos);
}

// A symbol is drawn once for its colour, size and scale and then handed out again; each of those still
// gets a picture of its own.
TEST_F(DSKitTest, ASymbolIsDrawnOnceForItsColourSizeAndScale)
{
    const QPixmap first = DSSymbol::pixmap("checkmark", 24, QColor(255, 159, 10));
    EXPECT_EQ(DSSymbol::pixmap("checkmark", 24, QColor(255, 159, 10)).cacheKey(), first.cacheKey());
    const struct {
        const char* name;
        const char* symbol;
        int side;
        QColor colour;
        qreal ratio;
    } cases[] = {
        { "another colour", "checkmark", 24, QColor(10, 132, 255), 1 },
        { "another size", "checkmark", 30, QColor(255, 159, 10), 1 },
        { "another scale", "checkmark", 24, QColor(255, 159, 10), 2 },
        { "another symbol", "clock", 24, QColor(255, 159, 10), 1 },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const QPixmap other = DSSymbol::pixmap(entry.symbol, entry.side, entry.colour, entry.ratio);
        EXPECT_NE(other.cacheKey(), first.cacheKey());
        EXPECT_EQ(other.size(), QSize(entry.side, entry.side) * entry.ratio);
        const QImage image = other.toImage().convertToFormat(QImage::Format_ARGB32);
        int covered = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y).alpha() == 255) {
                    ++covered;
                    EXPECT_EQ(image.pixelColor(x, y).rgb(), entry.colour.rgb());
                }
            }
        }
        EXPECT_GT(covered, 10);
        EXPECT_NE(other.toImage(), first.toImage());
    }
}

TEST_F(DSKitTest, AHostingViewIsDarkUnderTheColoursItSetItself)
{
    QWidget root;
    QPalette own = root.palette();
    own.setColor(QPalette::Window, QColor(1, 2, 3));
    root.setPalette(own);
    KestrovaneAppearance::hostingView(&root);
    EXPECT_EQ(root.palette().color(QPalette::Window), QColor(1, 2, 3));
    EXPECT_EQ(root.palette().color(QPalette::WindowText), KestrovaneAppearance::forcedDark().color(QPalette::WindowText));
    EXPECT_TRUE(root.autoFillBackground());
}

TEST_F(DSKitTest, AnInsetCardHoldsItsContentInsideThePadding)
{
    auto* content = new QLabel("inside");
    DSInsetCard card(8, QColor(200, 0, 0), QColor(0, 200, 0), QMargins(10, 10, 10, 10), content);
    KestrovaneAppearance::hostingView(&card);
    card.resize(200, 80);
    card.show();
    QApplication::processEvents();
    EXPECT_EQ(content->geometry(), QRect(10, 10, 180, 60));
    const auto image = card.grab().toImage();
    EXPECT_EQ(image.pixelColor(100, 5).rgb(), QColor(200, 0, 0).rgb());
    // Corners outside the rounded plate show the window behind.
    EXPECT_NE(image.pixelColor(0, 0).rgb(), QColor(200, 0, 0).rgb());
}

TEST_F(DSKitTest, TonesColourTheirPlatesFromTheirSystemColour)
{
    using DS::Tone;
    using DS::Colors::System;
    struct Case {
        std::string name;
        Tone tone;
        System base;
    };
    for (const auto& test : std::vector<Case> { { "info", Tone::info, System::controlAccent }, { "success", Tone::success, System::green },
             { "warning", Tone::warning, System::orange }, { "danger", Tone::danger, System::red } }) {
        SCOPED_TRACE(test.name);
        const auto base = DS::Colors::resolveForDarkAppearance(test.base);
        EXPECT_EQ(DS::foreground(test.tone), base);
        EXPECT_EQ(DS::fill(test.tone), DS::Colors::withOpacity(base, 0.12));
        EXPECT_EQ(DS::stroke(test.tone), DS::Colors::withOpacity(base, 0.28));
    }
    EXPECT_EQ(DS::foreground(Tone::neutral), DS::Colors::resolveForDarkAppearance(System::secondaryLabel));
    // The neutral border is the separator at 0.3 and its fill the neutral wash at 0.35: opacities multiply.
    EXPECT_DOUBLE_EQ(DS::stroke(Tone::neutral).a, DS::Colors::resolveForDarkAppearance(System::separator).a * 0.3);
    EXPECT_EQ(DS::fill(Tone::neutral), DS::Colors::withOpacity(DS::Colors::neutralWash(), 0.35));

    // A reference colour stands in for the info tone only.
    const QColor reference(20, 200, 120);
    EXPECT_EQ(DS::colors(Tone::info, reference).foreground, reference);
    EXPECT_NEAR(DS::colors(Tone::info, reference).fill.alphaF(), 0.12, 0.005);
    EXPECT_EQ(DS::colors(Tone::success, reference).foreground, DS::Colors::toQColor(DS::foreground(Tone::success)));
}

TEST_F(DSKitTest, ATruncatedLabelKeepsItsLinesAndTheEndsOfItsText)
{
    QFont font;
    font.setPixelSize(13);
    const QString name = "A very long recording name that will not fit in the space it is given at all.mp4";
    const int width = QFontMetrics(font).horizontalAdvance(name) / 3;
    struct Case {
        int lines;
        Qt::TextElideMode mode;
        bool keepsStart;
        bool keepsEnd;
    };
    for (const auto& test : std::vector<Case> { { 1, Qt::ElideMiddle, true, true }, { 2, Qt::ElideMiddle, true, true },
             { 2, Qt::ElideRight, true, false }, { 2, Qt::ElideLeft, false, true } }) {
        SCOPED_TRACE(std::to_string(test.lines) + " lines, mode " + std::to_string(test.mode));
        const auto shown = DSTruncatedLabel::fitted(name, font, width, test.lines, test.mode);
        EXPECT_TRUE(shown.contains(QChar(0x2026)));
        EXPECT_EQ(shown.startsWith("A very"), test.keepsStart);
        EXPECT_EQ(shown.endsWith("all.mp4"), test.keepsEnd);
        DSTruncatedLabel label(name, font, Qt::white, test.lines, test.mode);
        EXPECT_EQ(label.heightForWidth(width), QFontMetrics(font).lineSpacing() * test.lines);
        EXPECT_EQ(label.text(), name);
    }
    EXPECT_EQ(DSTruncatedLabel::fitted("short.mp4", font, 400, 2, Qt::ElideMiddle), "short.mp4");
}

TEST_F(DSKitTest, MessagesAndBadgesShowTheirTextAsItIs)
{
    DSInlineMessage message("<b>not bold</b>", "exclamationmark.circle", DS::Tone::warning);
    message.resize(200, message.heightForWidth(200));
    const int oneLine = message.sizeHint().height();
    message.setMessage("<b>" + QString("word ").repeated(40) + "</b>");
    EXPECT_EQ(message.message(), "<b>" + QString("word ").repeated(40) + "</b>");
    EXPECT_GT(message.layout()->heightForWidth(200), oneLine);
    for (auto* label : message.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText);

    DSStateBadge badge("<i>Reviewed</i>", "checkmark", DS::Tone::neutral);
    for (auto* label : badge.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(badge.accessibleName(), "<i>Reviewed</i>");
}

TEST_F(DSKitTest, ASpinnerTurnsOnlyWhileShown)
{
    QWidget window;
    auto* spinner = new DSSpinner(12, Qt::white, &window);
    EXPECT_FALSE(spinner->isAnimating());
    window.show();
    EXPECT_TRUE(spinner->isAnimating());
    spinner->hide();
    EXPECT_FALSE(spinner->isAnimating());
}

}
}
