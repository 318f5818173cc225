#pragma once

#include <mutex>

namespace kestrovane {

// libXext keeps, for each extension whose client library is built on it (XInput, RECORD, MIT-SHM,
// SHAPE, RandR, X-Resource), one list of the displays that have used it, shared by the whole process: a
// call looks its display up there, at first without any lock, and closing a display frees that
// display's entry. So a thread that uses one of those extensions on its own connection while another
// thread closes a different connection reads freed memory (XInitThreads does not help). Every call into
// those extensions, and every close of a display, holds this one lock, whichever connection it is on.
// It is recursive: a close may come while a caller already holds it.
class X11ExtensionLock {
public:
    X11ExtensionLock();
    ~X11ExtensionLock();
    X11ExtensionLock(const X11ExtensionLock&) = delete;
    X11ExtensionLock& operator=(const X11ExtensionLock&) = delete;

private:
    std::unique_lock<std::recursive_mutex> m_held;
};

}
