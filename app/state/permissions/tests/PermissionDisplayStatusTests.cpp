#include "app/state/permissions/AccessibilityPermissionStatus.h"
#include "app/state/permissions/DevicePermissionStatus.h"
#include "app/state/permissions/ScreenRecordingPermissionStatus.h"

#include <gtest/gtest.h>

#include <vector>

namespace permissionDisplayStatusTests {

using namespace kestrovane;
using Display = PermissionDisplayStatus;
using Recorder = ScreenRecorderControl::PermissionStatus;

TEST(PermissionDisplayStatusTests, TheScreenRowFollowsThePreflightThenTheRecorder)
{
    struct Case {
        const char* name;
        bool preflight;
        Recorder recorder;
        ScreenRecordingPermissionStatus refreshed;
    };
    const std::vector<Case> cases {
        { "readable, recorder unsure", true, Recorder::notDetermined, { Display::allowed, Recorder::granted } },
        { "readable, recorder refused before", true, Recorder::denied, { Display::allowed, Recorder::granted } },
        { "unreadable, recorder granted", false, Recorder::granted, { Display::allowed, Recorder::granted } },
        { "unreadable, recorder denied", false, Recorder::denied, { Display::notAllowed, Recorder::denied } },
        { "unreadable, recorder unsure", false, Recorder::notDetermined, { Display::needsAccess, Recorder::notDetermined } },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(ScreenRecordingPermissionStatus::atRefresh(entry.preflight, entry.recorder), entry.refreshed);
    }
    EXPECT_EQ(ScreenRecordingPermissionStatus::atCreation(true), (ScreenRecordingPermissionStatus { Display::allowed, Recorder::granted }));
    EXPECT_EQ(ScreenRecordingPermissionStatus::atCreation(false), (ScreenRecordingPermissionStatus { Display::needsAccess, Recorder::notDetermined }));
}

TEST(PermissionDisplayStatusTests, DevicesAndInputMapToTheirRowsAndOnlyMissingAccessOffersSettings)
{
    EXPECT_EQ(MicrophonePermissionStatus::from(DeviceAccess::granted).displayStatus, Display::allowed);
    EXPECT_EQ(MicrophonePermissionStatus::from(DeviceAccess::denied).displayStatus, Display::notAllowed);
    EXPECT_EQ(MicrophonePermissionStatus::from(DeviceAccess::unavailable).displayStatus, Display::unavailable);
    EXPECT_EQ(CameraPermissionStatus::from(DeviceAccess::unavailable).displayStatus, Display::unavailable);
    EXPECT_EQ(CameraPermissionStatus::from(DeviceAccess::denied).displayStatus, Display::notAllowed);
    EXPECT_EQ(AccessibilityPermissionStatus::from(false).displayStatus, Display::notAllowed);
    EXPECT_EQ(AccessibilityPermissionStatus::from(true).displayStatus, Display::allowed);

    struct Case {
        Display status;
        std::string_view text;
        PermissionTint tint;
        bool offersSettings;
    };
    const std::vector<Case> cases {
        { Display::allowed, "Allowed", PermissionTint::label, false },
        { Display::notAllowed, "Not allowed", PermissionTint::red, true },
        { Display::needsAccess, "Needs access", PermissionTint::orange, true },
        { Display::unavailable, "Unavailable", PermissionTint::secondaryLabel, false },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(std::string(entry.text));
        EXPECT_EQ(permissionStatusText(entry.status), entry.text);
        EXPECT_EQ(tint(entry.status), entry.tint);
        EXPECT_EQ(offersSettings(entry.status), entry.offersSettings);
    }
}

}
