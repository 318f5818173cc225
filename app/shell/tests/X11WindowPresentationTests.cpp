#include "app/shell/X11WindowPresentation.h"
#include "app/capture/CaptureSurfaceSuppressionCoordinator.h"
#include "app/state/AppWindow.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "tests/support/PrivateXServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// After gtest: Xlib's macros would break its headers.
#include "app/shell/tests/X11TestClient.h"

namespace kestrovane {
namespace {

// One of the application's windows as the toolkit reports it, over a real X window.
class ToolkitWindow final : public AppWindow {
public:
    explicit ToolkitWindow(Window number) : number(number) { }

    std::string identifier() const override { return "toolkit"; }
    bool isVisible() const override { return visible; }
    bool isMiniaturized() const override { return miniaturized; }
    void close() override { visible = false; }
    void deminiaturize() override { miniaturized = false; }
    void orderFrontRegardless() override { visible = true; }
    void makeKey() override { key = true; }
    void orderOut() override { visible = false; }
    void setAlphaValue(double) override { }
    bool isChildOf(const AppWindow&) const override { return false; }
    bool hasAttachedSheet() const override { return false; }
    std::optional<DisplayScreen> screen() const override { return std::nullopt; }
    Rect frame() const override { return {}; }
    void setFrame(const Rect&) override { }

    Window number;
    bool visible = true;
    bool miniaturized = false;
    bool key = false;
};

struct X11WindowPresentationTest : ::testing::Test {
    test::PrivateXServer server;
    ManualClock clock;
    MainExecutor executor { clock };
    std::optional<test::X11TestClient> client;
    std::optional<X11WindowStack> stack;
    std::optional<X11WindowPresentation> presentation;
    std::shared_ptr<CaptureSurfaceSuppressionCoordinator> suppression = CaptureSurfaceSuppressionCoordinator::make(executor);
    bool replacesWindow = false;

    void SetUp() override
    {
        if (!server.started())
            GTEST_SKIP() << server.failure();
        client.emplace();
        stack.emplace();
        presentation.emplace(X11WindowPresentation::Services {
            .mainExecutor = executor,
            .stack = *stack,
            .windowNumber = [](const AppWindow& window) -> std::optional<X11WindowStack::WindowID> {
                return static_cast<const ToolkitWindow&>(window).number;
            },
            .configureToolkitWindow = [this](const AppWindow& window, const ContentWindowSettings&) {
                // Some set-ups make the toolkit replace the X window.
                if (replacesWindow)
                    const_cast<ToolkitWindow&>(static_cast<const ToolkitWindow&>(window)).number = client->window(false);
            },
            .captureSurfaceSuppression = suppression,
        });
    }

    // Moves the clock on and runs what fell due.
    void advance(double seconds)
    {
        clock.advance(seconds);
        executor.runUntilIdle();
    }
};

TEST_F(X11WindowPresentationTest, ReadyAtOnceWhenTheHiddenWindowsAreAlreadyGone)
{
    const Window transient = client->window(true);
    const Window additional = client->window(true);
    client->unmap(transient);
    client->unmap(additional);
    int ready = 0;

    presentation->waitForStaticScreenshotReadiness({ .hiddenWindowNumbers = { transient } }, { additional }, 0.06, 0.01, [&] { ++ready; });

    EXPECT_EQ(ready, 1);
    advance(1);
    EXPECT_EQ(ready, 1);
}

TEST_F(X11WindowPresentationTest, TheCaptureWaitsUntilTheLastWindowLeavesOrTheWaitIsOver)
{
    struct Case {
        std::string name;
        // When the window is unmapped, in seconds after the wait began; never without.
        std::optional<double> unmappedAfter;
        double readyAfter;
    };
    const std::vector<Case> cases {
        { "leaves after two polls", 0.015, 0.02 },
        { "never leaves", std::nullopt, 0.06 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const Window window = client->window(true);
        int ready = 0;
        std::optional<double> readyAt;
        const double start = clock.continuousNow();
        presentation->waitForStaticScreenshotReadiness({}, { window }, 0.06, 0.01, [&] {
            ++ready;
            readyAt = clock.continuousNow() - start;
        });
        EXPECT_EQ(ready, 0);
        bool unmapped = false;
        for (int step = 0; step < 14; ++step) {
            clock.advance(0.005);
            if (testCase.unmappedAfter && !unmapped && clock.continuousNow() - start >= *testCase.unmappedAfter - 1e-9) {
                client->unmap(window);
                unmapped = true;
            }
            executor.runUntilIdle();
        }
        advance(1);
        EXPECT_EQ(ready, 1);
        ASSERT_TRUE(readyAt);
        // Within one step of the test's clock: a poll's deadline may fall just after a step by rounding.
        EXPECT_NEAR(*readyAt, testCase.readyAfter, 0.0051);
    }
}

TEST_F(X11WindowPresentationTest, TheToolbarMustBeHiddenForTheToolkitAndGoneFromTheServer)
{
    struct Case {
        std::string name;
        bool toolkitVisible;
        bool toolkitMiniaturized;
        bool mapped;
        bool ready;
    };
    const std::vector<Case> cases {
        { "shown", true, false, true, false },
        { "shown by the toolkit, not yet mapped", true, false, false, false },
        { "hidden by the toolkit, still on the server", false, false, true, false },
        { "miniaturized and unmapped", true, true, false, true },
        { "hidden and unmapped", false, false, false, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto toolbar = std::make_shared<ToolkitWindow>(client->window(testCase.mapped));
        toolbar->visible = testCase.toolkitVisible;
        toolbar->miniaturized = testCase.toolkitMiniaturized;
        EXPECT_EQ(presentation->isStaticScreenshotReady({ .toolbarWindow = toolbar }, {}), testCase.ready);
    }
}

TEST_F(X11WindowPresentationTest, SettingsGoOnTheWindowsCurrentXWindowAndTheOneItReplacedIsForgotten)
{
    using WindowIDs = std::vector<CaptureSurfaceSuppressionCoordinator::WindowID>;
    for (const bool replaces : { false, true }) {
        SCOPED_TRACE(replaces ? "replaced by the toolkit" : "kept");
        replacesWindow = replaces;
        auto window = std::make_shared<ToolkitWindow>(client->window(false));
        const Window before = window->number;
        stack->setLevel(before, ContentWindowSettings::floatingLevel);
        suppression->registerWindow(static_cast<std::uint32_t>(before));
        auto token = suppression->begin(false);

        presentation->applyContentWindowSettings(*window, ContentWindowSettings::forWindow(true, false));

        EXPECT_EQ(window->number != before, replaces);
        EXPECT_EQ(stack->level(window->number), ContentWindowSettings::floatingLevel);
        EXPECT_EQ(std::ranges::count(client->netWMState(window->number), client->atom("_NET_WM_STATE_STICKY")), 1);
        EXPECT_EQ(suppression->excludedWindows(), WindowIDs { static_cast<std::uint32_t>(window->number) });
        if (replaces)
            EXPECT_EQ(stack->level(before), 0);
        token.end();
        suppression->unregisterWindow(static_cast<std::uint32_t>(window->number));
    }
}
}
}
