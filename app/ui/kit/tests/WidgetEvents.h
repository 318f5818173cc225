#pragma once

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QWidget>

namespace kestrovane::test {

// The pointer entering the widget near its top-left corner, or leaving it.
inline void sendHover(QWidget& widget, bool entering)
{
    if (entering) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), widget.mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(&widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&widget, &leave);
    }
}

// What assistive technology reads of the widget; empty when it has no interface.
inline QString accessibleText(QWidget& widget, QAccessible::Text kind)
{
    auto* element = QAccessible::queryAccessibleInterface(&widget);
    return element ? element->text(kind) : QString();
}

}
