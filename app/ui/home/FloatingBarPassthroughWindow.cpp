#include "app/ui/home/FloatingBarPassthroughWindow.h"

namespace kestrovane {

FloatingBarPassthroughWindow::FloatingBarPassthroughWindow(QWidget* barWindow)
    : QWidget(barWindow, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

bool FloatingBarPassthroughWindow::isPassthroughWindow(const QWidget& widget)
{
    return dynamic_cast<const FloatingBarPassthroughWindow*>(&widget) != nullptr;
}

}
