#pragma once

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"
#include "app/ui/kit/Utilities/KestrovaneAppearance.h"
#include "tests/support/QtAnimationTimer.h"
#include "tests/support/ScreenshotFolder.h"

#include <QAnimationDriver>
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::test {

// A widgets application of its own for each of the kit's tests.
struct KitTest : ::testing::Test {
    int argc = 1;
    char name[16] = "kv_ui_kit_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };

    // Work the application posted to itself (an animation timer's start, say) is done, and Qt's
    // animation timer ended, before it goes, or the next test's application would wait for them for ever.
    ~KitTest() override
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        stopQtAnimationTimer();
    }
};

// Steps the animations of the test by hand: no timers, no sleeping.
class SteppedDriver final : public QAnimationDriver {
public:
    // Stops the driver, so that taking it away starts no other timer in its place.
    void halt()
    {
        if (isRunning())
            stop();
    }
    void step(int milliseconds)
    {
        m_elapsed += milliseconds;
        advance();
    }
    // Lets newly started animations join the driver, then runs them for the time.
    void run(int milliseconds)
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        for (int done = 0; done < milliseconds; done += 16)
            step(16);
    }
    qint64 elapsed() const override { return m_elapsed; }

private:
    qint64 m_elapsed = 0;
};

// A kit test whose animations run on a stepped driver.
struct SteppedKitTest : KitTest {
    SteppedDriver driver;

    void SetUp() override { driver.install(); }
    // A driver taken away while it runs would hand the animations to Qt's own timer.
    void TearDown() override
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        driver.halt();
        driver.uninstall();
    }
};

// A source of the reduced-motion setting whose answer the test sets.
class FixedMotionSource final : public MotionPreferences::Source {
public:
    explicit FixedMotionSource(std::optional<bool> answer)
        : m_answer(answer)
    {
    }
    std::optional<bool> answer() const override { return m_answer; }
    void set(std::optional<bool> answer)
    {
        m_answer = answer;
        announceChange();
    }

private:
    std::optional<bool> m_answer;
};

// The setting fixed to the answer.
inline std::unique_ptr<MotionPreferences> fixedMotion(bool reduceMotion)
{
    std::vector<std::unique_ptr<MotionPreferences::Source>> sources;
    sources.push_back(std::make_unique<FixedMotionSource>(reduceMotion));
    return std::make_unique<MotionPreferences>(std::move(sources));
}

// A transparent picture to paint into.
inline QImage transparentCanvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A view on its own as the application's windows show it: the dark appearance on the window background.
inline void hostOnDarkBackground(QWidget& view)
{
    KestrovaneAppearance::hostingView(&view);
    view.setAutoFillBackground(true);
    QPalette background = view.palette();
    background.setColor(QPalette::Window, DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(DS::Colors::System::windowBackground)));
    view.setPalette(background);
}

// Where the tests leave their screenshots: <build>/screenshots/kit/<name>.png.
inline void saveScreenshot(const QImage& image, const std::string& name)
{
    const auto folder = test::screenshotFolder() / "kit";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(image.save(QString::fromStdString((folder / (name + ".png")).string()))) << name;
}

}
