#include "app/ui/editor/timeline/TimelineRuler.h"
#include "tests/support/OwnedApplicationTest.h"
#include "tests/support/ScreenshotFolder.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kestrovane::TimelineRulerTests {

struct TimelineRulerTest : test::OwnedApplicationTest { };

QStringList texts(const TimelineRuler::Layout& layout)
{
    QStringList result;
    for (const auto& label : layout.labels)
        result << label.text;
    return result;
}

// A font whose "00:00" is about the given width, so that labels crowd as the test needs.
QFont fontWithLabelWidth(double width)
{
    QFont font;
    for (int size = 8; size < 400; ++size) {
        font.setPixelSize(size);
        if (QFontMetricsF(font).horizontalAdvance("00:00") >= width)
            return font;
    }
    return font;
}

QImage paintedRuler(const TimelineRuler::Inputs& inputs, QSize size, double scale)
{
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    TimelineRuler::paint(painter, inputs, size, scale);
    return image;
}

int alphaAt(const QImage& image, double x, double y, double scale)
{
    return qAlpha(image.pixel(static_cast<int>(x * scale), static_cast<int>(y * scale)));
}

TEST_F(TimelineRulerTest, LabelsStartInsetArePushedFromTheRightEdgeAndThinned)
{
    // Ten seconds across 1000 points: a major tick each second.
    const TimelineRuler::Inputs inputs { 10, 100, 1000, 0, 1000 };
    const QFontMetricsF caption(QFont("", 11));
    const auto plain = TimelineRuler::layout(inputs, { 1000, 38 }, 1, caption);
    ASSERT_EQ(texts(plain), (QStringList { "00:00", "00:01", "00:02", "00:03", "00:04", "00:05", "00:06", "00:07", "00:08", "00:09", "00:10" }));
    // The start label sits inside the window's inset, not beside its tick at 0.
    EXPECT_DOUBLE_EQ(plain.labels.front().frame.left(), 8);
    EXPECT_DOUBLE_EQ(plain.labels[3].frame.left(), 304);
    EXPECT_DOUBLE_EQ(plain.labels[3].frame.top(), 8);
    // The label of the end would run past the window: it ends 8 points before the window's edge.
    EXPECT_DOUBLE_EQ(plain.labels.back().frame.right(), 992);

    // Labels about 130 points wide: every other one crowds its predecessor, and the pushed end label
    // would come within 8 points of the one at 8 s.
    const QFontMetricsF wide(fontWithLabelWidth(130));
    const auto thinned = TimelineRuler::layout(inputs, { 1000, 38 }, 1, wide);
    EXPECT_EQ(texts(thinned), (QStringList { "00:00", "00:02", "00:04", "00:06", "00:08" }));
    for (std::size_t index = 1; index < thinned.labels.size(); ++index)
        EXPECT_GE(thinned.labels[index].frame.left(), thinned.labels[index - 1].frame.right() + 8);

    // Scrolled: the first label in view is inset from the window's edge, not from the content's.
    const auto scrolled = TimelineRuler::layout({ 10, 100, 1000, 250, 500 }, { 1000, 38 }, 1, caption);
    ASSERT_FALSE(scrolled.labels.empty());
    EXPECT_EQ(scrolled.labels.front().text, "00:03");
    EXPECT_DOUBLE_EQ(scrolled.labels.front().frame.left(), 304);
    EXPECT_LE(scrolled.labels.back().frame.right(), 742);
}

TEST_F(TimelineRulerTest, DotsTakeTheirKindsRadiusAndSnapToHalfPointsAtScaleTwo)
{
    // 100.25 points a second: the tick at 1 s lies at 100.25.
    const TimelineRuler::Inputs inputs { 10, 100.25, 1002.5, 0, 1002.5 };
    const QFontMetricsF caption(QFont("", 11));
    struct Case {
        double scale;
        double majorX;
        double majorY;
        double minorY;
        double labelLeft;
    };
    const std::vector<Case> cases { { 2, 100.5, 35.5, 36, 104.5 }, { 1, 100, 35, 36, 104 }, { 0, 100.25, 35.25, 35.9, 104.25 } };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.scale);
        const auto layout = TimelineRuler::layout(inputs, { 1002.5, 38 }, item.scale, caption);
        const auto major = std::find_if(layout.dots.begin(), layout.dots.end(), [](const auto& dot) { return dot.centre.x() > 99 && dot.centre.x() < 101; });
        ASSERT_NE(major, layout.dots.end());
        EXPECT_DOUBLE_EQ(major->centre.x(), item.majorX);
        EXPECT_DOUBLE_EQ(major->centre.y(), item.majorY);
        EXPECT_DOUBLE_EQ(major->radius, 1.75);
        EXPECT_DOUBLE_EQ(major->opacity, 0.48);
        EXPECT_DOUBLE_EQ(layout.dots[1].radius, 1.1);
        EXPECT_DOUBLE_EQ(layout.dots[1].opacity, 0.3);
        EXPECT_DOUBLE_EQ(layout.dots[1].centre.y(), item.minorY);
        EXPECT_DOUBLE_EQ(layout.labels[1].frame.left(), item.labelLeft);
    }
    // The end is a large dot without a label.
    const auto ending = TimelineRuler::layout({ 10.5, 100, 1050, 0, 1050 }, { 1050, 38 }, 1, caption);
    EXPECT_DOUBLE_EQ(ending.dots.back().centre.x(), 1050);
    EXPECT_DOUBLE_EQ(ending.dots.back().radius, 1.75);
    EXPECT_EQ(ending.labels.back().text, "00:10");
}

TEST_F(TimelineRulerTest, PaintsTheHairlineDotsAndLabelsAndOnlyTheHairlineWhenEmpty)
{
    const double scale = 2;
    const TimelineRuler::Inputs inputs { 12.3, 100, 1230, 0, 800 };
    const auto image = paintedRuler(inputs, { 1230, 38 }, scale);
    const auto folder = test::screenshotFolder() / "timeline";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(image.save(QString::fromStdString((folder / "ruler.png").string())));

    // The hairline's lower half lies in the ruler's last pixel row.
    EXPECT_GT(alphaAt(image, 600, 37.75, scale), 0);
    // A major dot at 1 s (x 100), a minor one at 1.2 s, nothing between them.
    EXPECT_GT(alphaAt(image, 100, 35.25, scale), 0);
    EXPECT_GT(alphaAt(image, 120, 35.9, scale), 0);
    EXPECT_EQ(alphaAt(image, 110, 35.5, scale), 0);
    // The 00:01 label beside its tick, and nothing painted past the visible window.
    int labelInk = 0;
    for (int x = 104; x < 130; ++x)
        for (int y = 9; y < 20; ++y)
            labelInk += alphaAt(image, x, y, scale) > 0;
    EXPECT_GT(labelInk, 10);
    for (int x = 810; x < 1230; x += 7)
        EXPECT_EQ(alphaAt(image, x, 35.25, scale), 0) << x;

    const auto empty = paintedRuler({ 0, 100, 1230, 0, 800 }, { 1230, 38 }, scale);
    EXPECT_GT(alphaAt(empty, 600, 37.75, scale), 0);
    for (int x = 0; x < 1230; x += 3)
        for (double y : { 12.0, 35.25 })
            EXPECT_EQ(alphaAt(empty, x, y, scale), 0) << x;
}

}
