#include "app/shell/ContentWindowConfigurator.h"

#include "app/ui/kit/Utilities/KestrovaneAppearance.h"

#include <QWidget>

namespace kestrovane::ContentWindowConfigurator {

namespace {

constexpr Qt::WindowFlags standardButtons = Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
    | Qt::WindowCloseButtonHint;

Qt::WindowFlags withStandardButtonsHidden(Qt::WindowFlags flags, bool hidden)
{
    flags &= ~standardButtons;
    // Customized, a titled window shows only the buttons it names; uncustomized, the window manager's
    // usual ones.
    flags.setFlag(Qt::CustomizeWindowHint, hidden);
    flags.setFlag(Qt::WindowTitleHint, hidden);
    return flags;
}

// New flags hide a shown window and may replace its native window.
void setWindowFlags(QWidget& widget, Qt::WindowFlags flags)
{
    if (widget.windowFlags() == flags)
        return;
    const bool wasVisible = widget.isVisible();
    widget.setWindowFlags(flags);
    if (wasVisible)
        widget.show();
}

// Qt gives a window an alpha channel only as it makes its native window. A top-level widget moved into
// another widget loses its native window; moved back out, it gets a new one when next asked.
void dropNativeWindow(QWidget& widget)
{
    const QRect geometry = widget.geometry();
    const bool moved = widget.testAttribute(Qt::WA_Moved);
    const Qt::WindowFlags flags = widget.windowFlags();
    QWidget* parent = widget.parentWidget();
    {
        QWidget holder;
        widget.setParent(&holder);
        widget.setParent(parent, flags);
    }
    widget.resize(geometry.size());
    if (moved)
        widget.move(geometry.topLeft());
}

}

void apply(QWidget& widget, const ContentWindowSettings& settings)
{
    widget.setMinimumSize(0, 0);
    widget.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    widget.setPalette(KestrovaneAppearance::forcedDark());
    if (!widget.testAttribute(Qt::WA_TranslucentBackground)) {
        const bool wasVisible = widget.isVisible();
        widget.setAttribute(Qt::WA_TranslucentBackground);
        if (widget.testAttribute(Qt::WA_WState_Created))
            dropNativeWindow(widget);
        if (wasVisible)
            widget.show();
    }
    // The window fills its plate itself: a translucent window draws no background of its own.
    widget.setAutoFillBackground(true);

    const bool borderless = settings.style == ContentWindowSettings::Style::borderless;
    Qt::WindowFlags flags = widget.windowFlags();
    flags.setFlag(Qt::FramelessWindowHint, borderless);
    // The toolkit keeps the stays-on-top state it knows of when it maps the window again.
    flags.setFlag(Qt::WindowStaysOnTopHint, settings.level > ContentWindowSettings::normalLevel);
    flags.setFlag(Qt::WindowTransparentForInput, false);
    if (!borderless)
        flags = withStandardButtonsHidden(flags, true);
    setWindowFlags(widget, flags);
    // The level and the workspaces go on the X window, which a hidden window may not have yet.
    widget.winId();
}

void setStandardButtonsHidden(QWidget& widget, bool hidden)
{
    setWindowFlags(widget, withStandardButtonsHidden(widget.windowFlags(), hidden));
}

}
