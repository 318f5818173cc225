#include "app/capture/session/ScreenRecordingLifecycle.h"

namespace kestrovane {

namespace {

using Phase = ScreenRecordingLifecycle::Phase;
using Event = ScreenRecordingLifecycle::Event;

bool isPauseFamily(SegmentLease lease)
{
    return lease == SegmentLease::pausing || lease == SegmentLease::pauseFinalizing;
}

bool leasesMatch(std::optional<SegmentLease> held, SegmentLease released)
{
    if (!held)
        return false;
    return *held == released || (isPauseFamily(*held) && isPauseFamily(released));
}

std::optional<Phase> afterAcquiring(const Phase& phase, SegmentLease lease)
{
    if (phase.kind != Phase::Kind::live)
        return std::nullopt;
    if (!phase.lease && lease != SegmentLease::pauseFinalizing)
        return Phase::live(lease);
    if (phase.lease == SegmentLease::pausing && lease == SegmentLease::pauseFinalizing)
        return Phase::live(lease);
    return std::nullopt;
}

std::optional<Phase> afterReleasing(const Phase& phase, SegmentLease lease)
{
    if (!leasesMatch(phase.lease, lease))
        return std::nullopt;
    if (phase.kind == Phase::Kind::live)
        return Phase::live(std::nullopt);
    if (phase.kind == Phase::Kind::stopping && phase.reason)
        return Phase::stopping(*phase.reason, std::nullopt);
    return std::nullopt;
}

const char* stopReasonName(RecordingErrorMapper::UnexpectedStopReason reason)
{
    switch (reason) {
    case RecordingErrorMapper::UnexpectedStopReason::permissionDenied:
        return "permissionDenied";
    case RecordingErrorMapper::UnexpectedStopReason::userStopped:
        return "userStopped";
    case RecordingErrorMapper::UnexpectedStopReason::systemStopped:
        return "systemStopped";
    case RecordingErrorMapper::UnexpectedStopReason::unexpected:
        break;
    }
    return "unexpected";
}

std::string leaseText(std::optional<SegmentLease> lease)
{
    return lease ? description(*lease) : "none";
}

std::string reasonText(const std::optional<RecordingTerminationReason>& reason)
{
    return reason ? description(*reason) : "none";
}

}

std::optional<Phase> ScreenRecordingLifecycle::phase(const Phase& after, const Event& on)
{
    switch (on.kind) {
    case Event::Kind::beginPreparing:
        if (after.kind == Phase::Kind::idle || after.kind == Phase::Kind::preparing)
            return Phase::preparing();
        return std::nullopt;
    case Event::Kind::endPreparing:
        // A start attempt always ends with this event; after it went live there is nothing to undo.
        return after.kind == Phase::Kind::preparing ? Phase::idle() : after;
    case Event::Kind::publishLive:
        if (after.kind == Phase::Kind::preparing)
            return Phase::live(std::nullopt);
        return std::nullopt;
    case Event::Kind::acquireLease:
        return on.lease ? afterAcquiring(after, *on.lease) : std::nullopt;
    case Event::Kind::releaseLease:
        return on.lease ? afterReleasing(after, *on.lease) : std::nullopt;
    case Event::Kind::beginStop:
        if (after.kind == Phase::Kind::live && on.reason)
            return Phase::stopping(*on.reason, after.lease);
        return std::nullopt;
    case Event::Kind::releaseCapture:
        if (after.kind == Phase::Kind::stopping && !after.lease && after.reason)
            return Phase::finalizing(*after.reason);
        return std::nullopt;
    case Event::Kind::finishStop:
        if (after.kind == Phase::Kind::stopping || after.kind == Phase::Kind::finalizing)
            return Phase::idle();
        return std::nullopt;
    }
    return std::nullopt;
}

bool ScreenRecordingLifecycle::apply(const Event& event)
{
    auto next = phase(current, event);
    if (!next)
        return false;
    current = std::move(*next);
    return true;
}

std::string description(SegmentLease lease)
{
    switch (lease) {
    case SegmentLease::pausing:
        return "pausing";
    case SegmentLease::pauseFinalizing:
        return "pauseFinalizing";
    case SegmentLease::resuming:
        return "resuming";
    case SegmentLease::reconnecting:
        break;
    }
    return "reconnecting";
}

std::string description(const RecordingTerminationReason& reason)
{
    switch (reason.kind()) {
    case RecordingTerminationReason::Kind::streamStopped:
        return std::string("streamStopped(") + stopReasonName(*reason.classification()) + ", " + reason.context() + ")";
    case RecordingTerminationReason::Kind::userRequested:
        return "userRequested";
    case RecordingTerminationReason::Kind::criticalDiskSpace:
        return "criticalDiskSpace";
    case RecordingTerminationReason::Kind::writerFailure:
        return "writerFailure";
    case RecordingTerminationReason::Kind::systemSleep:
        return "systemSleep";
    case RecordingTerminationReason::Kind::appTermination:
        break;
    }
    return "appTermination";
}

std::string description(const Phase& phase)
{
    switch (phase.kind) {
    case Phase::Kind::idle:
        return "idle";
    case Phase::Kind::preparing:
        return "preparing";
    case Phase::Kind::live:
        return "live(" + leaseText(phase.lease) + ")";
    case Phase::Kind::stopping:
        return "stopping(" + reasonText(phase.reason) + ", awaiting: " + leaseText(phase.lease) + ")";
    case Phase::Kind::finalizing:
        break;
    }
    return "finalizing(" + reasonText(phase.reason) + ")";
}

std::string description(const Event& event)
{
    switch (event.kind) {
    case Event::Kind::acquireLease:
        return "acquireLease(" + leaseText(event.lease) + ")";
    case Event::Kind::releaseLease:
        return "releaseLease(" + leaseText(event.lease) + ")";
    case Event::Kind::beginStop:
        return "beginStop(" + reasonText(event.reason) + ")";
    case Event::Kind::beginPreparing:
        return "beginPreparing";
    case Event::Kind::endPreparing:
        return "endPreparing";
    case Event::Kind::publishLive:
        return "publishLive";
    case Event::Kind::releaseCapture:
        return "releaseCapture";
    case Event::Kind::finishStop:
        break;
    }
    return "finishStop";
}

}
