#include "platform/compositing/DesktopCompositing.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace kestrovane {

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, FreeReply>;

}

bool DesktopCompositing::x11HasCompositingManager(xcb_connection_t* connection, int screenNumber)
{
    if (!connection || xcb_connection_has_error(connection) || screenNumber < 0)
        return false;
    const std::string name = "_NET_WM_CM_S" + std::to_string(screenNumber);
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

}
