#include "app/shell/windows/X11DesktopSwitchObserver.h"

#include "platform/capture/X11DisplayHandle.h"

#include <X11/Xlib.h>

namespace kestrovane {

X11DesktopSwitchObserver::X11DesktopSwitchObserver(std::function<void()> switched)
    : m_switched(std::move(switched))
    , m_display(XOpenDisplay(nullptr))
{
    if (!m_display)
        return;
    m_currentDesktop = XInternAtom(m_display, "_NET_CURRENT_DESKTOP", False);
    XSelectInput(m_display, DefaultRootWindow(m_display), PropertyChangeMask);
    XFlush(m_display);
    m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(m_display), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { readEvents(); });
}

X11DesktopSwitchObserver::~X11DesktopSwitchObserver()
{
    m_notifier.reset();
    if (m_display)
        X11DisplayCloser {}(m_display);
}

void X11DesktopSwitchObserver::readEvents()
{
    // Every queued event is taken each time: Xlib may already hold some that the socket no longer
    // announces. One switch is reported per batch, however many property writes it held.
    bool switched = false;
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == PropertyNotify && event.xproperty.atom == m_currentDesktop)
            switched = true;
    }
    if (switched && m_switched)
        m_switched();
}

}
