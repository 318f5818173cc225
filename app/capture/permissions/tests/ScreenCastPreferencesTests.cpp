#include "app/capture/permissions/ScreenCastPreferences.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace kestrovane::screenCastPreferencesTests {

using namespace kestrovane;

TEST(ScreenCastPreferences, KeepTheTokensAndTheAnswerAcrossSuites)
{
    test::TemporaryDirectory folder;
    ManualClock clock;
    MainExecutor executor { clock };
    const auto file = folder / "standard.json";
    {
        auto defaults = std::make_shared<UserDefaults>(file, executor);
        EXPECT_EQ(ScreenCastPreferences::permissionStatus(*defaults), ScreenCapturePermissionStatus::notDetermined);
        const auto store = ScreenCastPreferences::grantStore(defaults);
        EXPECT_EQ(store.restoreToken(ScreenCastSourceType::monitor), std::nullopt);
        store.keepRestoreToken(ScreenCastSourceType::monitor, "monitor-token");
        store.keepRestoreToken(ScreenCastSourceType::window, "window-token");
        store.recordAnswer(false);
        EXPECT_EQ(ScreenCastPreferences::permissionStatus(*defaults), ScreenCapturePermissionStatus::denied);
        store.recordAnswer(true);
        store.keepRestoreToken(ScreenCastSourceType::window, std::nullopt);
    }
    auto reread = std::make_shared<UserDefaults>(file, executor);
    const auto store = ScreenCastPreferences::grantStore(reread);
    EXPECT_EQ(store.restoreToken(ScreenCastSourceType::monitor), "monitor-token");
    EXPECT_EQ(store.restoreToken(ScreenCastSourceType::window), std::nullopt);
    EXPECT_EQ(ScreenCastPreferences::permissionStatus(*reread), ScreenCapturePermissionStatus::granted);
    executor.runUntilIdle();
}

TEST(ScreenCastPreferences, AKeptRestoreTokenWithoutAnAnswerCountsAsAGrant)
{
    struct Case {
        const char* name;
        std::optional<ScreenCastSourceType> keptToken;
        std::optional<bool> answer;
        ScreenCapturePermissionStatus status;
    };
    const std::vector<Case> cases {
        { "nothing kept", std::nullopt, std::nullopt, ScreenCapturePermissionStatus::notDetermined },
        { "a display's token", ScreenCastSourceType::monitor, std::nullopt, ScreenCapturePermissionStatus::granted },
        { "a window's token", ScreenCastSourceType::window, std::nullopt, ScreenCapturePermissionStatus::granted },
        // The last answer is the person's word, also over a token kept from before.
        { "a token and a refusal", ScreenCastSourceType::monitor, false, ScreenCapturePermissionStatus::denied },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::TemporaryDirectory folder;
        ManualClock clock;
        MainExecutor executor { clock };
        auto defaults = std::make_shared<UserDefaults>(folder / "standard.json", executor);
        const auto store = ScreenCastPreferences::grantStore(defaults);
        if (testCase.keptToken)
            store.keepRestoreToken(*testCase.keptToken, "token");
        if (testCase.answer)
            store.recordAnswer(*testCase.answer);
        EXPECT_EQ(ScreenCastPreferences::permissionStatus(*defaults), testCase.status);
        executor.runUntilIdle();
    }
}

}
