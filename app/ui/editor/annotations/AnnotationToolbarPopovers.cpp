#include "app/ui/editor/annotations/AnnotationToolbarPopovers.h"

#include <utility>

namespace kestrovane {

AnnotationToolbarPopovers::AnnotationToolbarPopovers(bool& isPresentedRecord, double& dismissedAtRecord, std::function<double()> uptime)
    : m_isPresentedRecord(isPresentedRecord)
    , m_dismissedAtRecord(dismissedAtRecord)
    , m_uptime(std::move(uptime))
{
}

bool AnnotationToolbarPopovers::reportedOpen() const
{
    return isOpen(Popover::color) || isOpen(Popover::size) || isOpen(Popover::motion);
}

void AnnotationToolbarPopovers::set(Popover which, bool isOpenNow)
{
    const bool styleWasOpen = isOpen(Popover::color) || isOpen(Popover::size);
    const bool motionWasOpen = isOpen(Popover::motion);
    m_open[index(which)] = isOpenNow;
    if (!motionWasOpen && isOpen(Popover::motion)) {
        m_open[index(Popover::color)] = false;
        m_open[index(Popover::size)] = false;
    } else if (!styleWasOpen && (isOpen(Popover::color) || isOpen(Popover::size))) {
        m_open[index(Popover::motion)] = false;
    }
    report();
}

void AnnotationToolbarPopovers::closeStyleAndMotion()
{
    m_open[index(Popover::color)] = false;
    m_open[index(Popover::size)] = false;
    m_open[index(Popover::motion)] = false;
}

void AnnotationToolbarPopovers::follow(const Watched& now)
{
    if (!m_seen) {
        m_seen = now;
        return;
    }
    const Watched before = *std::exchange(m_seen, now);
    if (now.tool != before.tool)
        m_open = {};
    if (now.selectedAnnotationID != before.selectedAnnotationID && now.selectedAnnotationID != m_propertyAnnotationID)
        closeStyleAndMotion();
    if (now.chipMemberIDs != before.chipMemberIDs)
        closeStyleAndMotion();
    report();
}

void AnnotationToolbarPopovers::report()
{
    const bool open = reportedOpen();
    if (open == m_isPresentedRecord)
        return;
    if (m_isPresentedRecord && !open)
        m_dismissedAtRecord = m_uptime();
    m_isPresentedRecord = open;
}

void AnnotationToolbarPopovers::disappear()
{
    if (m_isPresentedRecord)
        m_dismissedAtRecord = m_uptime();
    m_isPresentedRecord = false;
}

}
