#include "app/automation/AppStateAutomation.h"

#include "app/state/tests/AppStateTestSupport.h"
#include "app/state/windows/KestrovaneWindowID.h"
#include "app/storage/bundle/BundleInfoDictionary.h"
#include "platform/capture/CaptureStreamError.h"

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unistd.h>

namespace kestrovane::appStateAutomationDiscoveryTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Details = AutomationStatusDetails;
using Targets = AutomationRecordingTargets;

// The automation state over the scripted recorder of the fixture.
struct DiscoveryFixture {
    AppStateFixture surroundings;
    std::shared_ptr<AppStateAutomation> state = AppStateAutomation::make(surroundings.environment());
    RecordingScreenRecorder& recorder = *surroundings.screenRecorder;
};

template<typename Value>
struct Outcome {
    std::optional<Value> value;
    std::optional<std::string> error;
    std::optional<AutomationFailureReasonCode> reasonCode;
};

template<typename Value>
AutomationHandlerCompletion<Value> into(Outcome<Value>& outcome)
{
    return [&outcome](AutomationHandlerResult<Value> result) {
        try {
            outcome.value = result.take();
        } catch (const AutomationCommandError& error) {
            outcome.error = error.message();
            outcome.reasonCode = error.reasonCode();
        }
    };
}

std::exception_ptr noDisplay()
{
    return std::make_exception_ptr(CaptureStreamError(CaptureStreamError::captureDomain, CaptureStreamError::displayUnavailable, "No X display could be reached."));
}

}

TEST(AppStateAutomationDiscovery, TheAreaFlipsAgainstTheMainScreensTopAndRefusesWhatIsNoArea)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const std::string finiteMessage = "area must be a finite rect in global top-left points (x, y, w, h)";
    const std::string sizeMessage = "area must have a width and height greater than 0";
    struct Case {
        const char* name;
        Rect mainFrame;
        AutomationRectInfo area;
        std::optional<AutomationRectInfo> expected;
        std::string refusal;
    };
    const Case cases[] = {
        { "a 1440 by 900 display", { 0, 0, 1440, 900 }, { 100, 100, 200, 50 }, AutomationRectInfo { 100, 750, 200, 50 }, "" },
        { "a 1080 high display", { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1080 }, AutomationRectInfo { 0, 0, 1920, 1080 }, "" },
        { "a 2160 high display", { 0, 0, 3840, 2160 }, { -50, 2000, 10, 10 }, AutomationRectInfo { -50, 150, 10, 10 }, "" },
        { "negative sizes convert as the standardised rectangle", { 0, 0, 1440, 900 }, { 300, 150, -200, -50 }, AutomationRectInfo { 100, 750, 200, 50 }, "" },
        { "an area above the primary display lies beyond its height", { 0, 0, 1440, 900 }, { 0, -300, 100, 100 }, AutomationRectInfo { 0, 1100, 100, 100 }, "" },
        { "a width of 0", { 0, 0, 1440, 900 }, { 0, 0, 0, 10 }, std::nullopt, sizeMessage },
        { "a height of 0", { 0, 0, 1440, 900 }, { 0, 0, 10, -0.0 }, std::nullopt, sizeMessage },
        { "x not a number", { 0, 0, 1440, 900 }, { nan, 0, 10, 10 }, std::nullopt, finiteMessage },
        { "y infinite", { 0, 0, 1440, 900 }, { 0, -infinity, 10, 10 }, std::nullopt, finiteMessage },
        { "width infinite", { 0, 0, 1440, 900 }, { 0, 0, infinity, 10 }, std::nullopt, finiteMessage },
        { "height not a number", { 0, 0, 1440, 900 }, { 0, 0, 10, nan }, std::nullopt, finiteMessage },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if (testCase.expected) {
            EXPECT_EQ(AppStateAutomation::automationCocoaRect(testCase.area, testCase.mainFrame), *testCase.expected);
            continue;
        }
        try {
            AppStateAutomation::automationCocoaRect(testCase.area, testCase.mainFrame);
            ADD_FAILURE() << "converted";
        } catch (const AutomationCommandError& error) {
            EXPECT_EQ(error.message(), testCase.refusal);
            EXPECT_EQ(error.reasonCode(), AutomationCommandError::invalidTarget("").reasonCode());
        }
    }
}

TEST(AppStateAutomationDiscovery, TheStateConvertsAgainstTheRecordersMainScreen)
{
    DiscoveryFixture fixture;
    fixture.recorder.mainScreenFrame = { 0, 0, 1280, 800 };
    EXPECT_EQ(fixture.state->automationCocoaRect({ 10, 20, 30, 40 }), (AutomationRectInfo { 10, 740, 30, 40 }));
}

TEST(AppStateAutomationDiscovery, TheVersionIsTheDictionarysNonEmptyText)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string, std::less<>> strings;
        std::string expected;
    };
    const Case cases[] = {
        { "a version", { { "CFBundleShortVersionString", "3.4.1" } }, "3.4.1" },
        { "an empty version", { { "CFBundleShortVersionString", "" } }, "unknown" },
        { "no version", {}, "unknown" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(AppStateAutomation::automationAppVersion(BundleInfoDictionary(testCase.strings)), testCase.expected);
    }
}

