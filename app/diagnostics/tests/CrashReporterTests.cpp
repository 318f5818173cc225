#include "app/diagnostics/CrashReporter.h"

#include "app/diagnostics/AppHangDiagnosticMonitor.h"
#include "app/diagnostics/AppHangRunLoopMonitor.h"
#include "app/diagnostics/AppHangTrackingCoordinator.h"
#include "app/diagnostics/reporting/HangWatchdog.h"
#include "app/diagnostics/reporting/ReportingClient.h"
#include "app/model/project/AppPreferences.h"
#include "app/model/project/ProjectBundleError.h"
#include "app/storage/bundle/BundleInfoDictionary.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/diagnostics/HandledDiagnostics.h"
#include "platform/log/Log.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kestrovane {
namespace {

using Channel = DistributionConfiguration::Channel;
using Strings = std::map<std::string, std::string, std::less<>>;

class IdleObserver final : public AppHangRunLoopMonitor::Observer { };

class CrashReporterTest : public testing::Test {
protected:
    test::TemporaryDirectory folder;
    UserDefaults defaults { folder / "standard.json" };
    Strings strings { { "CFBundleIdentifier", "org.example.App" }, { "CFBundleShortVersionString", "2.1" }, { "CFBundleVersion", "77" } };
    BundleInfoDictionary bundle;
    Channel channel = Channel::production;
    double now = 1'700'000'000;
    ReportingClient client { folder / "Diagnostics", [this] { return now; }, {} };
    AppHangTrackingCoordinator coordinator { {}, {} };
    AppHangDiagnosticMonitor diagnosticMonitor { nullptr, {}, {}, {} };
    AppHangRunLoopMonitor runLoopMonitor { coordinator, [](auto, auto) { return std::make_unique<IdleObserver>(); } };
    std::vector<std::string> lines;
    ScopedLogCapture capture { [this](const LogRecord& record) {
        if (record.category == "CrashReporter")
            lines.push_back(record.message);
    } };

    CrashReporter::Reporter reporter()
    {
        bundle = BundleInfoDictionary(strings);
        return CrashReporter::Reporter({
            .bundle = [this]() -> const BundleInfoDictionary& { return bundle; },
            .preferences = [this]() -> const DefaultsReading& { return defaults; },
            .channel = [this] { return channel; },
            .client = &client,
            .coordinator = &coordinator,
            .diagnosticMonitor = &diagnosticMonitor,
            .runLoopMonitor = &runLoopMonitor,
        });
    }

    void configureLocalEndpoint()
    {
        std::filesystem::create_directories(folder / "collected");
        strings["KestrovaneReportingEndpoint"] = "  file://" + (folder / "collected").string() + "\n";
    }

    void setReporting(bool enabled) { defaults.set(AppPreferences::diagnosticsReportingEnabledKey, enabled); }

    std::vector<ReportEnvelope> delivered()
    {
        client.deliverPending();
        std::vector<ReportEnvelope> found;
        ReportSpool spool(folder / "collected", [this] { return now; });
        for (const auto& file : spool.files())
            found.push_back(*ReportEnvelope::parse(test::readFile(file)));
        return found;
    }
};

TEST(CrashReporterEndpoint, ResolvesTrimmedTextAndRefusesBlankOrUnexpandedValues)
{
    struct Case {
        std::optional<std::string> raw;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases {
        { std::nullopt, std::nullopt },
        { "", std::nullopt },
        { " \t\n ", std::nullopt },
        { "  $(KV_REPORTING_ENDPOINT)  ", std::nullopt },
        { "\n https://reports.example/api/1/ \t", "https://reports.example/api/1/" },
        { "file:///var/lib/reports", "file:///var/lib/reports" },
        { "http://reports.example/", "http://reports.example/" },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.raw.value_or("<absent>"));
        EXPECT_EQ(CrashReporter::resolveReportingEndpoint(entry.raw), entry.expected);
    }
}

TEST(CrashReporterSinks, PlatformBreadcrumbDataKeepsOnlyAnObjectsMembers)
{
    struct Case {
        const char* name;
        nlohmann::json data;
        std::optional<ReportFields> expected;
    };
    const std::vector<Case> cases {
        { "null", nullptr, std::nullopt },
        { "empty object", nlohmann::json::object(), std::nullopt },
        { "array", nlohmann::json::array({ 1, 2 }), std::nullopt },
        { "object", { { "codec", "hevc" }, { "attempt", 2 } }, ReportFields { { "codec", "hevc" }, { "attempt", 2 } } },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(CrashReporter::breadcrumbData(entry.data), entry.expected);
    }
}

TEST_F(CrashReporterTest, ReleaseNameAndDistFallBackPerMissingValue)
{
    struct Case {
        Strings strings;
        Channel channel;
        std::string release;
        std::string dist;
    };
    const std::vector<Case> cases {
        { { { "CFBundleIdentifier", "org.example.App" }, { "CFBundleShortVersionString", "2.1" }, { "CFBundleVersion", "77" } }, Channel::beta,
            "org.example.App.beta@2.1+77", "77" },
        { {}, Channel::production, "com.velunor.Kestrovane.production@0.0+0", "0" },
        { { { "CFBundleVersion", "9" } }, Channel::dev, "com.velunor.Kestrovane.dev@0.0+9", "9" },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.release);
        strings = entry.strings;
        channel = entry.channel;
        auto subject = reporter();
        EXPECT_EQ(subject.releaseName(), entry.release);
        EXPECT_EQ(subject.dist(), entry.dist);
    }
}

