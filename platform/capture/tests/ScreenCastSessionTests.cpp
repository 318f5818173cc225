#include "platform/capture/ScreenCastSession.h"

#include "platform/capture/CaptureStreamError.h"
#include "tests/support/PipeWireSessionTest.h"
#include "tests/support/ScreenCastGrants.h"

#include <gtest/gtest.h>

#include <map>

namespace screenCastSessionTests {

using namespace kestrovane;
using test::ScriptedDesktopPortal;

namespace {

using Grants = test::ScreenCastGrants;

class ScreenCastSessionTest : public test::PipeWireSessionTest {
protected:
    void SetUp() override
    {
        test::PipeWireSessionTest::SetUp();
        if (!sessionReady())
            return;
        makeProducer(64, 48);
        portal = std::make_unique<ScriptedDesktopPortal>(daemon.busAddress(), script);
    }

    ScreenCastRequest request(ScreenCastSourceType type = ScreenCastSourceType::monitor, bool showsCursor = false) const
    {
        return { .sourceType = type, .showsCursor = showsCursor, .busAddress = daemon.busAddress() };
    }

    // The error a session's opening threw; none when it opened.
    std::optional<std::pair<std::int64_t, std::string>> openingError(const ScreenCastRequest& asked)
    {
        try {
            ScreenCastSession session(asked, grants.store());
        } catch (const CaptureStreamError& error) {
            return std::pair { error.number(), error.message() };
        }
        return std::nullopt;
    }

