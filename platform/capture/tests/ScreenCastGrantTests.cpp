#include "platform/capture/ScreenCastGrant.h"

#include "platform/capture/CaptureStreamError.h"
#include "tests/support/PrivateMessageBusTest.h"
#include "tests/support/ScreenCastGrants.h"
#include "tests/support/ScriptedDesktopPortal.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace screenCastGrantTests {

using namespace kestrovane;
using test::ScriptedDesktopPortal;

namespace {

class ScreenCastGrantTest : public test::PrivateMessageBusTest {
protected:
    // The number of the error the question threw; none when it was granted.
    std::optional<std::int64_t> ask()
    {
        try {
            ScreenCastGrant::ask({ .busAddress = bus.address() }, grants.store());
        } catch (const CaptureStreamError& error) {
            return error.number();
        }
        return std::nullopt;
    }

    test::ScreenCastGrants grants;
};

}

TEST_F(ScreenCastGrantTest, TheDialogsAnswerIsKeptAndNoSessionStaysOpen)
{
    struct Case {
        const char* name;
        std::uint32_t dialogAnswer;
        std::optional<std::int64_t> error;
        std::vector<bool> answers;
        bool keepsToken;
    };
    const std::vector<Case> cases {
        // The script hands out no PipeWire connection: a grant that asked for one would fail.
        { "granted", 0, std::nullopt, { true }, true },
        { "cancelled", 1, CaptureStreamError::userDeclined, { false }, false },
        // What a portal answers when its dialog refused the share.
        { "refused", 2, CaptureStreamError::userDeclined, { false }, false },
    };
    ScriptedDesktopPortal portal(bus.address(), {});
    int dialogs = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        grants.tokens.clear();
        grants.answers.clear();
        portal.setScript({ .dialogAnswer = testCase.dialogAnswer });
        EXPECT_EQ(ask(), testCase.error);
        EXPECT_EQ(grants.answers, testCase.answers);
        EXPECT_EQ(grants.tokens.contains(ScreenCastSourceType::monitor), testCase.keepsToken);
        EXPECT_EQ(portal.observed().dialogs, ++dialogs);
        EXPECT_EQ(portal.openSessions(), 0);
    }
}

TEST_F(ScreenCastGrantTest, AKeptTokenAnswersWithoutTheDialog)
{
    ScriptedDesktopPortal portal(bus.address(), {});
    ASSERT_EQ(ask(), std::nullopt);
    const auto first = grants.tokens.at(ScreenCastSourceType::monitor);
    ASSERT_EQ(ask(), std::nullopt);
    EXPECT_EQ(portal.observed().dialogs, 1);
    EXPECT_EQ(portal.observed().restoreTokensGiven.back(), first);
    EXPECT_NE(grants.tokens.at(ScreenCastSourceType::monitor), first);
}

TEST_F(ScreenCastGrantTest, ADesktopWithoutTheScreenCastInterfaceSaysSo)
{
    ScriptedDesktopPortal portal(bus.address(), { .offersScreenCast = false, .offersScreenshot = true });
    EXPECT_FALSE(ScreenCastGrant::isOffered(bus.address()));
    EXPECT_EQ(ask(), CaptureStreamError::displayUnavailable);
    EXPECT_EQ(portal.observed().dialogs, 0);
    portal.setScript({});
    EXPECT_TRUE(ScreenCastGrant::isOffered(bus.address()));
    EXPECT_EQ(ScreenCastGrant::offer(bus.address()), (ScreenCastOffer { .displays = true, .windows = true }));
    portal.setScript({ .sourceTypes = 1 });
    EXPECT_EQ(ScreenCastGrant::offer(bus.address()), (ScreenCastOffer { .displays = true, .windows = false }));
    EXPECT_FALSE(ScreenCastGrant::isOffered("unix:path=/nonexistent/kestrovane-bus"));
}

