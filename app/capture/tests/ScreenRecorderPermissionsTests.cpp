#include "app/capture/tests/support/ScreenRecorderFixture.h"
#include "platform/capture/CaptureStreamError.h"
#include "platform/error/CancellationError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>

namespace kestrovane::screenRecorderPermissionsTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using PermissionStatus = ScreenRecorder::PermissionStatus;

// Content with the given numbers of displays and windows; windows carry their position as "number".
X11ShareableContent contentWith(std::size_t displays, std::size_t windows)
{
    X11ShareableContent content;
    for (std::size_t index = 0; index < displays; ++index)
        content.displays.push_back({ 100 + index, { 1920.0 * static_cast<double>(index), 0, 1920, 1080 }, index == 0 });
    for (std::size_t index = 0; index < windows; ++index)
        content.windows.push_back({ { "number", index } });
    return content;
}

CaptureStreamError streamError(std::int64_t number)
{
    return CaptureStreamError(CaptureStreamError::captureDomain, number, "The capture failed.");
}

// The display server's side of a listing: answers in the order given and notes the flags of every
// request. Called on the worker pool.
class ScriptedContent {
public:
    using Answer = std::function<X11ShareableContent()>;

    void answer(Answer answer)
    {
        std::lock_guard lock(m_lock);
        m_answers.push_back(std::move(answer));
    }
    std::vector<std::pair<bool, bool>> requests() const
    {
        std::lock_guard lock(m_lock);
        return m_requests;
    }
    CapturePermissionService::ContentRequest request()
    {
        return [this](bool excludingDesktopWindows, bool onScreenWindowsOnly) {
            Answer answer;
            {
                std::lock_guard lock(m_lock);
                m_requests.emplace_back(excludingDesktopWindows, onScreenWindowsOnly);
                if (m_answers.empty())
                    throw streamError(CaptureStreamError::displayUnavailable);
                answer = std::move(m_answers.front());
                m_answers.pop_front();
            }
            return answer();
        };
    }

private:
    mutable std::mutex m_lock;
    std::deque<Answer> m_answers;
    std::vector<std::pair<bool, bool>> m_requests;
};

ScriptedContent::Answer returning(X11ShareableContent content)
{
    return [content] { return content; };
}

ScriptedContent::Answer failingWith(std::int64_t number)
{
    return [number]() -> X11ShareableContent { throw streamError(number); };
}

// The result of one fetch, once its completion ran.
struct FetchResult {
    bool done = false;
    std::optional<X11ShareableContent> content;
    std::exception_ptr error;

    ScreenCaptureAccess::ShareableContentCompletion completion()
    {
        return [this](std::optional<X11ShareableContent> fetched, std::exception_ptr failure) {
            EXPECT_FALSE(done) << "a completion ran twice";
            done = true;
            content = std::move(fetched);
            error = failure;
        };
    }
};

struct PermissionFixture : ScreenRecorderFixture {
    ScriptedContent content;
    DeviceAccess microphoneAccess = DeviceAccess::granted;
    std::shared_ptr<ScreenRecorder> recorder;

    PermissionFixture()
    {
        auto withEdges = services();
        withEdges.shareableContentRequest = content.request();
        withEdges.microphoneAccessProbe = [this] { return microphoneAccess; };
        recorder = ScreenRecorder::make(std::move(withEdges));
        logLines.clear();
    }

    void waitFor(const std::function<bool()>& condition) { ASSERT_TRUE(mainExecutor.runUntil(condition, 30)); }
};

}

