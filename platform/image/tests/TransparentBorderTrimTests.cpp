#include "platform/image/TransparentBorderTrim.h"

#include "platform/image/AlphaBounds.h"
#include "platform/image/ImageFormat.h"
#include "platform/log/Log.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <ctime>
#include <mutex>
#include <regex>
#include <thread>
#include <vector>

namespace transparentBorderTrimTests {

using namespace kestrovane;
using kestrovane::test::TemporaryDirectory;

namespace {

// A transparent picture with an opaque block.
QImage withBlock(QSize size, QRect block, int alpha = 255)
{
    QImage image(size, imagePixelFormat);
    image.fill(Qt::transparent);
    for (int y = block.top(); y <= block.bottom(); ++y) {
        for (int x = block.left(); x <= block.right(); ++x)
            image.setPixelColor(x, y, QColor(200, 40, 10, alpha));
    }
    return image;
}

// A key of a file that does not exist, unique to the number.
ScreenshotTransparentTrimCacheKey key(int number, int width = 100, int height = 80)
{
    return { "/trim-tests/" + std::to_string(number) + ".png", 1000 + number, 1.5, width, height };
}

struct TrimLines {
    std::mutex lock;
    std::vector<LogRecord> lines;
    ScopedLogCapture capture { [this](const LogRecord& record) {
        std::scoped_lock guard(lock);
        if (record.category == "ScreenshotPreviewImages")
            lines.push_back(record);
    } };

