#include "app/ui/kit/Utilities/ApplicationEventMonitor.h"

#include <QCoreApplication>
#include <QEvent>

namespace kestrovane {

ApplicationEventMonitor::ApplicationEventMonitor(std::initializer_list<int> eventTypes, Handler handler)
    : m_types(eventTypes)
    , m_handler(std::move(handler))
{
}

ApplicationEventMonitor::~ApplicationEventMonitor()
{
    remove();
}

void ApplicationEventMonitor::install()
{
    QObject* application = QCoreApplication::instance();
    if (!application || m_application == application)
        return;
    remove();
    m_application = application;
    application->installEventFilter(this);
}

void ApplicationEventMonitor::remove()
{
    if (m_application)
        m_application->removeEventFilter(this);
    m_application = nullptr;
}

bool ApplicationEventMonitor::eventFilter(QObject* receiver, QEvent* event)
{
    if (!receiver || !event || !m_types.contains(int(event->type())) || !m_handler)
        return false;
    return m_handler(*receiver, *event);
}

}
