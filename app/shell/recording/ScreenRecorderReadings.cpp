#include "app/shell/recording/ScreenRecorderReadings.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kestrovane::ScreenRecorderReadings {

namespace {

using Kind = ScreenRecordingLifecycle::Phase::Kind;
using Phase = RecorderLifecycle::Phase;
using StatePermission = ScreenRecorderControl::PermissionStatus;
using RecorderPermission = ScreenCapturePermissionStatus;

constexpr std::array phases { std::pair { Kind::idle, Phase::idle }, std::pair { Kind::preparing, Phase::preparing },
    std::pair { Kind::live, Phase::live }, std::pair { Kind::stopping, Phase::stopping }, std::pair { Kind::finalizing, Phase::finalizing } };

constexpr std::array leases { std::pair { SegmentLease::pausing, RecorderLifecycle::SegmentLease::pausing },
    std::pair { SegmentLease::pauseFinalizing, RecorderLifecycle::SegmentLease::pauseFinalizing },
    std::pair { SegmentLease::resuming, RecorderLifecycle::SegmentLease::resuming },
    std::pair { SegmentLease::reconnecting, RecorderLifecycle::SegmentLease::reconnecting } };

constexpr std::array permissions { std::pair { RecorderPermission::notDetermined, StatePermission::notDetermined },
    std::pair { RecorderPermission::granted, StatePermission::granted }, std::pair { RecorderPermission::denied, StatePermission::denied } };

constexpr std::array stopReasons { std::pair { RecordingStopReason::userRequested, &RecordingTerminationReason::userRequested },
    std::pair { RecordingStopReason::criticalDiskSpace, &RecordingTerminationReason::criticalDiskSpace },
    std::pair<RecordingStopReason, RecordingTerminationReason (*)()> { RecordingStopReason::writerFailure, [] { return RecordingTerminationReason::writerFailure(); } } };

// The counterpart of a case in one of the tables above; every case has one.
template<typename Table, typename Case>
auto mapped(const Table& table, Case value)
{
    return std::ranges::find(table, value, &Table::value_type::first)->second;
}

template<typename Table, typename Case>
auto mappedBack(const Table& table, Case value)
{
    return std::ranges::find(table, value, &Table::value_type::second)->first;
}

}

RecorderLifecycle lifecycle(const ScreenRecordingLifecycle::Phase& phase)
{
    RecorderLifecycle reading { mapped(phases, phase.kind) };
    if (phase.lease)
        reading.lease = mapped(leases, *phase.lease);
    return reading;
}

ScreenRecorderControl::PermissionStatus permissionStatus(ScreenCapturePermissionStatus status)
{
    return mapped(permissions, status);
}

ScreenCapturePermissionStatus recorderPermissionStatus(ScreenRecorderControl::PermissionStatus status)
{
    return mappedBack(permissions, status);
}

RecordingTerminationReason terminationReason(RecordingStopReason reason)
{
    return mapped(stopReasons, reason)();
}

}