    std::string field(std::size_t line, const std::string& name)
    {
        for (const auto& [key, value] : lines.at(line).fields) {
            if (key == name)
                return value;
        }
        return "<absent>";
    }
};

}

TEST(TransparentBorderTrim, AnInnerBlockIsCutToExactlyThatBlock)
{
    TrimLines logged;
    const QImage source = withBlock({ 100, 80 }, { 5, 10, 20, 10 });
    QImage trimmed = trimTransparentBorder(source);
    EXPECT_EQ(trimmed.size(), QSize(20, 10));
    EXPECT_EQ(trimmed.pixel(0, 0), source.pixel(5, 10));
    EXPECT_EQ(trimmed.pixel(19, 9), source.pixel(24, 19));
    EXPECT_EQ(qAlpha(trimmed.pixel(19, 9)), 255);
    // The crop shares the source's rows until it is written to.
    trimmed.setPixel(0, 0, 0);
    EXPECT_EQ(qAlpha(source.pixel(5, 10)), 255);
    ASSERT_EQ(logged.lines.size(), 1u);
    EXPECT_EQ(logged.lines[0].level, LogLevel::info);
    EXPECT_TRUE(std::regex_match(logged.lines[0].message, std::regex("trimTransparentBorder cache=none elapsed=[0-9]+\\.[0-9]+ms input=100x80 output=20x10 changed=true"))) << logged.lines[0].message;
    EXPECT_EQ(logged.field(0, "cache"), "none");
    EXPECT_EQ(logged.field(0, "changed"), "true");
    EXPECT_EQ(logged.field(0, "outputWidth"), "20");
    const std::string elapsed = logged.field(0, "elapsed");
    EXPECT_EQ(elapsed.size() - elapsed.find('.'), 3u) << "two decimals: " << elapsed;
}

TEST(TransparentBorderTrim, AnyAlphaIsContentAndOpaqueCornersKeepTheSize)
{
    struct Case {
        std::string name;
        QImage image;
        QSize size;
    };
    QImage corners = withBlock({ 50, 40 }, { 0, 0, 1, 1 });
    corners.setPixelColor(49, 39, QColor(1, 2, 3, 255));
    QImage alphaOnly(30, 20, QImage::Format_Alpha8);
    alphaOnly.fill(0);
    alphaOnly.setPixel(3, 4, qRgba(0, 0, 0, 9));
    const Case cases[] = {
        { "alpha 1", withBlock({ 60, 60 }, { 30, 31, 2, 3 }, 1), { 2, 3 } },
        { "opaque corners", corners, { 50, 40 } },
        { "alpha only", alphaOnly, { 1, 1 } },
        { "one row", withBlock({ 1, 1 }, { 0, 0, 1, 1 }), { 1, 1 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(trimTransparentBorder(testCase.image).size(), testCase.size);
    }
    TrimLines logged;
    const QImage same = trimTransparentBorder(corners);
    EXPECT_EQ(same.cacheKey(), corners.cacheKey()) << "the very picture, not a copy";
    ASSERT_EQ(logged.lines.size(), 1u);
    EXPECT_EQ(logged.field(0, "changed"), "false");
}

TEST(TransparentBorderTrim, PicturesWithoutAlphaOrSizeOrContentComeBackUnchangedWithoutALogLine)
{
    TrimLines logged;
    QImage opaque(40, 30, QImage::Format_RGB32);
    opaque.fill(Qt::green);
    EXPECT_EQ(trimTransparentBorder(opaque).cacheKey(), opaque.cacheKey());
    EXPECT_TRUE(trimTransparentBorder(QImage()).isNull());
    const QImage clear = withBlock({ 40, 30 }, {});
    EXPECT_EQ(trimTransparentBorder(clear).cacheKey(), clear.cacheKey());
    EXPECT_TRUE(logged.lines.empty());
}

TEST(TransparentBorderTrim, AFullyTransparentPictureCachesItsWholeRectangleAndTheNextTrimIsAHit)
{
    const QImage clear = withBlock({ 100, 80 }, {});
    const auto transparentKey = key(100);
    TrimLines logged;
    EXPECT_EQ(trimTransparentBorder(clear, transparentKey).size(), QSize(100, 80));
    EXPECT_TRUE(logged.lines.empty());
    // A hit reads no pixel: a picture that would trim otherwise keeps the cached whole rectangle.
    const QImage block = withBlock({ 100, 80 }, { 10, 10, 5, 5 });
    EXPECT_EQ(trimTransparentBorder(block, transparentKey).size(), QSize(100, 80));
    ASSERT_EQ(logged.lines.size(), 1u);
    EXPECT_TRUE(std::regex_match(logged.lines[0].message, std::regex("trimTransparentBorder cache=hit elapsed=[0-9]+\\.[0-9]+ms input=100x80 output=100x80 changed=false"))) << logged.lines[0].message;
    EXPECT_EQ(logged.field(0, "changed"), "false");
    EXPECT_EQ(logged.field(0, "cache"), "<absent>");

    const auto blockKey = key(101);
    EXPECT_EQ(trimTransparentBorder(block, blockKey).size(), QSize(5, 5));
    EXPECT_EQ(logged.field(1, "cache"), "miss");
    EXPECT_EQ(trimTransparentBorder(block, blockKey).size(), QSize(5, 5));
    EXPECT_EQ(logged.lines.at(2).message.substr(0, 31), "trimTransparentBorder cache=hit");
}

TEST(TransparentBorderTrim, AStoppedTrimComesBackUnchanged)
{
    const QImage block = withBlock({ 100, 100 }, { 10, 10, 5, 5 });
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_EQ(trimTransparentBorder(block, std::nullopt, stopped.get_token()).size(), QSize(100, 100));
    EXPECT_FALSE(alphaContentBounds(block, stopped.get_token()));
    EXPECT_EQ(alphaContentBounds(block), QRect(10, 10, 5, 5));
}

TEST(TransparentBorderTrim, TheCacheEvictsByFirstInsertionAfterThirtyTwoKeys)
{
    const QImage block = withBlock({ 100, 80 }, { 10, 10, 5, 5 });
    const QImage other = withBlock({ 100, 80 }, { 20, 20, 3, 3 });
    // Fill with 32 keys of this test; the first is looked up, then stored again: neither moves it.
    for (int number = 0; number < 32; ++number)
        trimTransparentBorder(block, key(200 + number));
    EXPECT_EQ(trimTransparentBorder(other, key(200)).size(), QSize(5, 5)) << "a hit";
    trimTransparentBorder(block, key(231));
    trimTransparentBorder(block, key(232));
    // The 33rd key evicted the first: a scan of the other picture now.
    EXPECT_EQ(trimTransparentBorder(other, key(200)).size(), QSize(3, 3));
    EXPECT_EQ(trimTransparentBorder(other, key(202)).size(), QSize(5, 5)) << "still cached";
}

TEST(TransparentBorderTrim, AKeyNamesOneVersionOfAFile)
{
    TemporaryDirectory folder;
    const auto path = folder / "capture.png";
    test::writeFile(path, "first");
    const QImage block = withBlock({ 100, 80 }, { 10, 10, 5, 5 });
    const auto first = ScreenshotTransparentTrimCacheKey::sourceImage(folder / "." / "capture.png", block);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->sourcePath, path.string());
    EXPECT_EQ(first->fileSize, 5);
    EXPECT_EQ(first->width, 100);
    EXPECT_EQ(first->height, 80);
    EXPECT_LT(first->modifiedAt, double(std::time(nullptr)) - 978307200 + 5);
    EXPECT_GT(first->modifiedAt, double(std::time(nullptr)) - 978307200 - 60);
    EXPECT_EQ(trimTransparentBorder(block, first).size(), QSize(5, 5));

    test::writeFile(path, "rewritten");
    const auto second = ScreenshotTransparentTrimCacheKey::sourceImage(path, block);
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *first);
    EXPECT_NE(std::hash<ScreenshotTransparentTrimCacheKey>()(*second), std::hash<ScreenshotTransparentTrimCacheKey>()(*first));
    const QImage other = withBlock({ 100, 80 }, { 20, 20, 3, 3 });
    EXPECT_EQ(trimTransparentBorder(other, second).size(), QSize(3, 3)) << "a miss";
    EXPECT_FALSE(ScreenshotTransparentTrimCacheKey::sourceImage(folder / "missing.png", block));
}

TEST(TransparentBorderTrim, TwoThreadsTrimmingOneKeyBothGetTheCrop)
{
    const QImage block = withBlock({ 400, 300 }, { 100, 50, 20, 10 });
    const auto shared = key(300, 400, 300);
    QSize sizes[2];
    std::thread first([&] { sizes[0] = trimTransparentBorder(block, shared).size(); });
    std::thread second([&] { sizes[1] = trimTransparentBorder(block, shared).size(); });
    first.join();
    second.join();
    EXPECT_EQ(sizes[0], QSize(20, 10));
    EXPECT_EQ(sizes[1], QSize(20, 10));
    EXPECT_EQ(trimTransparentBorder(withBlock({ 400, 300 }, { 1, 1, 1, 1 }), shared).size(), QSize(20, 10)) << "one rectangle stored";
}

}

