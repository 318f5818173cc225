#include "app/state/flows/errors/ErrorPresentationDriver.h"

#include "app/state/alerts/AppAlertPresenter.h"
#include "app/state/AppState.h"
#include "app/state/errors/AppErrorQueue.h"
#include "platform/exec/MainExecutor.h"

namespace kestrovane {

struct ErrorPresentationDriver::Presenter : std::enable_shared_from_this<Presenter> {
    std::weak_ptr<AppState> state;
    bool presenting = false;

    void tryPresenting()
    {
        auto appState = state.lock();
        if (!appState || presenting)
            return;
        auto presentation = appState->errors().beginErrorPresentation();
        if (!presentation)
            return;
        presenting = true;
        appState->environment().mainExecutor.post([weakPresenter = weak_from_this(), presentation = std::move(*presentation)] {
            auto presenter = weakPresenter.lock();
            if (!presenter)
                return;
            auto appState = presenter->state.lock();
            if (!appState)
                return;
            appState->environment().alerts.presentError(presentation.message);
            appState->errors().completeErrorPresentation(presentation);
            presenter->presenting = false;
            presenter->tryPresenting();
        });
    }
};

ErrorPresentationDriver::ErrorPresentationDriver(std::weak_ptr<AppState> state)
    : m_presenter(std::make_shared<Presenter>())
{
    m_presenter->state = std::move(state);
}

ErrorPresentationDriver::~ErrorPresentationDriver() = default;

void ErrorPresentationDriver::start()
{
    auto state = m_presenter->state.lock();
    if (!state || m_showsErrorObservation)
        return;
    // The new value arrives before it is stored, and a presentation begins only once showsError reads
    // true: the try runs in a task of its own.
    m_showsErrorObservation = state->errors().showsError().changes().connect(
        [weakPresenter = std::weak_ptr(m_presenter), &executor = state->environment().mainExecutor, weakState = m_presenter->state](bool shows) {
            auto appState = weakState.lock();
            if (!appState || !shows || appState->errors().showsError().get())
                return;
            executor.post([weakPresenter] {
                if (auto presenter = weakPresenter.lock())
                    presenter->tryPresenting();
            });
        });
    // A text that replaces a pending one is tried as well: showsError may already be true, left so by
    // a pending text that could not be shown (an empty one), and would then never change again.
    m_errorMessageObservation = state->errors().errorMessage().changes().connect(
        [weakPresenter = std::weak_ptr(m_presenter), &executor = state->environment().mainExecutor](const std::optional<std::string>& message) {
            if (!message || message->empty())
                return;
            executor.post([weakPresenter] {
                if (auto presenter = weakPresenter.lock())
                    presenter->tryPresenting();
            });
        });
    m_presenter->tryPresenting();
}

bool ErrorPresentationDriver::isPresenting() const
{
    return m_presenter->presenting;
}

}
