#include "app/capture/tests/support/ReportingPicker.h"
#include "app/capture/tests/support/ScreenRecorderFixture.h"

#include "app/capture/permissions/CapturePermissionService.h"
#include "app/capture/picker/RecordingContentPicker.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kestrovane::test::recordingContentPickerTests {
namespace {

using PermissionStatus = ScreenRecorder::PermissionStatus;

struct PickerFixture : ScreenRecorderFixture {
    std::shared_ptr<ReportingPicker> picker = std::make_shared<ReportingPicker>();
    std::shared_ptr<ScreenRecorder> recorder;

    PickerFixture()
    {
        auto recorderServices = services();
        recorderServices.contentSharingPicker = picker;
        recorder = ScreenRecorder::make(std::move(recorderServices));
    }

    // An area selection is pending and the picker is on screen.
    void showPicker()
    {
        recorder->showAreaPicker();
        recorder->picker().isPickerActive().set(true);
    }

    bool logged(LogLevel level, const std::string& line) const
    {
        const auto found = lines(level);
        return std::find(found.begin(), found.end(), line) != found.end();
    }
};

TEST(RecordingContentPickerTests, TheRecorderOffersOneWindowOrOneDisplayAndObservesThePicker)
{
    PickerFixture fixture;
    using Mode = ContentSharingPicker::Mode;
    ASSERT_EQ(fixture.picker->configurations.size(), 1u);
    EXPECT_EQ(fixture.picker->configurations[0].allowedPickerModes, (std::vector<Mode> { Mode::singleWindow, Mode::singleDisplay }));
    EXPECT_EQ(fixture.picker->observers.size(), 1u);
    EXPECT_TRUE(fixture.logged(LogLevel::info, "ScreenRecorder initialized with the recording content picker, capturing through X11"));
}

TEST(RecordingContentPickerTests, AFailureIsARefusalOrAnErrorMessageByItsDomainAndCode)
{
    struct Case {
        std::string name;
        std::string domain;
        std::int64_t code;
        bool denied;
    };
    const std::vector<Case> cases {
        { "the picker's refusal", CapturePermissionService::screenCaptureKitDomain, CaptureStreamError::noPermission, true },
        { "the stream domain's refusal", CaptureStreamError::captureDomain, CaptureStreamError::noPermission, true },
        { "the stream domain's declined consent", CaptureStreamError::captureDomain, CaptureStreamError::userDeclined, true },
        { "the refusal code in another domain", "org.example.capture", CaptureStreamError::noPermission, false },
        { "the picker's other code", CapturePermissionService::screenCaptureKitDomain, CaptureStreamError::userDeclined, false },
        { "an unknown code", CaptureStreamError::captureDomain, 12345, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PickerFixture fixture;
        auto& recorder = *fixture.recorder;
        recorder.errorMessage.set("an earlier failure");
        fixture.showPicker();
        fixture.picker->reportFailure(CaptureStreamError(c.domain, c.code, "The picker could not be shown."));
        EXPECT_TRUE(recorder.picker().isPickerActive().get()) << "nothing changes off the main thread";
        fixture.mainExecutor.runUntilIdle();
        EXPECT_EQ(recorder.permissionStatus.get(), c.denied ? PermissionStatus::denied : PermissionStatus::notDetermined);
        EXPECT_EQ(recorder.errorMessage.get(), c.denied ? "an earlier failure" : "The picker could not be shown.");
        EXPECT_FALSE(recorder.picker().isPickerActive().get());
        EXPECT_FALSE(recorder.needsAreaSelection.get());
        EXPECT_TRUE(fixture.logged(LogLevel::error, "Picker failed: The picker could not be shown."));
    }
}

TEST(RecordingContentPickerTests, AnUpdateAdoptsTheFilterAndKeepsThePendingAreaSelection)
{
    PickerFixture fixture;
    auto& recorder = *fixture.recorder;
    fixture.showPicker();
    const Rect area { 10, 20, 300, 200 };
    recorder.captureTarget().setAreaCocoaRect(area);
    recorder.captureTarget().setPendingRecordingTargetDisplayID(7);
    fixture.picker->reportUpdate(pickedWindow());
    EXPECT_FALSE(recorder.captureTarget().contentFilter()) << "nothing changes off the main thread";
    fixture.mainExecutor.runUntilIdle();
    EXPECT_EQ(recorder.captureTarget().contentFilter(), pickedWindow());
    EXPECT_TRUE(recorder.hasContentFilter.get());
    EXPECT_FALSE(recorder.picker().isPickerActive().get());
    EXPECT_TRUE(recorder.needsAreaSelection.get());
    EXPECT_EQ(recorder.captureTarget().areaCocoaRect(), area);
    EXPECT_EQ(recorder.captureTarget().pendingRecordingTargetDisplayID(), 7u);
    EXPECT_FALSE(recorder.captureTarget().windowSourceRect());
    EXPECT_FALSE(recorder.isRecording.get());
    EXPECT_FALSE(recorder.isPreparingRecording.get());
    EXPECT_TRUE(fixture.logged(LogLevel::info, "Picker updated with filter"));
}

TEST(RecordingContentPickerTests, ACancelDropsThePendingAreaSelectionAndKeepsTheTarget)
{
    PickerFixture fixture;
    auto& recorder = *fixture.recorder;
    recorder.captureTarget().setContentFilter(pickedWindow());
    fixture.showPicker();
    fixture.picker->reportCancel();
    fixture.mainExecutor.runUntilIdle();
    EXPECT_FALSE(recorder.needsAreaSelection.get());
    EXPECT_FALSE(recorder.picker().isPickerActive().get());
    EXPECT_EQ(recorder.captureTarget().contentFilter(), pickedWindow());
    EXPECT_TRUE(fixture.logged(LogLevel::info, "Picker cancelled"));
}

TEST(RecordingContentPickerTests, ReportsAfterTheRecorderIsGoneDoNothing)
{
    PickerFixture fixture;
    fixture.recorder.reset();
    fixture.picker->reportCancel();
    fixture.picker->reportUpdate(pickedWindow());
    fixture.picker->reportFailure(CaptureStreamError(CaptureStreamError::captureDomain, CaptureStreamError::noPermission, "refused"));
    EXPECT_GT(fixture.mainExecutor.runUntilIdle(), 0u);
    EXPECT_FALSE(fixture.logged(LogLevel::info, "Picker cancelled"));
    EXPECT_FALSE(fixture.logged(LogLevel::error, "Picker failed: The picker could not be shown."));
}

}
}