    std::unique_ptr<ScriptedDesktopPortal> portal;
    Grants grants;
};

}

TEST_F(ScreenCastSessionTest, AGrantHandsOutTheNodeAndKeepsTheRestoreToken)
{
    {
        ScreenCastSession session(request(), grants.store());
        EXPECT_EQ(session.nodeID(), script.nodeID);
        EXPECT_EQ(session.stream().size, (std::pair { 64, 48 }));
        EXPECT_EQ(session.cursorMode(), ScreenCastCursorMode::metadata);
        EXPECT_TRUE(session.takeRemote().isOpen());
        EXPECT_FALSE(session.closed());
        EXPECT_EQ(portal->openSessions(), 1);
    }
    EXPECT_EQ(portal->openSessions(), 0);
    const auto observed = portal->observed();
    EXPECT_EQ(observed.dialogs, 1);
    EXPECT_EQ(observed.persistModes, (std::vector<std::uint32_t> { 2 }));
    EXPECT_EQ(observed.sourceTypes, (std::vector<std::uint32_t> { 1 }));
    EXPECT_EQ(grants.tokens[ScreenCastSourceType::monitor], "restore-1");
    EXPECT_EQ(grants.answers, (std::vector<bool> { true }));
}

TEST_F(ScreenCastSessionTest, AsksForTheCursorInTheMetadataWhereTheDesktopOffersIt)
{
    struct Case {
        const char* name;
        std::uint32_t offered;
        bool showsCursor;
        ScreenCastCursorMode expected;
    };
    const std::vector<Case> cases {
        { "metadata where offered", 1 | 2 | 4, false, ScreenCastCursorMode::metadata },
        { "embedded for a shown cursor without metadata", 1 | 2, true, ScreenCastCursorMode::embedded },
        { "hidden for a cursor not shown without metadata", 1 | 2, false, ScreenCastCursorMode::hidden },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto scripted = script;
        scripted.cursorModes = testCase.offered;
        portal->setScript(scripted);
        ScreenCastSession session(request(ScreenCastSourceType::monitor, testCase.showsCursor), grants.store());
        EXPECT_EQ(session.cursorMode(), testCase.expected);
        EXPECT_EQ(portal->observed().cursorModes.back(), static_cast<std::uint32_t>(testCase.expected));
    }
}

TEST_F(ScreenCastSessionTest, ARestoreTokenSkipsTheDialog)
{
    { ScreenCastSession first(request(), grants.store()); }
    { ScreenCastSession second(request(), grants.store()); }
    const auto observed = portal->observed();
    EXPECT_EQ(observed.dialogs, 1);
    EXPECT_EQ(observed.restoreTokensGiven, (std::vector<std::optional<std::string>> { std::nullopt, "restore-1" }));
    EXPECT_EQ(grants.tokens[ScreenCastSourceType::monitor], "restore-2");
}

TEST_F(ScreenCastSessionTest, ARestoreTokenThePortalNoLongerAcceptsAsksTheDialogOnce)
{
    struct Case {
        const char* name;
        bool failsOnUnknownToken;
        std::vector<std::optional<std::string>> tokensGiven;
    };
    const std::vector<Case> cases {
        { "a portal that shows the dialog for it", false, { "stale" } },
        { "a portal that fails on it", true, { "stale", std::nullopt } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        portal.reset();
        ScriptedDesktopPortal fresh(daemon.busAddress(), [&] {
            auto scripted = script;
            scripted.failsOnUnknownToken = testCase.failsOnUnknownToken;
            return scripted;
        }());
        Grants stale;
        stale.tokens[ScreenCastSourceType::monitor] = "stale";
        { ScreenCastSession session(request(), stale.store()); }
        const auto observed = fresh.observed();
        EXPECT_EQ(observed.dialogs, 1);
        EXPECT_EQ(observed.restoreTokensGiven, testCase.tokensGiven);
        EXPECT_EQ(stale.tokens[ScreenCastSourceType::monitor], "restore-1");
        EXPECT_EQ(fresh.openSessions(), 0);
    }
}

TEST_F(ScreenCastSessionTest, ARefusedDialogIsADeclineAndLeavesNothingOpen)
{
    struct Case {
        const char* name;
        std::uint32_t answer;
        std::int64_t number;
        const char* message;
        std::vector<bool> answersTold;
    };
    const std::vector<Case> cases {
        { "the user cancelled", 1, CaptureStreamError::userDeclined, "The screen cast was refused.", { false } },
        // What a portal answers when its dialog refused the share.
        { "the dialog ended otherwise", 2, CaptureStreamError::userDeclined, "The screen cast was refused.", { false } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto scripted = script;
        scripted.dialogAnswer = testCase.answer;
        portal->setScript(scripted);
        grants = {};
        const auto error = openingError(request());
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->first, testCase.number);
        EXPECT_EQ(error->second, testCase.message);
        EXPECT_EQ(grants.answers, testCase.answersTold);
        EXPECT_TRUE(grants.tokens.empty());
        EXPECT_EQ(portal->openSessions(), 0);
    }
}

TEST_F(ScreenCastSessionTest, APortalThatAnswersBadlyIsAClearCaptureError)
{
    struct Case {
        const char* name;
        std::function<void(ScriptedDesktopPortal::Script&)> change;
        ScreenCastSourceType type;
        std::int64_t number;
        const char* message;
    };
    const std::vector<Case> cases {
        { "no screen cast interface", [](auto& s) { s.offersScreenCast = false; }, ScreenCastSourceType::monitor, CaptureStreamError::displayUnavailable,
            "This desktop offers no screen cast portal." },
        { "no window casts", [](auto& s) { s.sourceTypes = 1; }, ScreenCastSourceType::window, CaptureStreamError::invalidParameter,
            "This desktop cannot cast a single window." },
        { "Start without streams", [](auto& s) { s.omitsStreams = true; }, ScreenCastSourceType::monitor, CaptureStreamError::systemStopped,
            "The desktop portal answered Start without a stream." },
        { "streams of the wrong type", [](auto& s) { s.mistypesStreams = true; }, ScreenCastSourceType::monitor, CaptureStreamError::systemStopped,
            "The desktop portal answered Start without a stream." },
        { "no PipeWire connection", [](auto& s) { s.remote = nullptr; }, ScreenCastSourceType::monitor, CaptureStreamError::systemStopped,
            "The desktop portal refused OpenPipeWireRemote: No PipeWire." },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto scripted = script;
        testCase.change(scripted);
        portal->setScript(scripted);
        const auto error = openingError(request(testCase.type));
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->first, testCase.number);
        EXPECT_EQ(error->second, testCase.message);
        EXPECT_EQ(portal->openSessions(), 0);
    }
}

TEST_F(ScreenCastSessionTest, HearsWhenTheDesktopClosesTheSession)
{
    ScreenCastSession session(request(), grants.store());
    EXPECT_FALSE(session.closed());
    portal->closeSessions();
    bool closed = false;
    for (int attempt = 0; attempt < 200 && !closed; ++attempt) {
        closed = session.closed();
        if (!closed)
            ::usleep(10'000);
    }
    EXPECT_TRUE(closed);
}

}