TEST(AppStateAutomationDiscovery, StatusDetailsReadTheRecordersStatusAndTheProbesAfresh)
{
    using Status = ScreenRecorderControl::PermissionStatus;
    struct Case {
        const char* name;
        Status status;
        bool screenReadable;
        bool inputSources;
        DeviceAccess microphone;
        Details::Permissions expected;
    };
    const Case cases[] = {
        { "granted by the recorder", Status::granted, false, true, DeviceAccess::granted,
            { Details::PermissionState::granted, true, Details::MicrophonePermissionState::granted } },
        { "denied by the recorder", Status::denied, true, false, DeviceAccess::denied,
            { Details::PermissionState::denied, false, Details::MicrophonePermissionState::denied } },
        { "never asked, the screen readable", Status::notDetermined, true, true, DeviceAccess::unavailable,
            { Details::PermissionState::granted, true, Details::MicrophonePermissionState::unknown } },
        { "never asked, the screen unreadable is no refusal", Status::notDetermined, false, false, DeviceAccess::unavailable,
            { Details::PermissionState::unknown, false, Details::MicrophonePermissionState::unknown } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        DiscoveryFixture fixture;
        fixture.recorder.permission = testCase.status;
        fixture.recorder.screenReadable = testCase.screenReadable;
        fixture.recorder.inputSources = testCase.inputSources;
        fixture.recorder.microphone = testCase.microphone;
        const auto details = fixture.state->automationStatusDetails();
        EXPECT_EQ(details.permissions, testCase.expected);
        EXPECT_EQ(details.version, AppStateAutomation::automationAppVersion());
        // Asking never changes what the recorder publishes.
        EXPECT_EQ(fixture.recorder.permission, testCase.status);
    }
    DiscoveryFixture fixture;
    fixture.recorder.permission = Status::notDetermined;
    fixture.recorder.screenReadable = false;
    EXPECT_EQ(fixture.state->automationStatusDetails().permissions.screenRecording, Details::PermissionState::unknown);
    fixture.recorder.screenReadable = true;
    EXPECT_EQ(fixture.state->automationStatusDetails().permissions.screenRecording, Details::PermissionState::granted);
}

TEST(AppStateAutomationDiscovery, DisplaysComeInTheRecordersOrderWithStandardisedFrames)
{
    DiscoveryFixture fixture;
    fixture.recorder.displays = { { 7, "Main Screen", true, { 0, 0, 1440, 900 } }, { 3, "Screen 3", false, { 3360, 1080, -1920, -1080 } } };
    Outcome<std::vector<Targets::DisplayTarget>> outcome;
    fixture.state->automationDisplayTargets(into(outcome));
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(*outcome.value, (std::vector<Targets::DisplayTarget> { { 7, "Main Screen", true, { 0, 0, 1440, 900 } }, { 3, "Screen 3", false, { 1440, 0, 1920, 1080 } } }));
}

TEST(AppStateAutomationDiscovery, ListingFailuresBecomeOneRecorderErrorWithTheListingsText)
{
    DiscoveryFixture fixture;
    fixture.recorder.displaysError = noDisplay();
    fixture.recorder.contentError = noDisplay();
    Outcome<std::vector<Targets::DisplayTarget>> displays;
    fixture.state->automationDisplayTargets(into(displays));
    Outcome<Targets::WindowListing> windows;
    fixture.state->automationWindowTargets({}, into(windows));
    for (const auto& [error, code] : { std::pair(displays.error, displays.reasonCode), std::pair(windows.error, windows.reasonCode) }) {
        EXPECT_EQ(error, "No X display could be reached.");
        EXPECT_EQ(code, AutomationCommandError::recorder("").reasonCode());
    }
    EXPECT_FALSE(displays.value);
    EXPECT_FALSE(windows.value);
}

TEST(AppStateAutomationDiscovery, WindowsComeFromTheWholeListingWithMalformedEntriesSkippedOrWithoutOwner)
{
    DiscoveryFixture fixture;
    fixture.recorder.displays = { { 1, "Main Screen", true, { 0, 0, 1000, 1000 } } };
    const nlohmann::json frame { { "X", 10 }, { "Y", 10 }, { "Width", 200 }, { "Height", 100 } };
    const std::int64_t other = getpid() + 1;
    auto& content = fixture.recorder.content;
    content.windows = {
        { { "number", 1 }, { "layer", 0 }, { "onScreen", true }, { "bounds", frame }, { "owner", "Notes" }, { "pid", other }, { "title", " Draft " } },
        { { "number", 2 }, { "layer", 0 }, { "onScreen", false }, { "bounds", frame } },
        { { "number", 3 }, { "layer", 0 }, { "onScreen", true }, { "bounds", { { "X", 1 } } }, { "owner", "Broken" } },
        { { "number", "4" }, { "layer", 0 }, { "onScreen", true }, { "bounds", frame } },
        { { "number", 5 }, { "onScreen", true }, { "bounds", frame } },
        { { "number", 6 }, { "layer", 0 }, { "onScreen", "yes" }, { "bounds", frame }, { "title", 12 }, { "pid", "many" }, { "owner", false } },
        { { "number", 7 }, { "layer", 0 }, { "onScreen", true }, { "bounds", frame }, { "owner", "Ours" }, { "pid", getpid() } },
        { { "number", 8 }, { "layer", 0 }, { "onScreen", true }, { "bounds", frame }, { "owner", "Helper" }, { "pid", other + 1 } },
        nullptr,
    };
    content.applications = { { other, "Notes", "notes" }, { other + 1, "Helper", std::string(KestrovaneWindowID::applicationID) } };
    Outcome<Targets::WindowListing> outcome;
    fixture.state->automationWindowTargets({ .minimumSize = 0 }, into(outcome));
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(fixture.recorder.calls, (std::vector<std::string> { "content desktop=included offScreen=included" }));
    EXPECT_EQ(outcome.value->windows, (std::vector<Targets::WindowTarget> { { 1, "Notes", "Draft", { 10, 10, 200, 100 }, 1u, true },
                                          { 2, "unknown", std::nullopt, { 10, 10, 200, 100 }, 1u, false },
                                          { 6, "unknown", std::nullopt, { 10, 10, 200, 100 }, 1u, false } }));
    EXPECT_EQ(outcome.value->omitted, 0);
}

}
