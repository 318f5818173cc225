#include "platform/input/CursorNameSource.h"

#include "platform/capture/X11Connection.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>

namespace kestrovane {

namespace {

std::optional<int> processID(Display* display, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining, &data) != Success)
        return std::nullopt;
    std::optional<int> result;
    if (data && type == XA_CARDINAL && format == 32 && count == 1)
        result = static_cast<int>(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return result;
}

}

std::unique_ptr<CursorNameSource> CursorNameSource::open(const std::string& displayName)
{
    auto connection = X11Connection::open(displayName);
    if (!isAvailable(connection))
        return nullptr;
    return std::unique_ptr<CursorNameSource>(new CursorNameSource(std::move(connection)));
}

bool CursorNameSource::isAvailable(const X11Connection& connection)
{
    int event = 0;
    int error = 0;
    int major = 2;
    int minor = 0;
    return connection.display() && XFixesQueryExtension(connection.display(), &event, &error)
        && XFixesQueryVersion(connection.display(), &major, &minor) && major >= 2;
}

CursorNameSource::CursorNameSource(X11Connection connection)
    : m_connection(std::make_unique<X11Connection>(std::move(connection)))
{
}

std::optional<std::string> CursorNameSource::cursorName() const
{
    if (m_connection->isLost())
        return std::nullopt;
    XFixesCursorImage* image = XFixesGetCursorImage(m_connection->display());
    if (!image)
        return std::nullopt;
    std::optional<std::string> name;
    if (image->name && *image->name)
        name = image->name;
    XFree(image);
    return name;
}

std::optional<int> CursorNameSource::pointerWindowProcessID() const
{
    const auto topLevel = m_connection->queryPointer();
    if (!topLevel || topLevel->child == None)
        return std::nullopt;
    Display* display = m_connection->display();
    const Atom property = XInternAtom(display, "_NET_WM_PID", False);
    if (auto owner = processID(display, topLevel->child, property))
        return owner;
    // Below a window manager's frame: the client is the frame's child under the pointer.
    const auto client = m_connection->queryPointer(topLevel->child);
    if (!client || client->child == None)
        return std::nullopt;
    return processID(display, client->child, property);
}

CursorNameSource::~CursorNameSource() = default;

}
