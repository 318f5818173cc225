#pragma once

#include "platform/capture/CaptureContentFilter.h"
#include "platform/capture/CaptureStreamError.h"

#include <functional>
#include <memory>
#include <vector>

namespace kestrovane {

// The desktop's own chooser of what to share, where it has one: it is configured with the kinds of
// choice it offers and tells its observers what the user did. Its callbacks may arrive on any thread.
//
// X11 has no such chooser, so the system one accepts a configuration and an observer and never reports
// anything; a portal backend can report through the same interface.
class ContentSharingPicker {
public:
    enum class Mode { singleWindow, singleDisplay };

    struct Configuration {
        std::vector<Mode> allowedPickerModes;

        bool operator==(const Configuration&) const = default;
    };

    struct Observer {
        std::function<void()> didCancel;
        // The content the user picked.
        std::function<void(const CaptureContentFilter&)> didUpdate;
        // The chooser could not be shown.
        std::function<void(const CaptureStreamError&)> didFailToStart;
    };

    virtual ~ContentSharingPicker() = default;

    virtual void setConfiguration(Configuration) = 0;
    virtual void addObserver(Observer) = 0;

    // The one the desktop offers, shared by the whole process.
    static std::shared_ptr<ContentSharingPicker> system();
};

}
