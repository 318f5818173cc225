#pragma once

#include "app/capture/audio/MicrophoneInputDevice.h"
#include "app/capture/geometry/ScreenCoordinateHelpers.h"
#include "app/capture/permissions/CapturePermissionService.h"
#include "app/recovery/recordings/RecordingRescueStore.h"
#include "app/recovery/recordings/RecordingSessionJournal.h"
#include "app/recovery/recordings/TemporaryRecordingStore.h"
#include "platform/capture/CaptureBackend.h"
#include "platform/capture/CaptureContentFilter.h"
#include "platform/capture/CaptureStream.h"
#include "platform/capture/CaptureStreamConfiguration.h"
#include "platform/capture/ScreenCastGrant.h"
#include "platform/power/SystemSleepObserver.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

class CaptureSurfaceSuppressionCoordinator;
class ContentSharingPicker;
class CursorTracker;
class DefaultsReading;
class FileSystem;
class KeystrokeTracking;
class MainExecutor;
class MicrophoneCaptureMonitor;
class NotificationCenter;
class RecordingMergeService;
class SampleBufferWriter;
class WorkerPool;

// What the recorder needs of the machine, each with the application's own by default.
struct ScreenRecorderServices {
    using WindowID = std::uint32_t;
    using MergeCapacityProbe = std::function<std::optional<std::int64_t>(const std::filesystem::path&)>;
    using ScreenListProvider = std::function<std::vector<ScreenCoordinateHelpers::Screen>()>;
    using CaptureStreamFactory = std::function<std::shared_ptr<CaptureStream>(const CaptureContentFilter&, const CaptureStreamConfiguration&,
        CaptureStream::StopHandler)>;
    using SegmentWriterFactory = std::function<std::shared_ptr<SampleBufferWriter>(const std::filesystem::path&,
        std::shared_ptr<MicrophoneCaptureMonitor>)>;
    // Follows the computer's sleep and wake for the recorder's life, announcing both on the main
    // executor; throws a kestrovane::Error when they cannot be observed.
    using SystemSleepObserverFactory = std::function<std::unique_ptr<SystemSleepObserver>(MainExecutor&, SystemSleepObserver::Handlers)>;
    // The process that owns a window in the window server now; none when the window is gone.
    using WindowOwnerProbe = std::function<std::optional<std::int64_t>(WindowID)>;

    MainExecutor* mainExecutor = nullptr;
    // The standard preferences, read for the stored capture defaults.
    std::shared_ptr<const DefaultsReading> userDefaults;
    // Without one, keystrokes cannot be tracked and there is nothing to stop.
    std::shared_ptr<KeystrokeTracking> keystrokeTracker;
    std::shared_ptr<CaptureSurfaceSuppressionCoordinator> captureSurfaceSuppression;
    // 30 days and 20 GiB in the default folder, with the default rescue store, session journal,
    // the "Drafts" store and the shared recovery lease.
    TemporaryRecordingStore temporaryRecordingStore;
    RecordingRescueStore rescueStore;
    RecordingSessionJournal sessionJournal;
    std::shared_ptr<const RecordingMergeService> mergeService;
    // The free space a merge may use on the volume of a URL; none when it cannot be read.
    MergeCapacityProbe mergeCapacityProbe;
    // The connected screens in the desktop's order; the X display's at scale 1 by default.
    ScreenListProvider screens;
    // The recordings of the temporary-recordings folder that open editor windows show, standardized;
    // the editor windows live above the recorder. Without one, none.
    std::function<std::vector<std::filesystem::path>()> openEditorTemporaryRecordingURLs;
    // Where the clean-up of the temporary-recordings folder and the blocking reads below run, and
    // where unreadable journals are reported; without them the shared pool and the default centre.
    WorkerPool* workerPool = nullptr;
    NotificationCenter* notificationCenter = nullptr;
    // Through which the recorder deletes its own files and sidecars and looks for files a rescue
    // left in place; without one, the real one.
    FileSystem* fileSystem = nullptr;
    // The displays and windows that can be captured, read on the worker pool; the X display's by
    // default.
    CapturePermissionService::ContentRequest shareableContentRequest;
    // Whether the sound server lets this process record; asked on the worker pool.
    CapturePermissionService::AccessProbe microphoneAccessProbe;
    // Follows the pointer of every recording; an X11 one on the main executor by default.
    std::shared_ptr<CursorTracker> cursorTracker;
    // A segment's capture of a filter; the X display's by default.
    CaptureStreamFactory makeCaptureStream;
    // A segment's movie writer, on the system clock and the main executor by default.
    SegmentWriterFactory makeSegmentWriter;
    // The microphones the sound server offers, read only when the recording names one.
    MicrophoneInputDevice::DeviceLister microphoneDevices;
    // The free space on the volume of the recordings folder, read before a start and at most every
    // five seconds while recording; none when it cannot be read.
    MergeCapacityProbe freeSpaceProbe;
    // The application id our windows carry as their WM_CLASS instance; none when unknown. The
    // program's name by default, as the toolkit gives it to its windows.
    std::optional<std::string> applicationID;
    WindowOwnerProbe liveWindowOwner;
    // The login manager's on the system bus in live(); without one, sleep and wake are not observed.
    SystemSleepObserverFactory makeSystemSleepObserver;
    // Configured for one window or one display and observed for the recorder's life; the
    // desktop's by default.
    std::shared_ptr<ContentSharingPicker> contentSharingPicker;
    // Which machinery captures the screen. On the portal (a Wayland desktop) no client can read clicks
    // or keystrokes, and our own windows cannot be left out of a display's pictures: they are hidden
    // during display captures instead. The session's, or the forced one, in live().
    CaptureBackend captureBackend = CaptureBackend::x11;
    // On the portal: whether the desktop offers screen casts, and its dialog asked without casting; each
    // blocks and runs on the worker pool. The user's session bus with the standard preferences' grants in
    // live(); unset on X11, where nothing asks the user.
    std::function<std::optional<ScreenCastOffer>()> screenCastOffer;
    std::function<void()> askScreenCast;
    // Where it offers none: whether no portal answers or one without ScreenCast does (blocking, on the
    // worker pool); and the desktop XDG_CURRENT_DESKTOP names, whose backend package the notice names.
    std::function<ScreenCastAbsence()> screenCastAbsence;
    std::string currentDesktop;
    // The portal's window dialog, always shown; the chosen window's size. Blocking, on the worker pool;
    // unset on X11. Where the portal casts no single window its offer says so and the Window tile is off.
    std::function<std::optional<std::pair<int, int>>()> chooseScreenCastWindow;

    static ScreenRecorderServices live();
};
}
