#include "app/capture/ScreenRecorder.h"

#include "app/capture/errors/ScreenCaptureErrorSnapshot.h"
#include "app/capture/sleep/RecordingSystemSleep.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/Log.h"

namespace kestrovane {

namespace {

using Mode = ContentSharingPicker::Mode;

// Posts `handle` to the main executor with the recorder, unless the recorder is gone by then.
template<typename Handle>
void postToRecorder(MainExecutor& mainExecutor, const std::weak_ptr<ScreenRecorder>& weakRecorder, Handle handle)
{
    mainExecutor.post([weakRecorder, handle = std::move(handle)] {
        if (auto recorder = weakRecorder.lock())
            handle(*recorder);
    });
}

}

void ScreenRecorder::setupPicker()
{
    m_picker->setConfiguration({ .allowedPickerModes = { Mode::singleWindow, Mode::singleDisplay } });
    // The picker reports on any thread: each callback copies what it got and hands it to the main thread.
    m_picker->addObserver({
        .didCancel = [executor = &m_mainExecutor, weakRecorder = weak_from_this()] {
            postToRecorder(*executor, weakRecorder, [](ScreenRecorder& recorder) { recorder.pickerDidCancel(); });
        },
        .didUpdate = [executor = &m_mainExecutor, weakRecorder = weak_from_this()](const CaptureContentFilter& filter) {
            postToRecorder(*executor, weakRecorder, [filter](ScreenRecorder& recorder) { recorder.pickerDidUpdate(filter); });
        },
        .didFailToStart = [executor = &m_mainExecutor, weakRecorder = weak_from_this()](const CaptureStreamError& error) {
            const auto snapshot = ScreenCaptureErrorSnapshot::fromStreamStopError(&error);
            postToRecorder(*executor, weakRecorder, [snapshot](ScreenRecorder& recorder) { recorder.pickerDidFailToStart(snapshot); });
        },
    });
    m_systemSleep->installObservers();
    log().info("ScreenRecorder initialized with SCContentSharingPicker");
}

void ScreenRecorder::pickerDidCancel()
{
    assertOnMainThread();
    log().info("Picker cancelled");
    isPickerActive.set(false);
    needsAreaSelection.set(false);
}

void ScreenRecorder::pickerDidUpdate(const CaptureContentFilter& filter)
{
    assertOnMainThread();
    log().info("Picker updated with filter");
    // Only the filter is the picker's: the area and window fields of the target stay as they are,
    // and nothing starts.
    m_captureTarget.setContentFilter(filter);
    hasContentFilter.set(true);
    isPickerActive.set(false);
}

void ScreenRecorder::pickerDidFailToStart(const ScreenCaptureErrorSnapshot& snapshot)
{
    assertOnMainThread();
    log().error("Picker failed: %s", { publicField("error", snapshot.localizedDescription) });
    if (CapturePermissionService::isScreenCapturePermissionDenied(snapshot.error()))
        permissionStatus.set(PermissionStatus::denied);
    else
        errorMessage.set(snapshot.localizedDescription);
    isPickerActive.set(false);
    needsAreaSelection.set(false);
}

}
