#pragma once

#include "platform/exec/MainExecutor.h"
#include "platform/exec/MainExecutorDescriptors.h"

#include <QObject>
#include <QSocketNotifier>

namespace kestrovane {

// The main thread's executor run on a gallery program's Qt event loop, as the application runs it:
// controls that end their edits or show their tooltips later do so through it.
class GalleryEventLoop {
public:
    GalleryEventLoop()
        : m_descriptors((MainExecutor::shared().bindToCurrentThread(), MainExecutor::shared()))
        , m_wake(m_descriptors.wakeDescriptor(), QSocketNotifier::Read)
        , m_timer(m_descriptors.timerDescriptor(), QSocketNotifier::Read)
    {
        QObject::connect(&m_wake, &QSocketNotifier::activated, [this] { m_descriptors.service(); });
        QObject::connect(&m_timer, &QSocketNotifier::activated, [this] { m_descriptors.service(); });
    }
    GalleryEventLoop(const GalleryEventLoop&) = delete;
    GalleryEventLoop& operator=(const GalleryEventLoop&) = delete;

private:
    MainExecutorDescriptors m_descriptors;
    QSocketNotifier m_wake;
    QSocketNotifier m_timer;
};

}
