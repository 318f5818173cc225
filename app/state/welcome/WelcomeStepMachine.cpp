#include "app/state/welcome/WelcomeStepMachine.h"

#include "app/state/welcome/WelcomePermissionRequests.h"
#include "app/state/welcome/WelcomeShortcutRecorder.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/error/Error.h"
#include "platform/log/Log.h"

#include <algorithm>

namespace kestrovane {

namespace {

const Log& welcomeViewLog()
{
    static const Log instance("WelcomeView");
    return instance;
}

}

WelcomeStepMachine::WelcomeStepMachine(UserDefaults& preferences, WelcomeShortcutRecorder& shortcuts, WelcomePermissionRequests& permissions,
    std::function<void()> onComplete)
    : m_preferences(preferences)
    , m_shortcuts(shortcuts)
    , m_permissions(permissions)
    , m_onComplete(std::move(onComplete))
    , m_currentStepRawValue(preferences.stringValue(currentStepKey).value_or(std::string(rawValue(WelcomeStep::intro))))
{
}

WelcomeStep WelcomeStepMachine::currentStep() const
{
    return welcomeStep(m_currentStepRawValue).value_or(WelcomeStep::intro);
}

bool WelcomeStepMachine::canGoBack() const
{
    const auto step = welcomeStep(m_currentStepRawValue);
    return step == WelcomeStep::shortcuts || step == WelcomeStep::permissions;
}

int WelcomeStepMachine::progressIndex() const
{
    return static_cast<int>(std::ranges::find(allWelcomeSteps, currentStep()) - allWelcomeSteps.begin());
}

void WelcomeStepMachine::advanceFromIntro()
{
    m_transitionDirection = TransitionDirection::forward;
    store(WelcomeStep::shortcuts);
}

void WelcomeStepMachine::advanceFromShortcuts()
{
    m_shortcuts.endRecording();
    m_transitionDirection = TransitionDirection::forward;
    store(WelcomeStep::permissions);
}

void WelcomeStepMachine::advanceFromPermissions()
{
    if (!m_permissions.bothSettled())
        return;
    m_permissions.endScreenRecordingFlow();
    m_transitionDirection = TransitionDirection::forward;
    finishOnboarding();
}

void WelcomeStepMachine::finishOnboarding()
{
    m_transitionDirection = TransitionDirection::forward;
    store(WelcomeStep::intro, false);
    // Taken before it runs: a second Continue that arrives before the window goes completes nothing.
    if (auto onComplete = std::exchange(m_onComplete, nullptr))
        onComplete();
}

void WelcomeStepMachine::moveBack()
{
    const auto step = welcomeStep(m_currentStepRawValue);
    if (step != WelcomeStep::shortcuts && step != WelcomeStep::permissions)
        return;
    m_transitionDirection = TransitionDirection::backward;
    store(step == WelcomeStep::permissions ? WelcomeStep::shortcuts : WelcomeStep::intro);
}

void WelcomeStepMachine::viewDidAppear()
{
    m_permissions.syncPermissionState();
}

void WelcomeStepMachine::viewDidDisappear()
{
    m_shortcuts.endRecording();
}

void WelcomeStepMachine::applicationDidBecomeActive()
{
    if (currentStep() == WelcomeStep::permissions)
        m_permissions.handleApplicationDidBecomeActive();
}

void WelcomeStepMachine::store(WelcomeStep step, bool animated)
{
    const auto previous = currentStep();
    const std::string raw(rawValue(step));
    const bool changed = raw != m_currentStepRawValue;
    m_currentStepRawValue = raw;
    try {
        m_preferences.set(std::string(currentStepKey), raw);
    } catch (const Error& error) {
        // The suite keeps the value in memory and writes it with its next change; the flow goes on.
        welcomeViewLog().error("Could not save the welcome step", { publicField("step", raw), publicField("error", error.what()) });
    }
    if (!changed)
        return;
    if (step != previous)
        react(step);
    m_stepChanged.emit(StepChange { step, m_transitionDirection, animated });
}

void WelcomeStepMachine::react(WelcomeStep step)
{
    if (step == WelcomeStep::shortcuts)
        return;
    m_shortcuts.endRecording();
    m_shortcuts.clearError();
    if (step == WelcomeStep::permissions)
        m_permissions.syncPermissionState();
}

}