TEST_F(ScreenCastGrantTest, ADesktopThatCastsNothingSaysWhetherItHasNoPortalOrAPortalWithoutScreenCastAndWhetherThatOneTakesScreenshots)
{
    // Nothing on the bus answers as the portal yet.
    EXPECT_EQ(ScreenCastGrant::offer(bus.address()), std::nullopt);
    EXPECT_EQ(ScreenCastGrant::absence(bus.address()), ScreenCastAbsence::noPortal);
    EXPECT_EQ(ScreenCastGrant::absence("unix:path=/nonexistent/kestrovane-bus"), ScreenCastAbsence::noPortal);
    ScriptedDesktopPortal portal(bus.address(), { .offersScreenCast = false, .offersScreenshot = true });
    EXPECT_EQ(ScreenCastGrant::offer(bus.address()), std::nullopt);
    EXPECT_EQ(ScreenCastGrant::absence(bus.address()), ScreenCastAbsence::noScreenCast);
    // A portal with neither takes no screenshots either.
    portal.setScript({ .offersScreenCast = false, .offersScreenshot = false });
    EXPECT_EQ(ScreenCastGrant::absence(bus.address()), ScreenCastAbsence::noScreenCastNorScreenshot);
}

TEST(ScreenCastGrant, TheBackendPackageIsTheOneOfTheDesktopNamedWhereItIsKnown)
{
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases {
        { "sway", "xdg-desktop-portal-wlr" },
        { "wlroots", "xdg-desktop-portal-wlr" },
        { "Wayfire", "xdg-desktop-portal-wlr" },
        { "GNOME", "xdg-desktop-portal-gnome" },
        // A list names the desktop and what it derives from: the first known one counts.
        { "ubuntu:GNOME", "xdg-desktop-portal-gnome" },
        { "KDE", "xdg-desktop-portal-kde" },
        { "Hyprland", std::nullopt },
        { "", std::nullopt },
        { ":", std::nullopt },
    };
    for (const auto& [desktop, package] : cases) {
        SCOPED_TRACE(desktop);
        EXPECT_EQ(ScreenCastGrant::backendPackage(desktop), package);
    }
}

TEST_F(ScreenCastGrantTest, AWindowIsChosenInTheDialogEachTimeAndItsTokenServesTheCastThatFollows)
{
    ScriptedDesktopPortal portal(bus.address(), { .nodeID = 40, .size = { 1920, 1080 }, .windowNodeID = 41, .windowSize = { 640, 360 } });
    const auto choose = [this]() -> std::variant<std::optional<std::pair<int, int>>, std::int64_t> {
        try {
            return ScreenCastGrant::chooseWindow({ .busAddress = bus.address() }, grants.store());
        } catch (const CaptureStreamError& error) {
            return error.number();
        }
    };
    using Answer = std::variant<std::optional<std::pair<int, int>>, std::int64_t>;
    EXPECT_EQ(choose(), (Answer { std::optional(std::pair(640, 360)) }));
    ASSERT_TRUE(grants.tokens.contains(ScreenCastSourceType::window));
    const auto kept = grants.tokens.at(ScreenCastSourceType::window);
    // A second choice shows the dialog again: the kept token would only bring back the last window.
    EXPECT_EQ(choose(), (Answer { std::optional(std::pair(640, 360)) }));
    EXPECT_EQ(portal.observed().dialogs, 2);
    EXPECT_EQ(portal.observed().restoreTokensGiven.back(), std::nullopt);
    EXPECT_EQ(portal.observed().sourceTypes.back(), 2u);
    EXPECT_NE(grants.tokens.at(ScreenCastSourceType::window), kept);
    EXPECT_EQ(portal.openSessions(), 0);
    // The cast that follows the choice: the kept token, no dialog, the chosen window's node.
    ScreenCastRequest cast { .sourceType = ScreenCastSourceType::window, .busAddress = bus.address(), .opensRemote = false };
    const ScreenCastSession session(cast, grants.store());
    EXPECT_EQ(session.nodeID(), 41u);
    EXPECT_EQ(portal.observed().dialogs, 2);
    EXPECT_EQ(grants.answers, (std::vector<bool> { true, true, true }));

    portal.setScript({ .dialogAnswer = 1 });
    EXPECT_EQ(choose(), (Answer { std::int64_t { CaptureStreamError::userDeclined } }));
    portal.setScript({ .sourceTypes = 1 });
    const int dialogs = portal.observed().dialogs;
    EXPECT_EQ(choose(), (Answer { std::int64_t { CaptureStreamError::invalidParameter } }));
    EXPECT_EQ(portal.observed().dialogs, dialogs);
}

}
