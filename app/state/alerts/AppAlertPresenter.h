#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrovane {

class AppWindow;

// Modal alerts that belong to no one window. The application state asks through this interface so
// that it stays free of any widget toolkit; the shell answers with real dialogs, tests with a script.
class AppAlertPresenter {
public:
    // One button of an alert.
    struct Choice {
        std::string title;
        bool isCancel = false; // also answers the Escape key
        bool isDestructive = false;

        bool operator==(const Choice&) const = default;
    };

    enum class Style { informational, warning, critical };

    virtual ~AppAlertPresenter() = default;

    // Shows an application-modal alert with one button per choice, in order, the first being the
    // default button, and blocks until it is answered. Escape and closing the alert answer the
    // `isCancel` choice; without one they do nothing. Answers the zero-based index of the pressed
    // button, or -1 only when the alert ended without any (the application quitting under it);
    // callers treat an index outside their choices like a cancel.
    virtual int presentChoices(const std::string& title, const std::string& message, const std::vector<Choice>& choices,
        Style) = 0;

    // A warning titled "Something went wrong" with the message and one "OK" button.
    virtual void presentError(const std::string& message) = 0;

    // A warning with the title, the message and one "OK" button: a sheet on the host window, returning
    // at once; without a host, application-modal, returning once it is closed. The completion runs
    // once, when the alert ends, whatever ended it.
    virtual void presentNotice(const std::string& title, const std::string& message, const std::shared_ptr<AppWindow>& host,
        std::function<void()> completion) = 0;

    // A warning that the microphone, or the camera, may not be used, with the buttons "Open Settings"
    // (which opens the desktop's matching settings page, when such a program is installed) and
    // "Cancel" (which opens nothing).
    virtual void presentMicrophonePermission() = 0;
    virtual void presentCameraPermission() = 0;
};

}
