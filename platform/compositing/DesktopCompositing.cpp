#include "platform/compositing/DesktopCompositing.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QObject>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

// After Qt: Xlib's macros would break its headers.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace kestrovane {

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, FreeReply>;

std::string selectionName(int screenNumber)
{
    return "_NET_WM_CM_S" + std::to_string(screenNumber);
}

// An XFixes notice of a selection's owner as it comes off the wire (the layout of the protocol's
// SelectionNotify event).
struct SelectionOwnerNotice {
    std::uint8_t responseType;
    std::uint8_t subtype;
    std::uint16_t sequence;
    std::uint32_t window;
    std::uint32_t owner;
    std::uint32_t selection;
    std::uint32_t timestamp;
    std::uint32_t selectionTimestamp;
    std::uint8_t padding[8];
};
static_assert(sizeof(SelectionOwnerNotice) == 32);

// The changes of the toolkit's X screen, owned by the application object so that it never outlives
// the connection it listens on. The toolkit asks for notices of other selections (and of this one) on
// the same connection: only a change of this selection's answer is told, once.
class ApplicationCompositingWatch final : public QObject, public QAbstractNativeEventFilter {
public:
    static constexpr const char* name = "kestrovaneCompositingWatch";

    ApplicationCompositingWatch(::Display* display, xcb_connection_t* connection, QObject* application)
        : QObject(application)
    {
        setObjectName(name);
        int errorBase = 0;
        if (!XFixesQueryExtension(display, &m_eventBase, &errorBase))
            return;
        m_selection = static_cast<std::uint32_t>(XInternAtom(display, selectionName(0).c_str(), False));
        XFixesSelectSelectionInput(display, DefaultRootWindow(display), m_selection,
            XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask | XFixesSelectionClientCloseNotifyMask);
        XFlush(display);
        m_composited = DesktopCompositing::x11HasCompositingManager(connection, 0);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* notice = static_cast<const SelectionOwnerNotice*>(message);
        // The toolkit sees the notice too: it is not taken from it.
        if ((notice->responseType & 0x7F) != m_eventBase + XFixesSelectionNotify || notice->selection != m_selection)
            return false;
        const bool composited = notice->owner != XCB_NONE;
        if (composited != m_composited) {
            m_composited = composited;
            changes.emit();
        }
        return false;
    }

    Signal<> changes;

private:
    int m_eventBase = 0;
    std::uint32_t m_selection = XCB_NONE;
    bool m_composited = false;
};

}

bool DesktopCompositing::x11HasCompositingManager(xcb_connection_t* connection, int screenNumber)
{
    if (!connection || xcb_connection_has_error(connection) || screenNumber < 0)
        return false;
    const std::string name = selectionName(screenNumber);
    // An error reply is taken here, and dropped with the reply, never left for the toolkit's queue.
    xcb_generic_error_t* error = nullptr;
    const ReplyPointer<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()), &error));
    std::free(error);
    if (!atom)
        return false;
    error = nullptr;
    const ReplyPointer<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), &error));
    std::free(error);
    return owner && owner->owner != XCB_NONE;
}

bool DesktopCompositing::applicationIsComposited()
{
    if (!qGuiApp)
        return false;
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        // Qt's windows are on the default screen of its display.
        return x11HasCompositingManager(x11->connection(), 0);
    }
    return QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}

const Signal<>* DesktopCompositing::applicationChanges()
{
    auto* application = QCoreApplication::instance();
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!application || !x11 || !x11->display())
        return nullptr;
    auto* watch = application->findChild<ApplicationCompositingWatch*>(ApplicationCompositingWatch::name, Qt::FindDirectChildrenOnly);
    if (!watch)
        watch = new ApplicationCompositingWatch(x11->display(), x11->connection(), application);
    return &watch->changes;
}

}
