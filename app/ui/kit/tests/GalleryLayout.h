#pragma once

#include <QWidget>

#include <cstdio>

namespace kestrovane {

// Prints where each named, visible control of a gallery window lies on the screen, one
// "name x y width height" line each, for a script that drives the gallery with xdotool.
inline void printLayout(const QWidget& window)
{
    for (const auto* widget : window.findChildren<QWidget*>()) {
        if (widget->objectName().isEmpty() || !widget->isVisible())
            continue;
        const QPoint topLeft = widget->mapToGlobal(QPoint());
        std::printf("%s %d %d %d %d\n", qPrintable(widget->objectName()), topLeft.x(), topLeft.y(), widget->width(), widget->height());
    }
    std::fflush(stdout);
}

}
