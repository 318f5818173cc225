#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QLabel;

namespace kestrovane {

class MainExecutor;
class MotionPreferences;
class OnboardingPrimaryButton;
class WelcomeShortcutRecorder;
class WelcomeShortcutSlot;
class WelcomeStepFrame;

// The welcome flow's second screen, "Choose your shortcuts": a glass slot each for the area screenshot
// ("Capture area") and showing the toolbar ("Show toolbar") with its key caps, a hint line ("Select a
// shortcut to change it", or "Esc to cancel" while a slot listens) with "Reset to default", and
// "Continue", always enabled. Where the desktop lets no application take global shortcuts, a note under
// the hint says so and names the other ways in. The step only shows what it is given and calls back; the welcome view
// passes new inputs whenever its shortcut recording changes, and the slots keep their hover and pulse.
class WelcomeShortcutsStep final : public QWidget {
public:
    struct Inputs {
        std::vector<std::string> areaKeys;
        std::vector<std::string> toolbarKeys;
        bool isRecordingArea = false;
        bool isRecordingToolbar = false;
        bool isFlashingArea = false;
        bool isFlashingToolbar = false;
        bool isAnyRecording = false;
        // Already in the user's language; shown as they are.
        std::optional<std::string> areaErrorMessage;
        std::optional<std::string> toolbarErrorMessage;
        // Why this desktop lets no application take global shortcuts, said under the hint; none where it does.
        std::optional<std::string> shortcutsUnavailableNote;

        bool operator==(const Inputs&) const = default;
    };
    struct Actions {
        std::function<void()> onSelectArea;
        std::function<void()> onSelectToolbar;
        std::function<void()> onResetToDefault;
        std::function<void()> onContinue;
    };

    static constexpr int bodyMaximumWidth = 520;
    static constexpr int bodySpacing = 14;
    static constexpr int panelSpacing = 10;
    static constexpr double cardPadding = 4;
    static constexpr int hintSpacing = 12;
    static constexpr int dotSide = 3;
    static constexpr double hintOpacity = 0.42;
    static constexpr double dotOpacity = 0.18;
    static constexpr double resetOpacity = 0.62;
    static constexpr double continueMinimumWidth = 200;
    static constexpr qreal titleTracking = -1.176;

    WelcomeShortcutsStep(Inputs, Actions, MotionPreferences&, MainExecutor&, QWidget* parent = nullptr);
    WelcomeShortcutsStep(Inputs, Actions, QWidget* parent = nullptr);

    const Inputs& inputs() const { return m_inputs; }
    void setInputs(Inputs);

    WelcomeStepFrame& frame() const { return *m_frame; }
    WelcomeShortcutSlot& areaSlot() const { return *m_area; }
    WelcomeShortcutSlot& toolbarSlot() const { return *m_toolbar; }
    QLabel& hint() const { return *m_hint; }
    QLabel& unavailableNote() const { return *m_unavailableNote; }
    QAbstractButton& resetButton() const { return *m_reset; }
    OnboardingPrimaryButton& continueButton() const { return *m_continue; }

private:
    void follow();

    Inputs m_inputs;
    Actions m_actions;
    WelcomeStepFrame* m_frame;
    WelcomeShortcutSlot* m_area;
    WelcomeShortcutSlot* m_toolbar;
    QLabel* m_hint;
    QLabel* m_unavailableNote;
    QAbstractButton* m_reset;
    OnboardingPrimaryButton* m_continue;
};

// What the step shows of the recorder's two slots as they are now.
WelcomeShortcutsStep::Inputs welcomeShortcutsInputs(const WelcomeShortcutRecorder&);

}
