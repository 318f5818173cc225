#include "platform/diagnostics/HandledDiagnostics.h"

#include "platform/error/CancellationError.h"
#include "platform/fs/PosixError.h"
#include "platform/log/Breadcrumb.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace handledDiagnosticsTests {

using namespace kestrovane;
using namespace kestrovane::HandledDiagnostics;

namespace {

// An error of a domain the diagnostics know nothing of, with a number of its own.
class ForeignError final : public Error, public IdentifiedError {
public:
    ForeignError(std::string domain, std::int64_t code)
        : Error("foreign", "A foreign failure at /home/someone/secret.txt")
        , m_identity { std::move(domain), code }
    {
    }
    ErrorIdentity identity() const override { return m_identity; }

private:
    ErrorIdentity m_identity;
};

struct Recorded {
    struct Breadcrumb {
        std::string category;
        std::string message;
        nlohmann::json data;
    };
    std::vector<Breadcrumb> breadcrumbs;
    std::vector<std::pair<std::string, CrashReportLevel>> messages;
};

// The sinks the crash reporter connects while its gate is open.
class RecordingSinks {
public:
    RecordingSinks()
        : m_sink(
            [this](std::string_view category, std::string_view message, const nlohmann::json& data) {
                recorded.breadcrumbs.push_back({ std::string(category), std::string(message), data });
            },
            [this](std::string_view message, CrashReportLevel level) { recorded.messages.emplace_back(std::string(message), level); })
    {
    }
    Recorded recorded;

private:
    ScopedBreadcrumbSink m_sink;
};

template<typename E>
std::exception_ptr failure(E error)
{
    return std::make_exception_ptr(std::move(error));
}

}

TEST(HandledDiagnosticsTests, ErrorKindsAreToldByIdentityInTheirOrder)
{
    struct Case {
        const char* name;
        std::exception_ptr error;
        std::string kind;
        std::int64_t code;
    };
    const std::vector<Case> cases {
        { "screenshot save", failure(ForeignError("ScreenshotError", 0)), "screenshot.save_failed", 0 },
        { "screenshot capture", failure(ForeignError("ScreenshotError", 1)), "screenshot.capture_failed", 1 },
        { "screenshot cancelled", failure(ForeignError("ScreenshotError", 2)), "screenshot.cancelled", 2 },
        { "screenshot number beyond the kinds", failure(ForeignError("ScreenshotError", 3)), "ns.ScreenshotError", 3 },
        { "cancellation", failure(CancellationError()), "cancelled", 0 },
        { "missing preview", failure(LocalError::missingPreviewImage()), "local.missing_preview_image", 0 },
        { "pasteboard", failure(LocalError::pasteboardWriteFailed()), "local.pasteboard_write_failed", 1 },
        { "first project kind", failure(ForeignError("projectBundle", 0)), "project.unsupported_version", 0 },
        { "last project kind", failure(ForeignError("projectBundle", 10)), "project.destination_in_use", 10 },
        { "negative project number", failure(ForeignError("projectBundle", -1)), "ns.projectBundle", -1 },
        { "posix", failure(PosixError(ENOSPC, "write", "/home/someone/file")), "ns.posix", ENOSPC },
        { "system error", failure(std::system_error(EACCES, std::generic_category())), "ns.posix", EACCES },
        { "other exception", failure(std::runtime_error("at /home/someone")), "ns.unknown", 0 },
        { "no exception object", failure(42), "ns.unknown", 0 },
        { "null", std::exception_ptr(), "ns.unknown", 0 },
        { "foreign domain with a space", failure(ForeignError("com.other app/Ω", 7)), "ns.com.other_app_Ω", 7 },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        RecordingSinks sinks;
        projectFailure(ProjectOperation::open, entry.error);
        ASSERT_EQ(sinks.recorded.breadcrumbs.size(), 1u);
        const nlohmann::json expected { { "operation", "open" }, { "error_kind", entry.kind }, { "error_code", entry.code } };
        EXPECT_EQ(sinks.recorded.breadcrumbs[0].data, expected);
    }
}

