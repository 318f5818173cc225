#include "app/ui/editor/preview/VideoPlayerView.h"
#include "app/ui/editor/preview/tests/PreviewTestSupport.h"
#include "tests/support/ScreenshotFolder.h"

#include <QPainter>

#include <filesystem>

namespace kestrovane::VideoPlayerViewTests {

using namespace kestrovane::test;

const QColor marker(255, 0, 255);

struct VideoPlayerViewTest : ::testing::Test {
    PreviewApplication application;
    PlayerRig rig;
    ManualDisplayLinks links;

    VideoPlayerView::Environment environment()
    {
        return { .executor = &rig.surroundings.executor, .makeTicker = links.factory() };
    }

    // The view drawn over the marker colour, which shows where it leaves the background clear.
    static QImage rendered(VideoPlayerView& view)
    {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(marker);
        QPainter painter(&image);
        view.render(&painter, {}, {}, QWidget::DrawChildren);
        return image;
    }

    static void save(const QImage& image, const char* name)
    {
        const auto folder = test::screenshotFolder() / "preview";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(image.save(QString::fromStdString((folder / name).string())));
    }
};

TEST_F(VideoPlayerViewTest, FitLetterboxesFillCropsAndResizeStretches)
{
    // Blue on the left, red on the right, twice as wide as high.
    writeClip(rig.folder / "halves.mov", { .width = 64, .height = 32, .frameTimes = evenFrameTimes(1, 10),
        .paint = [](std::size_t, RgbaPicture& picture) {
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x) {
                    auto* pixel = &picture.bytes[static_cast<std::size_t>((y * picture.width + x) * 4)];
                    pixel[0] = x < 32 ? 0 : 255;
                    pixel[1] = 0;
                    pixel[2] = x < 32 ? 255 : 0;
                    pixel[3] = 255;
                }
        } });
    const auto item = std::make_shared<PreviewPlayerItem>(PreviewPlayerItem::SourceFile { (rig.folder / "halves.mov").string(), {} });
    VideoPlayerView view(rig.player.get(), VideoGravity::resizeAspect, environment());
    view.resize(100, 100);
    view.show();
    rig.player->insert(item, nullptr);
    ASSERT_TRUE(rig.waitFor([&] { return item->status() == PreviewPlayerItem::Status::readyToPlay; }));
    rig.seek(0);
    ASSERT_TRUE(rig.waitFor([&] { return view.shownItemTime().has_value(); }));

    const QImage fit = rendered(view);
    save(fit, "video-player-view-fit.png");
    EXPECT_EQ(fit.pixelColor(50, 10), marker);
    EXPECT_EQ(fit.pixelColor(50, 90), marker);
    EXPECT_EQ(fit.pixelColor(20, 50), QColor(0, 0, 255));
    EXPECT_EQ(fit.pixelColor(80, 50), QColor(255, 0, 0));

    view.updateView(rig.player.get(), VideoGravity::resizeAspectFill);
    EXPECT_EQ(view.videoGravity(), VideoGravity::resizeAspectFill);
    const QImage fill = rendered(view);
    save(fill, "video-player-view-fill.png");
    // Covered top to bottom; only the middle half of the picture fits across.
    EXPECT_EQ(fill.pixelColor(30, 2), QColor(0, 0, 255));
    EXPECT_EQ(fill.pixelColor(70, 97), QColor(255, 0, 0));
    EXPECT_EQ(fill.pixelColor(2, 50), QColor(0, 0, 255));
    EXPECT_EQ(fill.pixelColor(97, 97), QColor(255, 0, 0));

    view.updateView(rig.player.get(), VideoGravity::resize);
    const QImage stretched = rendered(view);
    EXPECT_EQ(stretched.pixelColor(2, 2), QColor(0, 0, 255));
    EXPECT_EQ(stretched.pixelColor(97, 97), QColor(255, 0, 0));
}

TEST_F(VideoPlayerViewTest, PlayingAdvancesWithTheTicksAndPausedStaysPut)
{
    VideoPlayerView view(rig.player.get(), VideoGravity::resizeAspect, environment());
    view.resize(64, 32);
    view.show();
    rig.insertReadyItem();
    rig.seek(0);
    ASSERT_TRUE(rig.waitFor([&] { return view.shownItemTime().has_value(); }));
    EXPECT_FALSE(view.isTicking());

    rig.player->play();
    std::vector<double> shown;
    rig.playOn(1.0, [&](double hostTime) {
        links.tick(hostTime);
        if (const auto time = view.shownItemTime(); time && (shown.empty() || *time != shown.back()))
            shown.push_back(*time);
    });
    EXPECT_TRUE(view.isTicking());
    // A new frame every tenth of a second, in order.
    EXPECT_GE(shown.size(), 9u);
    EXPECT_TRUE(std::ranges::is_sorted(shown));
    EXPECT_GE(shown.back(), 0.9);

    rig.player->pause();
    rig.playOn(1.0 / 60, [&](double hostTime) { links.tick(hostTime); });
    EXPECT_FALSE(view.isTicking());
    const auto paused = view.shownItemTime();
    rig.playOn(0.5, [&](double hostTime) { links.tick(hostTime); });
    EXPECT_EQ(view.shownItemTime(), paused);
}

TEST_F(VideoPlayerViewTest, AnotherPlayerReplacesTheShownOneAndTheSameOneIsKept)
{
    VideoPlayerView view(rig.player.get(), VideoGravity::resizeAspect, environment());
    view.resize(64, 32);
    view.show();
    rig.insertReadyItem();
    rig.seek(0.5);
    ASSERT_TRUE(rig.waitFor([&] { return view.shownItemTime() == 0.5; }));
    view.updateView(rig.player.get(), VideoGravity::resizeAspect);
    EXPECT_EQ(view.shownItemTime(), 0.5);

    PreviewQueuePlayer other(rig.surroundings.executor, rig.surroundings.clock);
    view.updateView(&other, VideoGravity::resizeAspect);
    EXPECT_EQ(view.player(), &other);
    EXPECT_EQ(view.shownItemTime(), std::nullopt);
    view.updateView(nullptr, VideoGravity::resizeAspect);
}

}
