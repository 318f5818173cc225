#pragma once

#include "app/ui/home/overlay/OverlayPanel.h"

#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QRect>
#include <QWindow>

#include <map>
#include <memory>

namespace kestrovane::test {

// Counts the pointer moves each watched window receives, and where the last one landed.
class PanelMoveRecorder : public QObject {
public:
    struct Moves {
        int count = 0;
        QPointF lastGlobal;
    };
    std::map<const QObject*, Moves> moves;

    void watch(OverlayPanel& panel) { panel.windowHandle()->installEventFilter(this); }
    int count(OverlayPanel& panel) { return moves[panel.windowHandle()].count; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove) {
            auto& entry = moves[watched];
            ++entry.count;
            entry.lastGlobal = static_cast<QMouseEvent*>(event)->globalPosition();
        }
        return false;
    }
};

// A picker panel framed there, with its native window made.
inline std::unique_ptr<OverlayPanel> framedPanel(const QRect& frame)
{
    auto made = std::make_unique<OverlayPanel>();
    made->setGeometry(frame);
    made->winId();
    return made;
}

}