TEST_F(CrashReporterTest, OptionsFollowTheChannel)
{
    struct Case {
        Channel channel;
        std::string environment;
        double traces;
        double hangSeconds;
    };
    for (const auto& entry : std::vector<Case> { { Channel::dev, "dev", 0.01, 5 }, { Channel::production, "production", 0.01, 5 },
             { Channel::beta, "beta", 0.05, 2 } }) {
        SCOPED_TRACE(entry.environment);
        channel = entry.channel;
        const auto options = reporter().options("https://reports.example/");
        EXPECT_EQ(options.endpoint, "https://reports.example/");
        EXPECT_EQ(options.environment, entry.environment);
        EXPECT_EQ(options.tracesSampleRate, entry.traces);
        EXPECT_EQ(options.appHangTimeoutSeconds, entry.hangSeconds);
        EXPECT_EQ(options.maxBreadcrumbs, 50);
        EXPECT_TRUE(options.attachStacktrace);
        EXPECT_FALSE(options.sendDefaultPersonalData);
        EXPECT_TRUE(options.enableAutoSessionTracking);
        EXPECT_TRUE(options.enableAppHangTracking);
        EXPECT_FALSE(options.captureFailedRequests || options.enableNetworkBreadcrumbs || options.enableNetworkTracking || options.enableFileIOTracing);
        EXPECT_TRUE(options.beforeSend && options.beforeBreadcrumb && options.beforeSendSpan);
    }
}

TEST_F(CrashReporterTest, WithoutAnEndpointNothingStartsAndNothingIsWritten)
{
    for (const auto* raw : { "", "   ", " $(KV_REPORTING_ENDPOINT) " }) {
        SCOPED_TRACE(raw);
        strings["KestrovaneReportingEndpoint"] = raw;
        auto subject = reporter();
        lines.clear();
        subject.start();
        subject.addLaunchBreadcrumb();
        subject.captureMessage("nothing", CrashReporter::Level::error);
        EXPECT_FALSE(subject.captureUserFeedback("Bug", "hello", std::nullopt, std::nullopt, {}));
        EXPECT_EQ(lines, (std::vector<std::string> { "CrashReporter: reporting endpoint not configured; skipping start",
                             "captureUserFeedback skipped because the reporting endpoint is not configured" }));
        EXPECT_FALSE(client.isEnabled());
        EXPECT_FALSE(std::filesystem::exists(folder / "Diagnostics"));
    }
}

TEST_F(CrashReporterTest, AnHttpEndpointIsRefusedByTheClient)
{
    strings["KestrovaneReportingEndpoint"] = "http://127.0.0.1:9/";
    auto subject = reporter();
    subject.start();
    EXPECT_FALSE(client.isEnabled());
    EXPECT_FALSE(diagnosticMonitor.isStarted());
}

TEST_F(CrashReporterTest, StartsOnceAndNeverRetries)
{
    configureLocalEndpoint();
    setReporting(false);
    auto subject = reporter();
    subject.start();
    EXPECT_EQ(lines, (std::vector<std::string> { "CrashReporter: diagnostics reporting turned off in Settings; skipping start" }));
    setReporting(true);
    subject.start();
    EXPECT_FALSE(client.isEnabled());
    EXPECT_EQ(lines.size(), 1u);

    lines.clear();
    subject.applyReportingPreference(true);
    EXPECT_EQ(lines, (std::vector<std::string> { "Diagnostics preference set to true before the reporter started; it applies at the next launch" }));
    subject.addBreadcrumb("export", "started", std::nullopt);
    EXPECT_TRUE(client.breadcrumbs().empty());
}

