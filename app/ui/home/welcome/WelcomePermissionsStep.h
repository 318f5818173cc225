#pragma once

#include "app/state/permissions/PermissionDisplayStatus.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QLabel;

namespace kestrovane {

class MainExecutor;
class MotionPreferences;
class OnboardingPrimaryButton;
class OnboardingTextBlock;
class WelcomePermissionRow;
class WelcomeStepFrame;
class WelcomeStepPanel;

// The last screen of the welcome flow, "Set up screen access": a glass row each for screen recording
// and input access ("Accessibility") with its status or its action, and "Continue", which is enabled,
// and calls its action, only while each of the two is allowed or unavailable on this desktop (nothing
// to grant there; the row's note says why). While a relaunch is needed for the screen
// recording grant to take effect, a note under the button says so. The step only shows what it is given
// and calls back; the welcome view passes new inputs whenever the permissions change.
class WelcomePermissionsStep final : public QWidget {
public:
    struct Inputs {
        PermissionDisplayStatus screenRecordingPermissionStatus = PermissionDisplayStatus::needsAccess;
        PermissionDisplayStatus accessibilityPermissionStatus = PermissionDisplayStatus::notAllowed;
        // Already in the user's language; none when the row offers no action.
        std::optional<std::string> screenRecordingActionTitle;
        std::optional<std::string> accessibilityActionTitle;
        bool requiresScreenRecordingRelaunch = false;
        // Already in the user's language: what a row says in place of its explanation on this desktop.
        std::optional<std::string> screenRecordingNote;
        std::optional<std::string> accessibilityNote;

        bool bothAllowed() const;
        // The screen and the input each allowed or unavailable on this desktop, where nothing can be granted.
        bool bothSettled() const;
        bool operator==(const Inputs&) const = default;
    };
    struct Actions {
        std::function<void()> onRequestScreenRecordingAccess;
        std::function<void()> onRequestAccessibilityAccess;
        std::function<void()> onContinue;
    };

    static constexpr int panelMaximumWidth = 520;
    static constexpr int panelSpacing = 10;
    static constexpr double cardPadding = 6;
    static constexpr int actionSpacing = 14;
    static constexpr double continueMinimumWidth = 200;
    static constexpr int relaunchNoteMaximumWidth = 380;
    static constexpr double relaunchNoteOpacity = 0.48;
    static constexpr qreal titleTracking = -1.176;

    WelcomePermissionsStep(Inputs, Actions, MotionPreferences&, MainExecutor&, QWidget* parent = nullptr);
    WelcomePermissionsStep(Inputs, Actions, QWidget* parent = nullptr);

    const Inputs& inputs() const { return m_inputs; }
    // The rows, the button and the note follow at once.
    void setInputs(Inputs);

    WelcomeStepFrame& frame() const { return *m_frame; }
    WelcomePermissionRow& screenRecordingRow() const { return *m_screenRecording; }
    WelcomePermissionRow& accessibilityRow() const { return *m_accessibility; }
    OnboardingPrimaryButton& continueButton() const { return *m_continue; }
    OnboardingTextBlock& relaunchNote() const { return *m_relaunchNote; }

private:
    void follow();

    Inputs m_inputs;
    Actions m_actions;
    WelcomeStepFrame* m_frame;
    WelcomePermissionRow* m_screenRecording;
    WelcomePermissionRow* m_accessibility;
    OnboardingPrimaryButton* m_continue;
    OnboardingTextBlock* m_relaunchNote;
};

}
