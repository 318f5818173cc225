#include "app/ui/kit/Utilities/NextTurnRefresh.h"

#include <utility>

namespace kestrovane {

NextTurnRefresh::NextTurnRefresh(QObject& context, std::function<void()> refresh)
    : m_context(&context)
    , m_refresh(std::move(refresh))
{
}

void NextTurnRefresh::schedule()
{
    if (std::exchange(m_isScheduled, true) || !m_context)
        return;
    QMetaObject::invokeMethod(m_context, [this] {
        if (std::exchange(m_isScheduled, false) && m_refresh)
            m_refresh();
    }, Qt::QueuedConnection);
}

}
