#pragma once

#include "app/ui/kit/DesignSystem/DSAnimation.h"

#include <QPointF>

class QWidget;

namespace kestrovane {

// Content the inspector adds to a panel comes in with a fade, reduced motion or not: a fade is no
// movement. Content it removes goes at once, so the layout never keeps room for it.
struct InspectorFade {
    // Fades the widget in from clear along the animation, replacing a fade under way; drawn moved by
    // the offset at first, it slides to its place meanwhile.
    static void in(QWidget&, const DSAnimation&, QPointF fromOffset = {});
    // Shows or hides the widget; one that appears while its window is shown fades in.
    static void setShown(QWidget&, bool shown, const DSAnimation&);
};

}
