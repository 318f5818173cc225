#include "app/state/permissions/HomeCapturePermissionGate.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace kestrovane::homeCapturePermissionGateTests {

using Status = ScreenRecorderControl::PermissionStatus;
using Kind = HomeCapturePermissionKind;

struct Row {
    Status screenRecording;
    PermissionDisplayStatus accessibility;
    HomeCapturePermissionGate expected;
};

TEST(HomeCapturePermissionGate, ResolvesEveryPairOfStatuses)
{
    const auto screenOnly = HomeCapturePermissionGate::blocked({ Kind::screenRecording });
    const auto accessibilityOnly = HomeCapturePermissionGate::blocked({ Kind::accessibility });
    const auto both = HomeCapturePermissionGate::blocked({ Kind::screenRecording, Kind::accessibility });
    const std::vector<Row> rows {
        { Status::granted, PermissionDisplayStatus::allowed, HomeCapturePermissionGate::ready() },
        { Status::granted, PermissionDisplayStatus::notAllowed, accessibilityOnly },
        { Status::granted, PermissionDisplayStatus::needsAccess, accessibilityOnly },
        { Status::granted, PermissionDisplayStatus::unavailable, accessibilityOnly },
        { Status::notDetermined, PermissionDisplayStatus::allowed, screenOnly },
        { Status::notDetermined, PermissionDisplayStatus::notAllowed, both },
        { Status::notDetermined, PermissionDisplayStatus::needsAccess, both },
        { Status::notDetermined, PermissionDisplayStatus::unavailable, both },
        { Status::denied, PermissionDisplayStatus::allowed, screenOnly },
        { Status::denied, PermissionDisplayStatus::notAllowed, both },
        { Status::denied, PermissionDisplayStatus::needsAccess, both },
        { Status::denied, PermissionDisplayStatus::unavailable, both },
    };
    for (const auto& row : rows) {
        const auto gate = HomeCapturePermissionGate::resolved(row.screenRecording, row.accessibility);
        EXPECT_EQ(gate, row.expected) << static_cast<int>(row.screenRecording) << "/" << static_cast<int>(row.accessibility);
        EXPECT_NE(gate.state(), HomeCapturePermissionGate::State::checking);
    }
}

TEST(HomeCapturePermissionGate, PrimaryIsTheFirstMissingPermission)
{
    const auto both = HomeCapturePermissionGate::resolved(Status::denied, PermissionDisplayStatus::notAllowed);
    EXPECT_EQ(both.primary(), Kind::screenRecording);
    EXPECT_EQ(both.missing(), (std::vector { Kind::screenRecording, Kind::accessibility }));
    const auto accessibility = HomeCapturePermissionGate::resolved(Status::granted, PermissionDisplayStatus::needsAccess);
    EXPECT_TRUE(accessibility.isBlocked());
    EXPECT_EQ(accessibility.primary(), Kind::accessibility);
}

TEST(HomeCapturePermissionGate, EqualityComparesCaseAndMissingInOrder)
{
    EXPECT_NE(HomeCapturePermissionGate::blocked({ Kind::accessibility }),
        HomeCapturePermissionGate::blocked({ Kind::accessibility, Kind::screenRecording }));
    EXPECT_NE(HomeCapturePermissionGate::blocked({ Kind::accessibility }),
        HomeCapturePermissionGate::blocked({ Kind::screenRecording, Kind::accessibility }));
    EXPECT_NE(HomeCapturePermissionGate::blocked({ Kind::screenRecording, Kind::accessibility }),
        HomeCapturePermissionGate::blocked({ Kind::accessibility, Kind::screenRecording }));
    EXPECT_NE(HomeCapturePermissionGate::checking(), HomeCapturePermissionGate::ready());
    EXPECT_EQ(HomeCapturePermissionGate::blocked({}), HomeCapturePermissionGate::ready());
    EXPECT_EQ(HomeCapturePermissionGate::checking(), HomeCapturePermissionGate::checking());
}

}
