#include "app/shell/ContentWindowConfigurator.h"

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

QPalette forcedDark()
{
    const QColor plate(30, 30, 32, 242);
    const QColor control(52, 52, 56);
    const QColor text(236, 236, 240);
    const QColor dimText(142, 142, 147);
    const QColor accent(10, 132, 255);
    QPalette palette;
    for (const auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        const bool disabled = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, plate);
        palette.setColor(group, QPalette::WindowText, disabled ? dimText : text);
        palette.setColor(group, QPalette::Base, QColor(22, 22, 24));
        palette.setColor(group, QPalette::AlternateBase, QColor(40, 40, 44));
        palette.setColor(group, QPalette::Text, disabled ? dimText : text);
        palette.setColor(group, QPalette::PlaceholderText, dimText);
        palette.setColor(group, QPalette::Button, control);
        palette.setColor(group, QPalette::ButtonText, disabled ? dimText : text);
        palette.setColor(group, QPalette::BrightText, Qt::white);
        palette.setColor(group, QPalette::Light, QColor(72, 72, 78));
        palette.setColor(group, QPalette::Midlight, QColor(62, 62, 66));
        palette.setColor(group, QPalette::Mid, QColor(44, 44, 48));
        palette.setColor(group, QPalette::Dark, QColor(18, 18, 20));
        palette.setColor(group, QPalette::Shadow, Qt::black);
        palette.setColor(group, QPalette::Highlight, disabled ? control : accent);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::Link, QColor(64, 156, 255));
        palette.setColor(group, QPalette::LinkVisited, QColor(160, 120, 255));
        palette.setColor(group, QPalette::ToolTipBase, control);
        palette.setColor(group, QPalette::ToolTipText, text);
    }
    return palette;
}

void apply(QWidget& widget, const ContentWindowSettings& settings)
{
    widget.setMinimumSize(0, 0);
    widget.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    widget.setPalette(forcedDark());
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