TEST_F(CrashReporterTest, AbsentPreferenceCountsAsOnAndStartsTheMonitors)
{
    configureLocalEndpoint();
    channel = Channel::beta;
    auto subject = reporter();
    subject.start();
    EXPECT_EQ(lines, (std::vector<std::string> { "CrashReporter started (env=beta)" }));
    EXPECT_TRUE(client.isEnabled());
    EXPECT_EQ(client.options().appHangTimeoutSeconds, 2);
    EXPECT_TRUE(diagnosticMonitor.isStarted());
    EXPECT_TRUE(runLoopMonitor.isRunning());
    subject.start();
    EXPECT_EQ(lines.size(), 1u);

    coordinator.setPaused(true, AppHangTrackingCoordinator::Reason::expectedModal);
    EXPECT_TRUE(client.isAppHangTrackingPaused());
    coordinator.setPaused(false, AppHangTrackingCoordinator::Reason::expectedModal);
    EXPECT_FALSE(client.isAppHangTrackingPaused());
}

TEST_F(CrashReporterTest, BreadcrumbsAndMessagesPassOnlyWhileRunningAndOn)
{
    configureLocalEndpoint();
    auto subject = reporter();
    subject.addBreadcrumb("before", "start", std::nullopt);
    subject.start();
    subject.addLaunchBreadcrumb();
    subject.addBreadcrumb("export", "started", std::nullopt);
    subject.captureMessage("first", CrashReporter::Level::fatal);

    auto reports = delivered();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].level, CrashReportLevel::fatal);
    const auto& breadcrumbs = reports[0].event.breadcrumbs;
    ASSERT_EQ(breadcrumbs.size(), 2u);
    EXPECT_EQ(breadcrumbs[0].category, "app.lifecycle");
    EXPECT_EQ(breadcrumbs[0].message, "launch");
    EXPECT_EQ(breadcrumbs[0].data,
        (ReportFields { { "channel", "production" }, { "release", "org.example.App.production@2.1+77" }, { "dist", "77" } }));
    EXPECT_EQ(breadcrumbs[1].category, "export");
    EXPECT_EQ(breadcrumbs[1].data, std::nullopt);

    client.setScopeTags({ { "ui.surface", "editor" } });
    subject.captureMessage("queued while on", CrashReporter::Level::error);
    setReporting(false);
    subject.applyReportingPreference(false);
    EXPECT_TRUE(client.scopeTags().empty());
    EXPECT_TRUE(coordinator.isPaused());
    EXPECT_FALSE(runLoopMonitor.isRunning());
    EXPECT_FALSE(diagnosticMonitor.isStarted());
    subject.addBreadcrumb("export", "ignored", std::nullopt);
    subject.captureMessage("ignored", CrashReporter::Level::error);
    EXPECT_EQ(delivered().size(), 1u);
    EXPECT_TRUE(client.outbox().files().empty());

    setReporting(true);
    subject.applyReportingPreference(true);
    EXPECT_FALSE(coordinator.isPaused());
    EXPECT_TRUE(runLoopMonitor.isRunning());
    subject.captureMessage("again", CrashReporter::Level::debug);
    EXPECT_EQ(delivered().size(), 2u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
        (std::vector<std::string> { "Diagnostics reporting turned off by the user", "Diagnostics reporting resumed by the user" }));
}

TEST_F(CrashReporterTest, ABlockedMainThreadGivesOneHangEventOutsideExpectedModalWaits)
{
    configureLocalEndpoint();
    channel = Channel::beta;
    auto subject = reporter();
    subject.start();
    ExpectedModalAppHangScope scope;
    diagnosticMonitor.fillExpectedModalScope(scope, coordinator);
    double clock = 0;
    HangWatchdog watchdog(client.options().appHangTimeoutSeconds, [&] { return clock; }, [&] { return client.isAppHangTrackingPaused(); },
        [&](const std::vector<std::uint64_t>& counters) { client.captureAppHang(counters); });

    struct Step {
        double advance;
        bool insideModal;
        bool reported;
    };
    const std::vector<Step> steps {
        { 1.9, false, false }, // under the beta threshold of 2 s
        { 0.2, false, true }, // past it: one hang
        { 5, false, false }, // the same hang goes on
    };
    for (const auto& step : steps) {
        clock += step.advance;
        EXPECT_EQ(watchdog.check(), step.reported) << clock;
    }
    watchdog.awake();
    scope.run([&] {
        clock += 10;
        EXPECT_FALSE(watchdog.check());
    });

    const auto reports = delivered();
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_EQ(reports[0].event.exceptions.size(), 1u);
    EXPECT_EQ(reports[0].event.exceptions[0].type, "App Hang");
    EXPECT_EQ(reports[0].event.exceptions[0].value, "App hanging for at least 2000 ms.");
    ASSERT_EQ(reports[0].event.threads.size(), 1u);
    EXPECT_FALSE(reports[0].event.threads[0].stacktrace->frames.empty());
    ASSERT_TRUE(reports[0].event.tags);
    EXPECT_EQ(*reports[0].event.tags, AppHangDiagnosticSnapshot {}.tags());
    EXPECT_EQ(reports[0].event.tags->size(), 5u);
}