TEST(HandledDiagnosticsTests, EachAreaLeavesItsBreadcrumbAndMessageByItsRules)
{
    struct Case {
        const char* name;
        std::function<void()> report;
        std::string category;
        nlohmann::json data;
        std::optional<std::string> message;
    };
    const std::vector<Case> cases {
        { "screenshot cancelled", [] { screenshotFailure(ScreenshotOperation::areaCapture, failure(ForeignError("ScreenshotError", 2))); },
            "screenshot", { { "operation", "area_capture" }, { "error_kind", "screenshot.cancelled" }, { "error_code", 2 } }, std::nullopt },
        { "task cancelled during a capture", [] { screenshotFailure(ScreenshotOperation::deviceCapture, failure(CancellationError())); },
            "screenshot", { { "operation", "device_capture" }, { "error_kind", "cancelled" }, { "error_code", 0 } }, std::nullopt },
        { "clipboard copy", [] { screenshotFailure(ScreenshotOperation::clipboardCopy, failure(LocalError::pasteboardWriteFailed())); },
            "screenshot", { { "operation", "clipboard_copy" }, { "error_kind", "local.pasteboard_write_failed" }, { "error_code", 1 } },
            "Screenshot operation failed: clipboard_copy" },
        { "project save", [] { projectFailure(ProjectOperation::save, failure(ForeignError("projectBundle", 6))); }, "project",
            { { "operation", "save" }, { "error_kind", "project.save_outcome_unknown" }, { "error_code", 6 } },
            "Project operation failed: save" },
        { "updater found no update", [] { updaterFailure(UpdaterOperation::finish, "user", failure(ForeignError("KestrovaneUpdaterErrorDomain", 1001)), true); },
            "updater",
            { { "operation", "finish" }, { "error_kind", "ns.KestrovaneUpdaterErrorDomain" }, { "error_code", 1001 }, { "check_type", "user" } },
            std::nullopt },
        { "updater fetch failure", [] { updaterFailure(UpdaterOperation::finish, "user", failure(ForeignError("KestrovaneUpdaterErrorDomain", 1002)), true); },
            "updater",
            { { "operation", "finish" }, { "error_kind", "ns.KestrovaneUpdaterErrorDomain" }, { "error_code", 1002 }, { "check_type", "user" } },
            "Updater operation failed: finish" },
        { "updater failure not asked to capture", [] { updaterFailure(UpdaterOperation::abort, "background", failure(ForeignError("KestrovaneUpdaterErrorDomain", 1002)), false); },
            "updater",
            { { "operation", "abort" }, { "error_kind", "ns.KestrovaneUpdaterErrorDomain" }, { "error_code", 1002 }, { "check_type", "background" } },
            std::nullopt },
        { "code 1001 of another domain", [] { updaterFailure(UpdaterOperation::abort, "probe check", failure(ForeignError("other", 1001)), true); },
            "updater", { { "operation", "abort" }, { "error_kind", "ns.other" }, { "error_code", 1001 }, { "check_type", "probe_check" } },
            "Updater operation failed: abort" },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        RecordingSinks sinks;
        entry.report();
        ASSERT_EQ(sinks.recorded.breadcrumbs.size(), 1u);
        EXPECT_EQ(sinks.recorded.breadcrumbs[0].category, entry.category);
        EXPECT_EQ(sinks.recorded.breadcrumbs[0].message, "operation.failed");
        EXPECT_EQ(sinks.recorded.breadcrumbs[0].data, entry.data);
        if (entry.message) {
            ASSERT_EQ(sinks.recorded.messages.size(), 1u);
            EXPECT_EQ(sinks.recorded.messages[0].first, *entry.message);
            EXPECT_EQ(sinks.recorded.messages[0].second, CrashReportLevel::warning);
        } else {
            EXPECT_TRUE(sinks.recorded.messages.empty());
        }
    }
}

TEST(HandledDiagnosticsTests, NothingIsRecordedWhileNoReporterListensAndASinkThatThrowsNeverReachesTheCaller)
{
    EXPECT_NO_THROW(projectFailure(ProjectOperation::save, failure(ForeignError("projectBundle", 1))));
    int calls = 0;
    ScopedBreadcrumbSink throwing([&](std::string_view, std::string_view, const nlohmann::json&) {
        ++calls;
        throw std::runtime_error("sink failed");
    });
    EXPECT_NO_THROW(screenshotFailure(ScreenshotOperation::historyPersistence, failure(ForeignError("ScreenshotError", 0))));
    EXPECT_EQ(calls, 1);
}

TEST(HandledDiagnosticsTests, OperationTokensFollowTheirCases)
{
    EXPECT_EQ(rawValue(ProjectOperation::open), "open");
    EXPECT_EQ(rawValue(ProjectOperation::save), "save");
    const std::vector<std::string_view> screenshots { "display_capture", "window_capture", "area_capture", "direct_capture", "device_capture",
        "history_persistence", "clipboard_copy", "preview_image_save", "preview_video_save" };
    for (std::size_t index = 0; index < screenshots.size(); ++index) {
        SCOPED_TRACE(screenshots[index]);
        EXPECT_EQ(rawValue(static_cast<ScreenshotOperation>(index)), screenshots[index]);
    }
    EXPECT_EQ(rawValue(UpdaterOperation::abort), "abort");
    EXPECT_EQ(rawValue(UpdaterOperation::finish), "finish");
}

TEST(HandledDiagnosticsTests, NormalizedTokensMapEveryScalarAndKeepEightyCharacters)
{
    const std::string eAcute = "e\u0301";
    struct Case {
        const char* name;
        std::string text;
        std::string token;
    };
    const std::vector<Case> cases {
        { "space becomes underscore", "user check", "user_check" },
        { "scripts stay, case stays", "Ωμέγα/Кот 猫", "Ωμέγα_Кот_猫" },
        { "allowed punctuation", "a.b_c-d:e", "a.b_c-d_e" },
        { "invalid UTF-8 byte", "a\xff" "b", "a_b" },
        { "empty", "", "" },
        // 100 characters of a letter with a combining mark: 80 characters, 160 scalars.
        { "counted in characters", [&] { std::string text; for (int i = 0; i < 100; ++i) text += eAcute; return text; }(),
            [&] { std::string text; for (int i = 0; i < 80; ++i) text += eAcute; return text; }() },
        { "long ASCII", std::string(120, 'x'), std::string(80, 'x') },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(normalizedToken(entry.text), entry.token);
    }
}

}
