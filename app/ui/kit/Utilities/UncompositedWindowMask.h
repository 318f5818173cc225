#pragma once

#include "platform/signal/Connection.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRegion>

#include <functional>

class QWidget;

namespace kestrovane {

// Keeps a translucent window's shape mask on what it paints while the desktop does not composite: an X
// server without a compositing manager shows the clear part of a window with an alpha channel as black,
// so there the clear part is left out of the window altogether (and lets the pointer through to what is
// beneath), all but its buttons. The mask follows the window as it is shown, resized, laid out and
// painted anew, and as a compositing manager starts or stops; with a compositing manager, asked at each
// of those turns, the window has no mask. Owned by the window; main thread only.
class UncompositedWindowMask final : public QObject {
public:
    using CompositingQuery = std::function<bool()>;

    // The mask of that window from now on; the one it has already, with the query replaced, when it has
    // one. The query is the application's desktop unless given.
    static UncompositedWindowMask& install(QWidget& window, CompositingQuery isComposited = {});
    // Takes the window's mask away with the follower, if it has one.
    static void remove(QWidget& window);
    static UncompositedWindowMask* of(const QWidget& window);

    // The part of the widget that it and its children paint at least half opaque, in its own
    // coordinates, whatever mask it has now.
    static QRegion paintedRegion(QWidget&);
    // The same, drawn into the picture given, which is reused while the window keeps its size.
    static QRegion paintedRegion(QWidget&, QImage& picture);
    // The frames of the window's shown buttons, however faintly they paint (a glyph, a fading wash):
    // a press a person aims at one must reach it rather than what is beneath.
    static QRegion controlsRegion(const QWidget& window);

    // Sets the mask, or takes it away, now rather than a turn later.
    void refresh();

protected:
    bool eventFilter(QObject*, QEvent*) override;

private:
    UncompositedWindowMask(QWidget& window, CompositingQuery);
    void follow(QObject&);
    void scheduleRefresh();
    void clearOwnMask();

    QPointer<QWidget> m_window;
    CompositingQuery m_isComposited;
    // While the window paints into the picture the mask is made from, its paints call for no other.
    bool m_rendering = false;
    // The window drawn offscreen: a repaint of a bar (a level meter, a clock) redraws it without a new picture.
    QImage m_picture;
    bool m_refreshScheduled = false;
    bool m_masks = false;
    Connection m_compositingChange;
};

}