TEST_F(CrashReporterTest, FeedbackIsComposedAndSentWhileTheClientRuns)
{
    configureLocalEndpoint();
    auto subject = reporter();
    EXPECT_FALSE(subject.captureUserFeedback("Bug", "hello", std::nullopt, std::nullopt, {}));
    EXPECT_EQ(lines.back(), "captureUserFeedback skipped because the reporter is not running");
    subject.start();
    setReporting(false);

    struct Case {
        std::string message;
        std::optional<std::string> email;
        std::optional<std::string> diagnostics;
        std::vector<std::string> attachments;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases {
        { " \n\t ", std::nullopt, "ignored", {}, std::nullopt },
        { "  It froze.\n", "ann@example.org", std::nullopt, {}, "[Bug]\n\nIt froze." },
        { "It froze.", std::nullopt, "", {}, "[Bug]\n\nIt froze." },
        { "It froze.", std::nullopt, " macOS: n/a \n", { "log" }, "[Bug]\n\nIt froze.\n\nDiagnostics:\n macOS: n/a \n" },
    };
    std::size_t sent = 0;
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.message);
        const auto linesBefore = lines.size();
        EXPECT_EQ(subject.captureUserFeedback("Bug", entry.message, entry.email, entry.diagnostics, entry.attachments), entry.expected.has_value());
        if (!entry.expected) {
            EXPECT_EQ(lines.size(), linesBefore);
            continue;
        }
        ++sent;
        const auto reports = delivered();
        ASSERT_EQ(reports.size(), sent);
        EXPECT_EQ(reports.back().feedback.message, *entry.expected);
        EXPECT_EQ(reports.back().feedback.email, entry.email);
        EXPECT_EQ(reports.back().feedback.name, std::nullopt);
        EXPECT_EQ(reports.back().feedback.attachments, entry.attachments);
        now += 1;
    }
}

}

TEST_F(CrashReporterTest, HandledFailuresReachTheReporterOnlyThroughItsGate)
{
    configureLocalEndpoint();
    auto subject = reporter();
    subject.start();
    const ScopedBreadcrumbSink sinks([&](std::string_view category, std::string_view message,
                                         const nlohmann::json& data) { subject.addBreadcrumb(category, message, CrashReporter::breadcrumbData(data)); },
        [&](std::string_view message, CrashReportLevel level) { subject.captureMessage(message, level); });

    HandledDiagnostics::projectFailure(HandledDiagnostics::ProjectOperation::save,
        std::make_exception_ptr(ProjectBundleError::saveOutcomeUnknown(Url::fileUrl("/home/someone/Secret.kestrovane"), std::nullopt)));
    auto reports = delivered();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].level, CrashReportLevel::warning);
    ASSERT_TRUE(reports[0].event.message);
    EXPECT_EQ(reports[0].event.message->formatted, "Project operation failed: save");
    const auto& breadcrumbs = reports[0].event.breadcrumbs;
    ASSERT_FALSE(breadcrumbs.empty());
    EXPECT_EQ(breadcrumbs.back().category, "project");
    EXPECT_EQ(breadcrumbs.back().message, "operation.failed");
    EXPECT_EQ(breadcrumbs.back().level, CrashReportLevel::info);
    EXPECT_EQ(breadcrumbs.back().data,
        (ReportFields { { "operation", "save" }, { "error_kind", "project.save_outcome_unknown" }, { "error_code", 6 } }));

    setReporting(false);
    subject.applyReportingPreference(false);
    HandledDiagnostics::screenshotFailure(HandledDiagnostics::ScreenshotOperation::clipboardCopy,
        std::make_exception_ptr(HandledDiagnostics::LocalError::pasteboardWriteFailed()));
    EXPECT_EQ(delivered().size(), 1u) << "with reports off nothing is recorded";
    EXPECT_TRUE(client.outbox().files().empty());
}

}