namespace transparentBorderTrimTests {

TEST(TransparentBorderTrim, APictureIsFullyOpaqueOnlyWhenEveryPixelHasFullAlpha)
{
    QImage rgb(6, 4, QImage::Format_RGB32);
    rgb.fill(QColor(10, 20, 30));
    QImage rgba(6, 4, QImage::Format_RGBA8888);
    rgba.fill(QColor(10, 20, 30));
    QImage rgbaWithHole = rgba;
    rgbaWithHole.setPixelColor(5, 3, QColor(10, 20, 30, 254));
    const struct {
        const char* name;
        QImage picture;
        bool opaque;
    } cases[] = {
        { "null", QImage(), false },
        { "no alpha channel", rgb, true },
        { "opaque block filling it", withBlock({ 7, 5 }, { 0, 0, 7, 5 }), true },
        { "one pixel short of full alpha", withBlock({ 7, 5 }, { 0, 0, 7, 5 }, 254), false },
        { "a transparent margin", withBlock({ 7, 5 }, { 1, 0, 6, 5 }), false },
        { "another layout, opaque", rgba, true },
        { "another layout, its last pixel not", rgbaWithHole, false },
    };
    for (const auto& test : cases)
        EXPECT_EQ(isFullyOpaque(test.picture), test.opaque) << test.name;
}

TEST(TransparentBorderTrim, APartOfAPictureIsFullyOpaqueWhenEveryPixelWithinItHasFullAlpha)
{
    // Opaque from column 1 on, a clear column 0.
    const QImage margin = withBlock({ 7, 5 }, { 1, 0, 6, 5 });
    QImage rgbaWithHole(6, 4, QImage::Format_RGBA8888);
    rgbaWithHole.fill(QColor(10, 20, 30));
    rgbaWithHole.setPixelColor(5, 3, QColor(10, 20, 30, 0));
    const struct {
        const char* name;
        QImage picture;
        QRect within;
        bool opaque;
    } cases[] = {
        { "the opaque part", margin, { 1, 0, 6, 5 }, true },
        { "a part reaching the clear column", margin, { 0, 2, 3, 2 }, false },
        { "cut to the picture", margin, { 1, -4, 60, 60 }, true },
        { "a part beside the picture", margin, { 20, 0, 4, 4 }, true },
        { "an empty part", margin, { 0, 0, 0, 5 }, true },
        { "another layout, away from its hole", rgbaWithHole, { 0, 0, 5, 4 }, true },
        { "another layout, over its hole", rgbaWithHole, { 4, 2, 2, 2 }, false },
        { "null", QImage(), { 0, 0, 4, 4 }, false },
    };
    for (const auto& test : cases)
        EXPECT_EQ(isFullyOpaque(test.picture, test.within), test.opaque) << test.name;
}

}
