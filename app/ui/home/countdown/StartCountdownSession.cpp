#include "app/ui/home/countdown/StartCountdownSession.h"

#include "app/ui/home/countdown/StartCountdownOverlay.h"
#include "app/ui/home/countdown/StartCountdownState.h"
#include "app/ui/home/overlay/OverlayBackdrop.h"
#include "app/ui/home/overlay/OverlayPanel.h"
#include "app/ui/home/overlay/OverlayScreens.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"
#include "app/ui/kit/Utilities/KestrovaneAppearance.h"
#include "platform/text/Localizer.h"

#include <QGuiApplication>

#include <algorithm>
#include <atomic>
#include <utility>

namespace kestrovane {

// One one-second wait of a run. It resumes the run exactly once, on the main executor: with true when
// the second has passed, with false when it was cancelled first, by the session or by the caller that
// awaits the run (from whatever thread stops its token).
class StartCountdownSession::Wait : public std::enable_shared_from_this<Wait> {
public:
    using Resume = std::function<void(bool ranOut)>;

    Wait(MainExecutor& executor, Resume resume)
        : m_executor(executor)
        , m_resume(std::move(resume))
    {
    }

    static std::shared_ptr<Wait> start(MainExecutor& executor, double seconds, const std::stop_token& awaiting, Resume resume)
    {
        auto wait = std::make_shared<Wait>(executor, std::move(resume));
        wait->m_scheduled = executor.postAfter(seconds, [wait] {
            if (!wait->m_settled.exchange(true))
                wait->finish(true);
        });
        // A caller stopped already cancels the wait here and now.
        wait->m_stopCallback.emplace(awaiting, [weak = std::weak_ptr<Wait>(wait)] {
            if (auto self = weak.lock())
                self->cancel();
        });
        return wait;
    }

    // From any thread.
    void cancel()
    {
        if (m_settled.exchange(true))
            return;
        m_scheduled.cancel();
        m_executor.post([self = shared_from_this()] { self->finish(false); });
    }

private:
    void finish(bool ranOut)
    {
        m_stopCallback.reset();
        auto resume = std::exchange(m_resume, nullptr);
        resume(ranOut);
    }

    MainExecutor& m_executor;
    Resume m_resume;
    MainExecutor::Scheduled m_scheduled;
    std::atomic<bool> m_settled { false };
    std::optional<std::stop_callback<std::function<void()>>> m_stopCallback;
};

struct StartCountdownSession::Run {
    Uuid id;
    std::shared_ptr<StartCountdownState> state;
    std::stop_token awaiting;
    Completion completion;

