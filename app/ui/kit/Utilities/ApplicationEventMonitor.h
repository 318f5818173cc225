#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <initializer_list>
#include <set>

namespace kestrovane {

// A watch on the events of every window of the running application, of the types asked for, before
// their receivers see them. The handler answers true to swallow an event. Qt shows an event that
// propagates to a parent again for each receiver on its way. Installed between install() and remove();
// installing again follows an application made since. Main thread only.
class ApplicationEventMonitor final : public QObject {
public:
    using Handler = std::function<bool(QObject& receiver, QEvent&)>;

    ApplicationEventMonitor(std::initializer_list<int> eventTypes, Handler);
    ~ApplicationEventMonitor() override;

    bool isInstalled() const { return m_application != nullptr; }
    void install();
    void remove();

    bool eventFilter(QObject*, QEvent*) override;

private:
    std::set<int> m_types;
    Handler m_handler;
    QPointer<QObject> m_application;
};

}
