#include "app/storage/history/ScreenshotError.h"

#include "platform/diagnostics/HandledDiagnostics.h"
#include "platform/log/Breadcrumb.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace screenshotErrorTests {

using namespace kestrovane;

TEST(ScreenshotErrorTests, EveryKindHasItsDiagnosticTokenAndOnlyACancellationGoesWithoutAMessage)
{
    struct Case {
        ScreenshotError error;
        std::string kind;
        bool capturesMessage;
    };
    const std::vector<Case> cases {
        { ScreenshotError::saveFailed(), "screenshot.save_failed", true },
        { ScreenshotError::captureFailed(), "screenshot.capture_failed", true },
        { ScreenshotError::cancelled(), "screenshot.cancelled", false },
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const auto& entry = cases[index];
        SCOPED_TRACE(entry.kind);
        EXPECT_EQ(static_cast<std::size_t>(entry.error.kind()), index);
        EXPECT_EQ(HandledDiagnostics::errorKind(entry.error), entry.kind);
        std::vector<nlohmann::json> breadcrumbs;
        std::vector<std::string> messages;
        {
            ScopedBreadcrumbSink sink([&](std::string_view, std::string_view, const nlohmann::json& data) { breadcrumbs.push_back(data); },
                [&](std::string_view message, CrashReportLevel) { messages.emplace_back(message); });
            HandledDiagnostics::screenshotFailure(HandledDiagnostics::ScreenshotOperation::directCapture, std::make_exception_ptr(entry.error));
        }
        ASSERT_EQ(breadcrumbs.size(), 1u);
        EXPECT_EQ(breadcrumbs[0], (nlohmann::json { { "operation", "direct_capture" }, { "error_kind", entry.kind }, { "error_code", index } }));
        EXPECT_EQ(messages, entry.capturesMessage ? std::vector<std::string> { "Screenshot operation failed: direct_capture" } : std::vector<std::string> {});
    }
}

}