    void answer(bool proceed)
    {
        if (auto done = std::exchange(completion, nullptr))
            done(proceed);
    }
};

StartCountdownSession::StartCountdownSession(StartCountdownPolicy policy, Services services)
    : m_policy(std::move(policy))
    , m_executor(services.executor ? *services.executor : MainExecutor::shared())
    , m_screenForDisplay(services.screenForDisplay ? std::move(services.screenForDisplay) : OverlayScreens::screen)
    , m_backdrop(services.backdrop ? std::move(services.backdrop) : std::make_shared<const OverlayBackdrop>())
    , m_keyMonitor(services.keyMonitor ? *services.keyMonitor : OverlayKeyMonitor::shared())
    , m_motion(services.motion ? *services.motion : MotionPreferences::shared())
    , m_self(std::make_shared<StartCountdownSession*>(this))
{
}

StartCountdownSession::~StartCountdownSession()
{
    // The wait of a run in progress resumes it after the session is gone; it then answers false.
    cancel();
}

void StartCountdownSession::run(int seconds, DisplayID targetDisplayID, std::stop_token awaiting, Completion completion, const std::string& note)
{
    // Before the cancel below: a delay that shows nothing leaves a running countdown alone.
    if (!accepts(seconds)) {
        if (completion)
            completion(true);
        return;
    }
    if (m_policy.requiresLiveCaller && awaiting.stop_requested()) {
        if (completion)
            completion(false);
        return;
    }
    cancel();
    auto run = std::make_shared<Run>(Run { Uuid::random(), std::make_shared<StartCountdownState>(seconds), std::move(awaiting), std::move(completion) });
    m_currentRunID = run->id;
    m_currentState = run->state;
    present(run->state, targetDisplayID, note);
    installCancelMonitor(run->id);
    step(run, seconds);
}

bool StartCountdownSession::accepts(int seconds) const
{
    const auto& delays = m_policy.acceptedDelays;
    return seconds > 0 && std::find(delays.begin(), delays.end(), seconds) != delays.end();
}

void StartCountdownSession::step(const std::shared_ptr<Run>& run, long long value)
{
    if (m_currentRunID != run->id) {
        cancel(run->id);
        run->answer(false);
        return;
    }
    run->state->setRemainingSeconds(value);
    m_currentSleepTask = Wait::start(m_executor, 1.0, run->awaiting, [weakSelf = std::weak_ptr(m_self), run, value](bool ranOut) {
        const auto self = weakSelf.lock();
        if (!self) {
            run->answer(false);
            return;
        }
        StartCountdownSession& session = **self;
        if (!ranOut) {
            session.cancel(run->id);
            run->answer(false);
            return;
        }
        if (session.m_currentRunID == run->id)
            session.m_currentSleepTask.reset();
        if (value > 1)
            session.step(run, value - 1);
        else
            session.conclude(run);
    });
}

void StartCountdownSession::conclude(const std::shared_ptr<Run>& run)
{
    // Decided before the panel closes, so that the caller captures a screen without it.
    const bool proceed = m_currentRunID == run->id && !(m_policy.requiresLiveCaller && run->awaiting.stop_requested());
    cancel(run->id);
    run->answer(proceed);
}

void StartCountdownSession::cancel()
{
    m_currentRunID.reset();
    m_currentState.reset();
    cancelSleepTask();
    removeCancelMonitor(std::nullopt);
    dismiss();
}

void StartCountdownSession::cancel(const Uuid& runID)
{
    if (m_currentRunID != runID)
        return;
    m_currentRunID.reset();
    m_currentState.reset();
    cancelSleepTask();
    removeCancelMonitor(runID);
    dismiss();
}

void StartCountdownSession::cancelSleepTask()
{
    if (auto wait = std::exchange(m_currentSleepTask, nullptr))
        wait->cancel();
}

void StartCountdownSession::present(const std::shared_ptr<StartCountdownState>& state, DisplayID targetDisplayID, const std::string& note)
{
    dismiss();
    QScreen* screen = m_screenForDisplay(targetDisplayID);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().front();
    // Without a screen the seconds still pass, unseen.
    if (!screen)
        return;
    auto panel = std::make_unique<OverlayPanel>(m_backdrop);
    // Clicks go through to whatever lies beneath.
    panel->setIgnoresMouseEvents(true);
    if (!panel->configureForScreen(*screen))
        return;
    const QString caption = QString::fromStdString(Localizer::shared().localizedString(m_policy.caption));
    auto* overlay = new StartCountdownOverlay(screen->geometry(), caption, state, m_motion);
    if (!note.empty())
        overlay->setNote(QString::fromStdString(note));
    KestrovaneAppearance::hostingView(overlay);
    // The panel's backdrop shows through the overlay's own dimming.
    overlay->setAutoFillBackground(false);
    panel->setContentView(overlay);
    panel->show();
    panel->makeKey();
    m_panels.push_back(std::move(panel));
}

void StartCountdownSession::installCancelMonitor(const Uuid& runID)
{
    removeCancelMonitor(std::nullopt);
    m_keyMonitorRunID = runID;
    const auto token = m_keyMonitor.install({ isOverlayCancelKeyEvent, [weakSelf = std::weak_ptr(m_self), runID, &executor = m_executor](const OverlayKeyPress&) {
        // Never inline: the press is still being delivered.
        executor.post([weakSelf, runID] {
            if (const auto self = weakSelf.lock())
                (*self)->cancel(runID);
        });
    } });
    m_keyMonitors.clear();
    if (token)
        m_keyMonitors.push_back(*token);
}

void StartCountdownSession::removeCancelMonitor(const std::optional<Uuid>& runID)
{
    // An empty stored identity never equals a given one.
    if (runID && (!m_keyMonitorRunID || *m_keyMonitorRunID != *runID))
        return;
    for (const auto token : m_keyMonitors)
        m_keyMonitor.remove(token);
    m_keyMonitors.clear();
    m_keyMonitorRunID.reset();
}

void StartCountdownSession::dismiss()
{
    for (const auto& panel : m_panels) {
        panel->hide();
        panel->close();
    }
    m_panels.clear();
}

OverlayPanel* StartCountdownSession::panel() const
{
    return m_panels.empty() ? nullptr : m_panels.front().get();
}

std::optional<long long> StartCountdownSession::remainingSeconds() const
{
    return m_currentState ? std::optional(m_currentState->remainingSeconds()) : std::nullopt;
}

}
