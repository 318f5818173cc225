#include "platform/capture/X11ShmImage.h"

#include "platform/capture/X11ExtensionLock.h"

#include <X11/Xutil.h>

#include <cstddef>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace kestrovane {

X11ShmImage::X11ShmImage(Display* display, Visual* visual, int depth, int width, int height)
    : m_display(display)
{
    m_segment.shmid = -1;
    const X11ExtensionLock held;
    if (width <= 0 || height <= 0 || !XShmQueryExtension(display))
        return;
    XImage* image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &m_segment,
        static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image)
        return;
    m_segment.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(image->height),
        IPC_CREAT | 0600);
    if (m_segment.shmid < 0) {
        XDestroyImage(image);
        return;
    }
    void* address = shmat(m_segment.shmid, nullptr, 0);
    // Marked for removal at once: the segment goes away with its last attachment, even after a crash.
    shmctl(m_segment.shmid, IPC_RMID, nullptr);
    if (address == reinterpret_cast<void*>(-1)) {
        XDestroyImage(image);
        return;
    }
    m_segment.shmaddr = image->data = static_cast<char*>(address);
    m_segment.readOnly = False;
    if (!XShmAttach(display, &m_segment)) {
        shmdt(address);
        image->data = nullptr;
        XDestroyImage(image);
        return;
    }
    XSync(display, False);
    m_attached = true;
    m_image = image;
}

X11ShmImage::~X11ShmImage()
{
    if (!m_image)
        return;
    const X11ExtensionLock held;
    XShmDetach(m_display, &m_segment);
    XSync(m_display, False);
    shmdt(m_segment.shmaddr);
    m_image->data = nullptr;
    XDestroyImage(m_image);
}

bool X11ShmImage::grab(Drawable drawable, int x, int y)
{
    const X11ExtensionLock held;
    return m_image && XShmGetImage(m_display, drawable, m_image, x, y, AllPlanes);
}

}
