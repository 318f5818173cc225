#pragma once

#include "app/capture/geometry/CaptureFilterGeometry.h"
#include "app/capture/geometry/ScreenCoordinateHelpers.h"
#include "app/capture/targets/RecordingStartEvent.h"
#include "platform/geometry/Rect.h"
#include "platform/signal/PublishedProperty.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kestrovane {

class MainExecutor;
class RecordingCaptureTarget;

// Which display a recording is on: the display under a rectangle, a filter or the target's area, the
// start event announced once a recording went live on one, and the display the recording overlay
// belongs to. It reads and moves the pending and active displays of the recorder's capture target.
// Main thread only; owned by the screen recorder, and announced through its objectWillChange.
class RecordingTargetDisplays {
public:
    using DisplayID = std::uint32_t;
    using ScreenListProvider = std::function<std::vector<ScreenCoordinateHelpers::Screen>()>;

    RecordingTargetDisplays(MainExecutor&, Signal<>& objectWillChange, RecordingCaptureTarget&, ScreenListProvider screens);
    RecordingTargetDisplays(const RecordingTargetDisplays&) = delete;
    RecordingTargetDisplays& operator=(const RecordingTargetDisplays&) = delete;

    PublishedProperty<std::optional<RecordingStartEvent>>& recordingStartEvent() { return m_recordingStartEvent; }
    const PublishedProperty<std::optional<RecordingStartEvent>>& recordingStartEvent() const { return m_recordingStartEvent; }

    // Publishes the start event for the display of the recording: the area's when there is one, else
    // the filter's; none, with an error line, when no display is known. Called once a start went live.
    std::optional<RecordingStartEvent> publishRecordingStartEventIfPossible(const CaptureFilterGeometry& filter);
    // The pending display, moved to active; else the active one again; else the caller's.
    std::optional<RecordingStartEvent> publishRecordingStartEventIfPossible(std::optional<DisplayID> resolvedDisplayIDFromContext);
    // Where the recording overlay belongs: the active display, else the content filter's.
    std::optional<DisplayID> recordingOverlayTargetDisplayID(std::optional<DisplayID> fallbackDisplayID) const;
    // The display under the centre of a rectangle in global top-left points.
    std::optional<DisplayID> resolveDisplayID(const Rect& forQuartzRect) const;
    // The connected screens, as the recorder's provider lists them now.
    std::vector<ScreenCoordinateHelpers::Screen> screens() const { return m_screens(); }
    // Forgets the pending and the active target display and the published start event, as leaving the
    // recording screen does.
    void clearRecordingTarget();

private:
    std::optional<DisplayID> areaDisplayID() const;
    std::optional<DisplayID> filterDisplayID(const CaptureFilterGeometry&) const;

    MainExecutor& m_mainExecutor;
    RecordingCaptureTarget& m_captureTarget;
    ScreenListProvider m_screens;
    PublishedProperty<std::optional<RecordingStartEvent>> m_recordingStartEvent;
};

}
