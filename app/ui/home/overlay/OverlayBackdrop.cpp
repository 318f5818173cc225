#include "app/ui/home/overlay/OverlayBackdrop.h"

#include "platform/capture/X11ScreenStill.h"
#include "app/ui/home/overlay/OverlayPanelLog.h"
#include "platform/compositing/DesktopCompositing.h"
#include "platform/log/Log.h"

#include <QScreen>

#include <exception>
#include <unistd.h>

namespace kestrovane {

namespace {

QImage ownWindowsLeftOut(const QRect& pixels)
{
    return X11ScreenStill::rootRectangleWithout(Rect { double(pixels.x()), double(pixels.y()), double(pixels.width()), double(pixels.height()) },
        {}, { std::int64_t(::getpid()) });
}

}

OverlayBackdrop::OverlayBackdrop()
    : OverlayBackdrop(&DesktopCompositing::applicationIsComposited, ownWindowsLeftOut)
{
}

OverlayBackdrop::OverlayBackdrop(CompositorCheck compositorCheck, StillProvider stillProvider)
    : m_compositorCheck(std::move(compositorCheck))
    , m_stillProvider(std::move(stillProvider))
{
}

bool OverlayBackdrop::isTranslucent() const
{
    return m_compositorCheck && m_compositorCheck();
}

QImage OverlayBackdrop::still(const QScreen& screen) const
{
    const qreal ratio = screen.devicePixelRatio();
    const QRect frame = screen.geometry();
    const QRect pixels(QPoint(qRound(frame.x() * ratio), qRound(frame.y() * ratio)), QSize(qRound(frame.width() * ratio), qRound(frame.height() * ratio)));
    QImage image;
    std::string failure = "no still provider";
    if (m_stillProvider) {
        try {
            image = m_stillProvider(pixels);
            failure = image.isNull() ? "the still is empty" : "";
        } catch (const std::exception& error) {
            failure = error.what();
            image = {};
        }
    }
    if (image.isNull()) {
        if (!m_loggedFailure)
            overlayPanelLog().error("The screen's still could not be taken; the overlay shows a plain scrim", { publicField("reason", failure) });
        m_loggedFailure = true;
        return {};
    }
    image.setDevicePixelRatio(ratio);
    return image;
}

}
