#include "app/render/annotations/AnnotationTextLayout.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

namespace annotationTextLayoutTests {

using namespace kestrovane;

namespace {

std::u16string sampleOf(std::u16string_view text)
{
    return std::u16string(AnnotationTextLayout::referenceSample(text));
}

}

TEST(AnnotationTextLayout, ReferenceSampleFollowsTheScriptsInTheText)
{
    struct Case {
        const char* name;
        std::u16string text;
        std::u16string sample;
    };
    const Case cases[] = {
        { "Latin only", u"Hello", u"HgjQy" },
        { "Latin with kana", u"Helloこんにちは", u"Hgjあ亜" },
        { "kanji only", u"漢字", u"あ亜ア" },
        { "digits only", u"12:30", u"Hgjあ" },
        { "empty", u"", u"Hgjあ" },
        { "accented Latin", u"é", u"HgjQy" },
        { "an emoji is neither", u"\U0001F600", u"Hgjあ" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(sampleOf(testCase.text), testCase.sample);
    }
}

TEST(AnnotationTextLayout, AnEmptyTextIsLaidOutAsOneSpaceOfNoWidth)
{
    AnnotationTextLayout empty("", 20, Qt::black, true);
    EXPECT_EQ(empty.textWidth(), 0);
    EXPECT_EQ(empty.laidOutText(), QStringLiteral(" "));
    // Measured on "Hgjあ", the same as a text of digits.
    AnnotationTextLayout digits("42", 20, Qt::black, true);
    EXPECT_EQ(empty.glyphBounds(), digits.glyphBounds());
    EXPECT_FALSE(empty.glyphBounds().isEmpty());
}

TEST(AnnotationTextLayout, MetricsAreWholePixels)
{
    AnnotationTextLayout layout("Kestrel", 23.5, Qt::black, false);
    for (double metric : { layout.textWidth(), layout.lineHeight(), layout.ascent(), layout.descent(), layout.leading() }) {
        EXPECT_EQ(metric, std::ceil(metric));
        EXPECT_GE(metric, 0);
    }
    EXPECT_GT(layout.textWidth(), 0);
    EXPECT_GE(layout.lineHeight(), std::ceil(23.5));
    EXPECT_GE(layout.lineHeight(), layout.ascent() + layout.descent() + layout.leading());
    // Glyph bounds are y up about the baseline: capitals rise above it.
    EXPECT_GT(layout.glyphBounds().bottom(), 0);
    EXPECT_EQ(layout.glyphBounds().left(), std::floor(layout.glyphBounds().left()));
    EXPECT_EQ(layout.font().pointSizeF(), 23.5);
    EXPECT_EQ(layout.font().weight(), QFont::DemiBold);
}

TEST(AnnotationTextLayout, AMeasuringTextWithoutInkFallsBackToTheLineBox)
{
    AnnotationTextLayout spaces("   ", 20, Qt::black, false);
    EXPECT_EQ(spaces.glyphBounds(), QRectF(0, -spaces.descent(), std::max(1.0, spaces.textWidth()), spaces.lineHeight()));
    AnnotationTextLayout empty("", 20, Qt::black, false);
    EXPECT_EQ(empty.glyphBounds(), QRectF(0, -empty.descent(), 1, empty.lineHeight()));
}

TEST(AnnotationTextLayout, CaretPositionsCountUTF16Units)
{
    AnnotationTextLayout layout("ab\U0001F600c", 20, Qt::black, false);
    int length = static_cast<int>(layout.laidOutText().size());
    ASSERT_EQ(length, 5);
    EXPECT_EQ(layout.textWidth(-1), 0);
    EXPECT_EQ(layout.textWidth(0), 0);
    EXPECT_EQ(layout.textWidth(length), layout.textWidth());
    EXPECT_EQ(layout.textWidth(length + 3), layout.textWidth());
    double afterB = layout.textWidth(2);
    EXPECT_GT(afterB, layout.textWidth(1));
    EXPECT_LT(afterB, layout.textWidth());

    EXPECT_EQ(layout.utf16Offset(-5), 0);
    EXPECT_EQ(layout.utf16Offset(0), 0);
    EXPECT_EQ(layout.utf16Offset(layout.textWidth()), length);
    EXPECT_EQ(layout.utf16Offset(afterB - 0.5), 2);
    EXPECT_EQ(layout.utf16Offset(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(AnnotationTextLayout, AnEmptyTextHitsAfterItsSpace)
{
    AnnotationTextLayout empty("", 20, Qt::black, false);
    for (int offset : { -1, 0, 1, 2 })
        EXPECT_EQ(empty.textWidth(offset), 0);
    for (double x : { 0.1, 5.0, 500.0 })
        EXPECT_EQ(empty.utf16Offset(x), 1);
    EXPECT_EQ(empty.utf16Offset(0), 0);
}

TEST(AnnotationTextLayout, TheVisualCentreOriginCentresTheGlyphs)
{
    AnnotationTextLayout layout("7", 40, Qt::white, false);
    QPointF centre(100, 80);
    QPointF origin = layout.visualCenterOrigin(centre);
    QImage image(200, 160, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        layout.draw(painter, origin);
    }
    // The inked pixels are centred on the point to within the whole-pixel rounding of the bounds.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    ASSERT_GE(right, left);
    EXPECT_NEAR((left + right + 1) / 2.0, centre.x(), 1.5);
    EXPECT_NEAR((top + bottom + 1) / 2.0, centre.y(), 1.5);
    EXPECT_TRUE(layout.drawnRect(origin).contains(QRectF(left, top, right - left + 1, bottom - top + 1).adjusted(1, 1, -1, -1)));
}

TEST(AnnotationTextLayout, EditingHitRectsFrameTheText)
{
    AnnotationTextLayout layout("Note", 20, Qt::black, false);
    QPointF at(50, 40);
    QRectF withBackground = layout.editingHitRect(at, true);
    EXPECT_DOUBLE_EQ(withBackground.left(), 50 - 7 - 8);
    EXPECT_DOUBLE_EQ(withBackground.top(), 40 - 4 - 8);
    EXPECT_DOUBLE_EQ(withBackground.width(), layout.textWidth() + 14 + 16);
    EXPECT_DOUBLE_EQ(withBackground.height(), layout.lineHeight() + 8 + 16);
    QRectF plain = layout.editingHitRect(at, false);
    EXPECT_DOUBLE_EQ(plain.left(), 42);
    EXPECT_DOUBLE_EQ(plain.width(), std::max(layout.textWidth() + 12, 60.0) + 16);
    EXPECT_DOUBLE_EQ(plain.height(), layout.lineHeight() + 19);
}

TEST(AnnotationTextLayout, ColourKeysTellModelsAndBitsApart)
{
    auto key = &AnnotationTextLayout::colorKey;
    EXPECT_EQ(key(QColor::fromRgbF(0.5f, 0.25f, 0.125f)), key(QColor::fromRgbF(0.5f, 0.25f, 0.125f)));
    EXPECT_NE(key(QColor::fromRgbF(0.5f, 0.25f, 0.125f)), key(QColor::fromHsvF(0.5f, 0.25f, 0.125f)));
    EXPECT_NE(key(QColor::fromRgbF(0.5f, 0.25f, 0.125f)), key(QColor::fromRgbF(0.5f, 0.25f, 0.126f)));
    EXPECT_EQ(key(QColor()).space, "nil");
    EXPECT_TRUE(key(QColor()).components.empty());
    EXPECT_EQ(key(QColor::fromCmykF(0.1f, 0.2f, 0.3f, 0.4f)).components.size(), 5u);
}

TEST(AnnotationTextLayout, TheCacheReusesLayoutsAndClearsWholesaleWhenFull)
{
    auto first = AnnotationTextLayout::cached("cache probe", 18, Qt::red, true);
    EXPECT_EQ(AnnotationTextLayout::cached("cache probe", 18, Qt::red, true), first);
    EXPECT_NE(AnnotationTextLayout::cached("cache probe", std::nextafter(18.0, 19.0), Qt::red, true), first);
    EXPECT_NE(AnnotationTextLayout::cached("cache probe", 18, QColor::fromHsvF(0, 1, 1), true), first);
    EXPECT_NE(AnnotationTextLayout::cached("cache probe", 18, Qt::red, false), first);

    // Fill the cache to exactly its limit, then insert once more.
    for (int index = 0; AnnotationTextLayout::cachedLayoutCount() < AnnotationTextLayout::cacheLimit; ++index)
        AnnotationTextLayout::cached("filler " + std::to_string(index), 12, Qt::black, false);
    ASSERT_EQ(AnnotationTextLayout::cachedLayoutCount(), AnnotationTextLayout::cacheLimit);
    auto fresh = AnnotationTextLayout::cached("the one after", 12, Qt::black, false);
    EXPECT_EQ(AnnotationTextLayout::cachedLayoutCount(), 1u);
    EXPECT_EQ(AnnotationTextLayout::cached("the one after", 12, Qt::black, false), fresh);
    EXPECT_NE(AnnotationTextLayout::cached("cache probe", 18, Qt::red, true), first);
}


// A layout's glyphs hold fonts of the thread that laid it out: another thread, an export's worker, lays
// out and draws its own, and this thread's stays its own after that thread has ended.
TEST(AnnotationTextLayout, EachThreadDrawsTheLayoutsItLaidOut)
{
    const auto here = AnnotationTextLayout::cached("thread probe", 20, Qt::white, true);
    bool sharedWithWorker = true;
    int workerInk = 0;
    std::thread([&] {
        const auto there = AnnotationTextLayout::cached("thread probe", 20, Qt::white, true);
        sharedWithWorker = there == here;
        EXPECT_EQ(AnnotationTextLayout::cached("thread probe", 20, Qt::white, true), there);
        QImage image(200, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        there->draw(painter, { 4, 4 });
        painter.end();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                workerInk += qAlpha(image.pixel(x, y)) > 128;
    }).join();
    EXPECT_FALSE(sharedWithWorker);
    EXPECT_GT(workerInk, 20);
    EXPECT_EQ(AnnotationTextLayout::cached("thread probe", 20, Qt::white, true), here);
}

}
