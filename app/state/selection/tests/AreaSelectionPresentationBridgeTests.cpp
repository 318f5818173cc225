#include "app/state/selection/AreaSelectionPresentationBridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrovane::AreaSelectionPresentationBridgeTests {

namespace Bridge = AreaSelectionPresentationBridge;

// The registry as the process found it, read while the program loads, before any test touched it.
struct Snapshot {
    std::optional<Uuid> registrationID;
    bool hasPresentHook = false;
    bool hasTransferHook = false;
    bool hasDismissHook = false;
    std::optional<Uuid> activeAreaSelectionID;
    std::optional<Uuid> activeWindowSelectionID;
    ToolbarBootstrapVisibility toolbarBootstrapVisibility = ToolbarBootstrapVisibility::hidden;
    bool isCaptureFiring = true;
    bool suppressToolbarRestore = true;
};

Snapshot snapshot()
{
    return { Bridge::registrationID, bool(Bridge::presentAreaSelection), bool(Bridge::transferSelectionToPreviewTransition),
        bool(Bridge::dismissSelectionForOwnershipTransition), Bridge::activeAreaSelectionID, Bridge::activeWindowSelectionID,
        Bridge::toolbarBootstrapVisibility, Bridge::isCaptureFiring, Bridge::suppressToolbarRestore };
}

const Snapshot atLoad = snapshot();

void reset()
{
    Bridge::registrationID.reset();
    Bridge::presentAreaSelection = nullptr;
    Bridge::transferSelectionToPreviewTransition = nullptr;
    Bridge::dismissSelectionForOwnershipTransition = nullptr;
    Bridge::activeAreaSelectionID.reset();
    Bridge::activeWindowSelectionID.reset();
    Bridge::toolbarBootstrapVisibility = ToolbarBootstrapVisibility::none;
    Bridge::isCaptureFiring = false;
    Bridge::suppressToolbarRestore = false;
}

class AreaSelectionPresentationBridgeTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
};

TEST(AreaSelectionPresentationBridgeStart, StartsEmpty)
{
    EXPECT_EQ(atLoad.registrationID, std::nullopt);
    EXPECT_FALSE(atLoad.hasPresentHook);
    EXPECT_FALSE(atLoad.hasTransferHook);
    EXPECT_FALSE(atLoad.hasDismissHook);
    EXPECT_EQ(atLoad.activeAreaSelectionID, std::nullopt);
    EXPECT_EQ(atLoad.activeWindowSelectionID, std::nullopt);
    EXPECT_EQ(atLoad.toolbarBootstrapVisibility, ToolbarBootstrapVisibility::none);
    EXPECT_FALSE(atLoad.isCaptureFiring);
    EXPECT_FALSE(atLoad.suppressToolbarRestore);
}

// Ending a session of either kind with an equal, a different or an absent identity, while one is on
// screen and while none is.
TEST_F(AreaSelectionPresentationBridgeTest, EndsOnlyTheSessionWithAnEqualIdentity)
{
    const Uuid onScreen = Uuid::random();
    struct Case {
        std::string name;
        std::optional<Uuid> active;
        std::optional<Uuid> ending;
        std::optional<Uuid> activeAfter;
    };
    const std::vector<Case> cases {
        { "equal identity", onScreen, onScreen, std::nullopt },
        { "different identity", onScreen, Uuid::random(), onScreen },
        { "absent identity while one is active", onScreen, std::nullopt, onScreen },
        { "absent identity while none is", std::nullopt, std::nullopt, std::nullopt },
        { "present identity while none is", std::nullopt, onScreen, std::nullopt },
    };
    struct Kind {
        std::string name;
        std::optional<Uuid>& active;
        void (*end)(const std::optional<Uuid>&);
        bool (*query)();
        std::optional<Uuid>& other;
    };
    const std::vector<Kind> kinds {
        { "area", Bridge::activeAreaSelectionID, Bridge::endAreaSession, Bridge::isSessionActive, Bridge::activeWindowSelectionID },
        { "window", Bridge::activeWindowSelectionID, Bridge::endWindowSession, Bridge::isWindowSessionActive, Bridge::activeAreaSelectionID },
    };
    for (const auto& kind : kinds) {
        for (const auto& testCase : cases) {
            SCOPED_TRACE(kind.name + ": " + testCase.name);
            reset();
            kind.active = testCase.active;
            kind.end(testCase.ending);
            EXPECT_EQ(kind.active, testCase.activeAfter);
            EXPECT_EQ(kind.query(), testCase.activeAfter.has_value());
            EXPECT_EQ(Bridge::isAnySessionActive(), testCase.activeAfter.has_value());
            EXPECT_EQ(kind.other, std::nullopt);
        }
    }
}

