#pragma once

#include "platform/signal/PublishedProperty.h"

#include <memory>
#include <string>

namespace kestrovane {

class ContentSharingPicker;
class MainExecutor;
struct CaptureContentFilter;
struct ScreenCaptureErrorSnapshot;

// The desktop's content picker as the recorder uses it: configured for one window or one display,
// observed for the recorder's life, with whether it is on screen now. Its reports arrive on any thread
// and are handled on the main thread. Owned by the screen recorder and announced through its
// objectWillChange.
class RecordingContentPicker {
public:
    // What the picker's reports change in the recorder that owns it.
    class Host {
    public:
        // The chosen content becomes the capture target's filter; the rest of the target stays.
        virtual void pickerDidChooseFilter(const CaptureContentFilter&) = 0;
        // No area is waited for any more.
        virtual void endAreaSelection() = 0;
        virtual void screenCapturePermissionDenied() = 0;
        virtual void publishErrorMessage(std::string) = 0;
        // Held weakly by every report handed to the main thread: none is handled once the recorder is gone.
        virtual std::weak_ptr<const void> lifetime() const = 0;

    protected:
        ~Host() = default;
    };

    // Without a picker, the desktop's.
    RecordingContentPicker(MainExecutor&, Signal<>& objectWillChange, Host&, std::shared_ptr<ContentSharingPicker>);
    RecordingContentPicker(const RecordingContentPicker&) = delete;
    RecordingContentPicker& operator=(const RecordingContentPicker&) = delete;

    // Offers one window or one display, and observes the picker from now on.
    void setUp();

    PublishedProperty<bool>& isPickerActive() { return m_isPickerActive; }
    const PublishedProperty<bool>& isPickerActive() const { return m_isPickerActive; }

private:
    // The picker's three reports, on the main thread.
    void pickerDidCancel();
    void pickerDidUpdate(const CaptureContentFilter&);
    void pickerDidFailToStart(const ScreenCaptureErrorSnapshot&);

    MainExecutor& m_mainExecutor;
    Host& m_host;
    std::shared_ptr<ContentSharingPicker> m_picker;
    PublishedProperty<bool> m_isPickerActive;
};

}
