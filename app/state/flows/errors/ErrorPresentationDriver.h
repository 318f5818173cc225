#pragma once

#include "platform/signal/Connection.h"

#include <memory>
#include <optional>

namespace kestrovane {

class AppState;

// Shows the application state's queued errors one alert at a time: the part of the home toolbar's
// root view that presents them, which that view starts when it appears. It tries when started and
// whenever showsError turns true; it takes the next presentation from the state, shows it with the
// state's alert presenter in a main-thread task, completes it and tries again at once, so that what
// was raised while the alert was up follows in the next alert. The alert runs modally in a nested
// event loop, so the presenting flag is set before the task is posted: a try meanwhile does nothing.
// Holds the state weakly. Main thread only.
class ErrorPresentationDriver {
public:
    explicit ErrorPresentationDriver(std::weak_ptr<AppState>);
    ~ErrorPresentationDriver();
    ErrorPresentationDriver(const ErrorPresentationDriver&) = delete;
    ErrorPresentationDriver& operator=(const ErrorPresentationDriver&) = delete;

    // Presents what waits now and follows the state from then on; a second call does nothing.
    void start();
    bool isPresenting() const;

private:
    struct Presenter;

    std::shared_ptr<Presenter> m_presenter;
    std::optional<Connection> m_showsErrorObservation;
    std::optional<Connection> m_errorMessageObservation;
};

}
