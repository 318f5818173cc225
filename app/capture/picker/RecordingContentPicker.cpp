#include "app/capture/picker/RecordingContentPicker.h"

#include "app/capture/errors/ScreenCaptureErrorSnapshot.h"
#include "app/capture/log/RecorderLog.h"
#include "app/capture/permissions/CapturePermissionService.h"
#include "platform/capture/ContentSharingPicker.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/Log.h"

#include <functional>

namespace kestrovane {

namespace {

using Mode = ContentSharingPicker::Mode;

// The recorder's own category: these lines are the recorder's.

}

RecordingContentPicker::RecordingContentPicker(MainExecutor& mainExecutor, Signal<>& objectWillChange, Host& host,
    std::shared_ptr<ContentSharingPicker> picker)
    : m_mainExecutor(mainExecutor)
    , m_host(host)
    , m_picker(picker ? std::move(picker) : ContentSharingPicker::system())
    , m_isPickerActive(objectWillChange, false)
{
}

void RecordingContentPicker::setUp()
{
    m_picker->setConfiguration({ .allowedPickerModes = { Mode::singleWindow, Mode::singleDisplay } });
    // The picker reports on any thread, and may outlive the recorder: each callback copies what it got
    // and hands it to the main thread, where it reaches this component only while the recorder lives.
    const auto postToMainThread = [executor = &m_mainExecutor, lifetime = m_host.lifetime()](std::function<void()> handle) {
        executor->post([lifetime, handle = std::move(handle)] {
            if (const auto held = lifetime.lock())
                handle();
        });
    };
    m_picker->addObserver({
        .didCancel = [postToMainThread, this] { postToMainThread([this] { pickerDidCancel(); }); },
        .didUpdate = [postToMainThread, this](const CaptureContentFilter& filter) { postToMainThread([this, filter] { pickerDidUpdate(filter); }); },
        .didFailToStart =
            [postToMainThread, this](const CaptureStreamError& error) {
                const auto snapshot = ScreenCaptureErrorSnapshot::fromStreamStopError(&error);
                postToMainThread([this, snapshot] { pickerDidFailToStart(snapshot); });
            },
    });
}

void RecordingContentPicker::pickerDidCancel()
{
    assertOnRecorderThread(m_mainExecutor);
    recorderLog().info("Picker cancelled");
    m_isPickerActive.set(false);
    m_host.endAreaSelection();
}

void RecordingContentPicker::pickerDidUpdate(const CaptureContentFilter& filter)
{
    assertOnRecorderThread(m_mainExecutor);
    recorderLog().info("Picker updated with filter");
    // Only the filter is the picker's: the area and window fields of the target stay as they are,
    // and nothing starts.
    m_host.pickerDidChooseFilter(filter);
    m_isPickerActive.set(false);
}

void RecordingContentPicker::pickerDidFailToStart(const ScreenCaptureErrorSnapshot& snapshot)
{
    assertOnRecorderThread(m_mainExecutor);
    recorderLog().error("Picker failed: %s", { publicField("error", snapshot.localizedDescription) });
    if (CapturePermissionService::isScreenCapturePermissionDenied(snapshot.error()))
        m_host.screenCapturePermissionDenied();
    else
        m_host.publishErrorMessage(snapshot.localizedDescription);
    m_isPickerActive.set(false);
    m_host.endAreaSelection();
}

}