TEST(ScreenRecorderPermissionsTests, AFetchLearnsThePermissionFromItsOutcomeAndLogsIt)
{
    const struct {
        const char* name;
        ScriptedContent::Answer answer;
        PermissionStatus before;
        PermissionStatus after;
        std::vector<std::string> infoLines;
        std::vector<std::string> errorLines;
    } cases[] = {
        { "success", returning(contentWith(2, 3)), PermissionStatus::denied, PermissionStatus::granted,
            { "Display and window listing succeeded excludingDesktopWindows=true onScreenWindowsOnly=false displays=2 windows=3 elapsed=0.00ms" }, {} },
        { "declined", failingWith(CaptureStreamError::userDeclined), PermissionStatus::granted, PermissionStatus::denied, {},
            { "Display and window listing failed excludingDesktopWindows=true onScreenWindowsOnly=false permissionDenied=true elapsed=0.00ms error=<private>" } },
        { "no display", failingWith(CaptureStreamError::displayUnavailable), PermissionStatus::granted, PermissionStatus::granted, {},
            { "Display and window listing failed excludingDesktopWindows=true onScreenWindowsOnly=false permissionDenied=false elapsed=0.00ms error=<private>" } },
        { "no display before any check", failingWith(CaptureStreamError::displayUnavailable), PermissionStatus::notDetermined,
            PermissionStatus::notDetermined, {},
            { "Display and window listing failed excludingDesktopWindows=true onScreenWindowsOnly=false permissionDenied=false elapsed=0.00ms error=<private>" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PermissionFixture fixture;
        fixture.recorder->permissionStatus.set(testCase.before);
        fixture.content.answer(testCase.answer);
        FetchResult result;
        fixture.recorder->captureAccess().fetchShareableContent(true, false, {}, result.completion());
        fixture.waitFor([&] { return result.done; });

        EXPECT_EQ(fixture.recorder->permissionStatus.get(), testCase.after);
        EXPECT_EQ(fixture.lines(LogLevel::info), testCase.infoLines);
        EXPECT_EQ(fixture.lines(LogLevel::error), testCase.errorLines);
        EXPECT_EQ(fixture.content.requests(), (std::vector<std::pair<bool, bool>> { { true, false } }));
        if (testCase.errorLines.empty()) {
            ASSERT_TRUE(result.content);
            EXPECT_EQ(result.content->windows.size(), 3u);
            EXPECT_FALSE(result.error);
        } else {
            EXPECT_FALSE(result.content);
            // The error reaches the caller unchanged.
            EXPECT_NE(captureErrorNumber(result.error), std::nullopt);
        }
    }
}

TEST(ScreenRecorderPermissionsTests, TheFailingFetchLogsTheErrorOnlyAsAPrivateField)
{
    PermissionFixture fixture;
    fixture.content.answer(failingWith(CaptureStreamError::displayUnavailable));
    FetchResult result;
    fixture.recorder->captureAccess().fetchShareableContent(false, true, {}, result.completion());
    fixture.waitFor([&] { return result.done; });
    ASSERT_EQ(fixture.logLines.size(), 1u);
    EXPECT_EQ(fixture.logLines[0].fields, (std::vector<std::pair<std::string, std::string>> { { "error", std::string(redactedLogValue) } }));
}

TEST(ScreenRecorderPermissionsTests, AVisibleTargetFetchFallsBackToOneCompleteListing)
{
    const std::string omitted = "The listing of visible windows omitted the requested target; retrying complete enumeration";
    const std::string failed = "The listing of visible windows failed; retrying complete enumeration";
    const std::vector<std::pair<bool, bool>> once { { false, true } };
    const std::vector<std::pair<bool, bool>> twice { { false, true }, { false, false } };
    // The test looks for a window numbered 2, which only a listing of three windows holds.
    const struct {
        const char* name;
        std::vector<ScriptedContent::Answer> answers;
        std::vector<std::pair<bool, bool>> requests;
        std::optional<std::size_t> windows; // of the content delivered; none for an error
        std::optional<std::int64_t> error;
        bool loggedOmission;
        bool loggedFailure;
    } cases[] = {
        { "found on screen", { returning(contentWith(1, 3)) }, once, 3, std::nullopt, false, false },
        { "missing on screen", { returning(contentWith(1, 1)), returning(contentWith(1, 3)) }, twice, 3, std::nullopt, true, false },
        // The complete listing is not tested again.
        { "missing everywhere", { returning(contentWith(1, 1)), returning(contentWith(1, 2)) }, twice, 2, std::nullopt, true, false },
        { "first failed", { failingWith(CaptureStreamError::displayUnavailable), returning(contentWith(1, 3)) }, twice, 3, std::nullopt, false, true },
        { "both failed", { failingWith(CaptureStreamError::displayUnavailable), failingWith(CaptureStreamError::systemStopped) }, twice,
            std::nullopt, CaptureStreamError::systemStopped, false, true },
        { "declined", { failingWith(CaptureStreamError::userDeclined), returning(contentWith(1, 3)) }, once, std::nullopt,
            CaptureStreamError::userDeclined, false, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PermissionFixture fixture;
        for (const auto& answer : testCase.answers)
            fixture.content.answer(answer);
        FetchResult result;
        fixture.recorder->captureAccess().fetchShareableContentForVisibleTarget(
            [](const X11ShareableContent& content) { return content.windows.size() > 2; }, {}, result.completion());
        fixture.waitFor([&] { return result.done; });
        fixture.mainExecutor.runUntilIdle();

        EXPECT_EQ(fixture.content.requests(), testCase.requests);
        EXPECT_EQ(result.content ? std::optional(result.content->windows.size()) : std::nullopt, testCase.windows);
        EXPECT_EQ(result.error ? captureErrorNumber(result.error) : std::nullopt, testCase.error);
        const auto info = fixture.lines(LogLevel::info);
        const auto errors = fixture.lines(LogLevel::error);
        EXPECT_EQ(std::count(info.begin(), info.end(), omitted), testCase.loggedOmission ? 1 : 0);
        EXPECT_EQ(std::count(errors.begin(), errors.end(), failed), testCase.loggedFailure ? 1 : 0);
    }
}

TEST(ScreenRecorderPermissionsTests, ACancelledVisibleTargetFetchDoesNotRetry)
{
    PermissionFixture fixture;
    std::stop_source cancellation;
    // The caller gives up while the first listing is read, which then fails.
    fixture.content.answer([&]() -> X11ShareableContent {
        cancellation.request_stop();
        throw streamError(CaptureStreamError::displayUnavailable);
    });
    fixture.content.answer(returning(contentWith(1, 3)));
    FetchResult result;
    fixture.recorder->captureAccess().fetchShareableContentForVisibleTarget([](const X11ShareableContent&) { return true; }, cancellation.get_token(),
        result.completion());
    fixture.waitFor([&] { return result.done; });
    EXPECT_EQ(captureErrorNumber(result.error), CaptureStreamError::displayUnavailable);
    EXPECT_EQ(fixture.content.requests().size(), 1u);

    // Cancelled before it began: nothing is asked of the display at all.
    FetchResult early;
    fixture.recorder->captureAccess().fetchShareableContentForVisibleTarget([](const X11ShareableContent&) { return true; }, cancellation.get_token(),
        early.completion());
    fixture.waitFor([&] { return early.done; });
    EXPECT_TRUE(CancellationError::isCancellation(early.error));
    EXPECT_EQ(fixture.content.requests().size(), 1u);
    const auto errors = fixture.lines(LogLevel::error);
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "The listing of visible windows failed; retrying complete enumeration"), 0);
}

TEST(ScreenRecorderPermissionsTests, APermissionCheckSetsTheStatusFromTheProbe)
{
    const struct {
        const char* name;
        ScriptedContent::Answer answer;
        PermissionStatus status;
        std::vector<std::string> infoLines;
        std::vector<std::string> errorLines;
    } cases[] = {
        { "readable", returning(contentWith(1, 0)), PermissionStatus::granted, { "Screen recording permission: granted" }, {} },
        { "declined", failingWith(CaptureStreamError::userDeclined), PermissionStatus::denied, { "Screen recording permission: denied" }, {} },
        { "refused", failingWith(CaptureStreamError::noPermission), PermissionStatus::denied, { "Screen recording permission: denied" }, {} },
        { "other failure", failingWith(CaptureStreamError::displayUnavailable), PermissionStatus::granted, {},
            { "Permission check non-permission error: <private>" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PermissionFixture fixture;
        fixture.content.answer(testCase.answer);
        bool done = false;
        fixture.recorder->captureAccess().refreshPermissionStatus([&] { done = true; });
        fixture.waitFor([&] { return done; });
        EXPECT_EQ(fixture.recorder->permissionStatus.get(), testCase.status);
        EXPECT_EQ(fixture.lines(LogLevel::info), testCase.infoLines);
        EXPECT_EQ(fixture.lines(LogLevel::error), testCase.errorLines);
        // The probe asks for on-screen windows only.
        EXPECT_EQ(fixture.content.requests(), (std::vector<std::pair<bool, bool>> { { false, true } }));
    }
}

TEST(ScreenRecorderPermissionsTests, RefreshesStartedTogetherShareOneProbe)
{
    PermissionFixture fixture;
    fixture.content.answer(failingWith(CaptureStreamError::userDeclined));
    fixture.content.answer(returning(contentWith(1, 0)));
    int completions = 0;
    fixture.recorder->captureAccess().refreshPermissionStatus([&] { ++completions; });
    fixture.recorder->captureAccess().refreshPermissionStatus([&] { ++completions; });
    fixture.waitFor([&] { return completions == 2; });
    EXPECT_EQ(fixture.content.requests().size(), 1u);
    EXPECT_EQ(fixture.recorder->permissionStatus.get(), PermissionStatus::denied);

    // Once it finished, the next refresh probes again.
    fixture.recorder->captureAccess().refreshPermissionStatus([&] { ++completions; });
    fixture.waitFor([&] { return completions == 3; });
    EXPECT_EQ(fixture.content.requests().size(), 2u);
    EXPECT_EQ(fixture.recorder->permissionStatus.get(), PermissionStatus::granted);
}

TEST(ScreenRecorderPermissionsTests, MicrophoneCaptureStaysOnOnlyWithAccess)
{
    const struct {
        const char* name;
        DeviceAccess access;
        MicrophonePermissionResult result;
    } cases[] = {
        { "granted", DeviceAccess::granted, MicrophonePermissionResult::granted },
        { "denied", DeviceAccess::denied, MicrophonePermissionResult::denied },
        { "no sound server", DeviceAccess::unavailable, MicrophonePermissionResult::unsupported },
    };
    for (const auto& testCase : cases) {
        for (const bool before : { false, true }) {
            SCOPED_TRACE(std::string(testCase.name) + (before ? " while on" : " while off"));
            PermissionFixture fixture;
            fixture.microphoneAccess = testCase.access;
            fixture.recorder->capturesMicrophone.set(before);
            std::optional<MicrophonePermissionResult> answer;
            fixture.recorder->captureAccess().requestMicrophoneAccessIfNeeded([&](MicrophonePermissionResult result) { answer = result; });
            fixture.waitFor([&] { return answer.has_value(); });
            EXPECT_EQ(answer, testCase.result);
            EXPECT_EQ(fixture.recorder->capturesMicrophone.get(), testCase.access == DeviceAccess::granted);
        }
    }
}

}