TEST_F(AreaSelectionPresentationBridgeTest, AnySessionStaysActiveUntilBothHaveEndedInEitherOrder)
{
    struct Case {
        std::string name;
        bool areaFirst;
    };
    for (const auto& testCase : std::vector<Case> { { "area first", true }, { "window first", false } }) {
        SCOPED_TRACE(testCase.name);
        const Uuid area = Uuid::random();
        const Uuid window = Uuid::random();
        Bridge::activeAreaSelectionID = area;
        Bridge::activeWindowSelectionID = window;
        EXPECT_TRUE(Bridge::isSessionActive());
        EXPECT_TRUE(Bridge::isWindowSessionActive());
        if (testCase.areaFirst)
            Bridge::endAreaSession(area);
        else
            Bridge::endWindowSession(window);
        EXPECT_EQ(Bridge::isSessionActive(), !testCase.areaFirst);
        EXPECT_EQ(Bridge::isWindowSessionActive(), testCase.areaFirst);
        EXPECT_TRUE(Bridge::isAnySessionActive());
        if (testCase.areaFirst)
            Bridge::endWindowSession(window);
        else
            Bridge::endAreaSession(area);
        EXPECT_FALSE(Bridge::isAnySessionActive());
    }
}

// A home view's registration: its identity and three hooks, each of which records its calls.
struct Registration {
    Uuid id = Uuid::random();
    std::vector<std::string> calls;

    void install()
    {
        Bridge::registrationID = id;
        Bridge::presentAreaSelection = [this] { calls.push_back("present"); };
        Bridge::transferSelectionToPreviewTransition = [this] { calls.push_back("transfer"); };
        Bridge::dismissSelectionForOwnershipTransition = [this] { calls.push_back("dismiss"); };
    }
    void callEveryHook() const
    {
        Bridge::callIfInstalled(Bridge::presentAreaSelection);
        Bridge::callIfInstalled(Bridge::transferSelectionToPreviewTransition);
        Bridge::callIfInstalled(Bridge::dismissSelectionForOwnershipTransition);
    }
};

TEST_F(AreaSelectionPresentationBridgeTest, ALaterRegistrationReplacesAnEarlierOneAndOnlyItsOwnerUnregistersIt)
{
    Registration replaced;
    Registration current;
    replaced.install();
    current.install();
    EXPECT_EQ(Bridge::registrationID, current.id);

    // The replaced home view goes away: the newer hooks stay.
    Bridge::unregister(replaced.id);
    EXPECT_EQ(Bridge::registrationID, current.id);
    current.callEveryHook();
    EXPECT_EQ(current.calls, (std::vector<std::string> { "present", "transfer", "dismiss" }));
    EXPECT_TRUE(replaced.calls.empty());

    Bridge::unregister(Uuid::random());
    EXPECT_EQ(Bridge::registrationID, current.id);

    Bridge::unregister(current.id);
    EXPECT_EQ(Bridge::registrationID, std::nullopt);
    EXPECT_FALSE(Bridge::presentAreaSelection);
    EXPECT_FALSE(Bridge::transferSelectionToPreviewTransition);
    EXPECT_FALSE(Bridge::dismissSelectionForOwnershipTransition);
    // Callers find nothing installed and do nothing.
    current.callEveryHook();
    EXPECT_EQ(current.calls.size(), 3u);
}

TEST_F(AreaSelectionPresentationBridgeTest, UnregisteringLeavesTheSessionsTheToolbarVisibilityAndTheFiringFlag)
{
    Registration home;
    home.install();
    const Uuid area = Uuid::random();
    const Uuid window = Uuid::random();
    Bridge::activeAreaSelectionID = area;
    Bridge::activeWindowSelectionID = window;
    Bridge::toolbarBootstrapVisibility = ToolbarBootstrapVisibility::visible;
    Bridge::isCaptureFiring = true;

    Bridge::unregister(home.id);

    EXPECT_EQ(Bridge::registrationID, std::nullopt);
    EXPECT_TRUE(Bridge::isSessionActive());
    EXPECT_EQ(Bridge::activeAreaSelectionID, area);
    EXPECT_EQ(Bridge::activeWindowSelectionID, window);
    EXPECT_EQ(Bridge::toolbarBootstrapVisibility, ToolbarBootstrapVisibility::visible);
    EXPECT_TRUE(Bridge::isCaptureFiring);
}

}
