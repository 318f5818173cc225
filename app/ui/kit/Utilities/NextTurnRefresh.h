#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

namespace kestrovane {

// A view's refresh after published changes: a published property announces itself before it changes,
// so the view looks once the change has landed, on the next turn of the event loop, however many
// changes came before it. A refresh the view runs itself meanwhile (done()) makes the waiting one
// unnecessary. It belongs to the view, which is its context: nothing runs after the view is gone.
class NextTurnRefresh {
public:
    NextTurnRefresh(QObject& context, std::function<void()> refresh);

    void schedule();
    // The view refreshed now: the scheduled refresh, if any, does not run.
    void done() { m_isScheduled = false; }
    bool isScheduled() const { return m_isScheduled; }

private:
    QPointer<QObject> m_context;
    std::function<void()> m_refresh;
    bool m_isScheduled = false;
};

}
