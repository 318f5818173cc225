#pragma once

#include "app/editor/look/EditorLook.h"
#include "app/render/core/LruImageCache.h"
#include "app/ui/editor/preview/VideoPreviewFrameSource.h"
#include "app/ui/editor/preview/VideoPreviewHostContainerView.h"
#include "app/ui/editor/preview/tests/PreviewTestSupport.h"
#include "tests/support/ScreenshotFolder.h"

#include <QPainter>
#include <QWidget>

#include <deque>
#include <filesystem>
#include <limits>
#include <mutex>

namespace kestrovane::test {

// A clock whose reads return the times a test scripts, one by one; once they are used up, the last
// one again.
class ScriptedClock final : public Clock {
public:
    double continuousNow() const override
    {
        std::scoped_lock lock(m_lock);
        if (!m_reads.empty()) {
            m_now = m_reads.front();
            m_reads.pop_front();
        }
        return m_now;
    }
    Iso8601::Instant wallNow() const override { return {}; }
    double hostNow() const override { return continuousNow(); }

    void script(std::vector<double> reads)
    {
        std::scoped_lock lock(m_lock);
        m_reads.assign(reads.begin(), reads.end());
    }
    // The reads of one draw: its start, the end of each of its seven stages and its end.
    void scriptDraw(double start, const std::array<double, 7>& stageMilliseconds)
    {
        std::vector<double> reads { start };
        double at = start;
        for (const double stage : stageMilliseconds)
            reads.push_back(at += stage / 1000);
        reads.push_back(at);
        script(std::move(reads));
    }

private:
    mutable std::mutex m_lock;
    mutable std::deque<double> m_reads;
    mutable double m_now = 5000;
};

// The same window at twice the pixels of a point; made before the application.
struct DoubleScale {
    DoubleScale() { qputenv("QT_SCALE_FACTOR", "2"); }
    ~DoubleScale() { qunsetenv("QT_SCALE_FACTOR"); }
};

// A window holding the container, over a manual clock, manual display links and render jobs the test
// runs.
struct HostContainerTest : ::testing::Test {
    // The frame loop's own clock, scripted by the test; unused until a test scripts it.
    ScriptedClock stageClock;
    bool usesStageClock = false;

    PreviewApplication application;
    PreviewEditorRig rig;
    ManualDisplayLinks links;
    std::vector<std::function<void()>> renders;
    // The rendered device-frame shadows of this test alone: the process's cache would carry them over.
    LruImageCache shadowBitmaps { std::numeric_limits<std::size_t>::max(), DeviceFramePreviewShadowCache::sharedCostLimit };
    QWidget window;
    VideoPreviewHostContainerView* container = nullptr;

    explicit HostContainerTest(bool withStageClock = false)
        : usesStageClock(withStageClock)
    {
        window.resize(400, 300);
        container = new VideoPreviewHostContainerView(environment(), &window);
        container->setGeometry(0, 0, 400, 300);
        window.show();
        PreviewApplication::settleEvents();
        // Showing moved the window: its motion ends before the test draws.
        turnTheClock(1);
    }

    VideoPreviewHostContainerView::Environment environment()
    {
        return { .executor = &rig.surroundings.executor,
            .scheduler = manualSchedulerEnvironment(rig.surroundings.executor, links),
            .renderInBackground = [this](std::function<void()> job) { renders.push_back(std::move(job)); },
            .clock = usesStageClock ? &stageClock : nullptr,
            .deviceFrameShadowBitmaps = &shadowBitmaps };
    }

    void turnTheClock(double seconds)
    {
        rig.surroundings.clock.advance(seconds);
        rig.surroundings.executor.runUntilIdle();
    }

    // Runs the frames handed to render jobs and their completions.
    void runRenders()
    {
        while (!renders.empty()) {
            auto jobs = std::move(renders);
            renders.clear();
            for (auto& job : jobs)
                job();
            rig.surroundings.executor.runUntilIdle();
        }
    }

    static VideoPreviewHostConfiguration configuration(Size canvas, Size content)
    {
        VideoPreviewHostConfiguration configuration;
        configuration.canvasSize = canvas;
        configuration.contentSize = content;
        return configuration;
    }

    void setCanvasScale(double scale)
    {
        Project project = *rig.editor->project;
        project.look.canvasScale = scale;
        rig.editor->project.set(std::move(project));
    }

    // The item installed and its frame at the playhead on screen.
    void showFirstFrame(const VideoPreviewHostConfiguration& configured)
    {
        container->update(rig.editor, configured);
        rig.install();
        container->update(rig.editor, configured);
        ASSERT_TRUE(rig.waitFor([&] {
            runRenders();
            return container->completedFrames() > 0 && container->frameSource().lastPixelBuffer();
        }));
        runRenders();
    }

    // The container drawn over transparency, saved to the test's output folder.
    QImage screenshot(const char* name)
    {
        PreviewApplication::settleEvents();
        QImage image(container->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            container->render(&painter, {}, {}, QWidget::DrawChildren);
        }
        const auto folder = test::screenshotFolder() / "preview";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(image.save(QString::fromStdString((folder / name).string())));
        return image;
    }
};

}
