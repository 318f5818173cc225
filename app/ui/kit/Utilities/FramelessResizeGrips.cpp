#include "app/ui/kit/Utilities/FramelessResizeGrips.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace kestrovane {

namespace {

constexpr const char* gripsName = "kestrovaneResizeGrips";

constexpr std::array<Qt::Edges, 8> gripEdges {
    Qt::TopEdge,
    Qt::BottomEdge,
    Qt::LeftEdge,
    Qt::RightEdge,
    Qt::TopEdge | Qt::LeftEdge,
    Qt::TopEdge | Qt::RightEdge,
    Qt::BottomEdge | Qt::LeftEdge,
    Qt::BottomEdge | Qt::RightEdge,
};

Qt::CursorShape cursorShape(Qt::Edges edges)
{
    if (edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge))
        return Qt::SizeFDiagCursor;
    if (edges == (Qt::TopEdge | Qt::RightEdge) || edges == (Qt::BottomEdge | Qt::LeftEdge))
        return Qt::SizeBDiagCursor;
    return edges & (Qt::LeftEdge | Qt::RightEdge) ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

// Where a grip lies in a window of that size: edges between the corners, corners as squares.
QRect gripRect(Qt::Edges edges, QSize size)
{
    const int t = FramelessResizeGrips::thickness;
    const int x = edges & Qt::LeftEdge ? 0 : edges & Qt::RightEdge ? size.width() - t : t;
    const int y = edges & Qt::TopEdge ? 0 : edges & Qt::BottomEdge ? size.height() - t : t;
    const int width = edges & (Qt::LeftEdge | Qt::RightEdge) ? t : std::max(0, size.width() - 2 * t);
    const int height = edges & (Qt::TopEdge | Qt::BottomEdge) ? t : std::max(0, size.height() - 2 * t);
    return { x, y, width, height };
}

// One side's new extent: the moving edge follows the pointer while the length stays within limits.
void resizeSide(int& low, int& length, int delta, bool movesLow, int minimum, int maximum)
{
    const int high = low + length;
    if (movesLow) {
        length = std::clamp(length - delta, minimum, maximum);
        low = high - length;
    } else {
        length = std::clamp(length + delta, minimum, maximum);
    }
}

}

class FramelessResizeGrips::Grip final : public QWidget {
public:
    Grip(Qt::Edges edges, QWidget& window)
        : QWidget(&window)
        , m_edges(edges)
    {
        setObjectName("resizeGrip");
        setAttribute(Qt::WA_NoSystemBackground);
        setCursor(cursorShape(edges));
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(event);
        event->accept();
        QWidget* window = this->window();
        if (QWindow* handle = window->windowHandle(); handle && handle->startSystemResize(m_edges))
            return;
        m_pressGlobal = event->globalPosition().toPoint();
        m_startFrame = window->geometry();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_pressGlobal || !(event->buttons() & Qt::LeftButton))
            return QWidget::mouseMoveEvent(event);
        QWidget* window = this->window();
        const QPoint delta = event->globalPosition().toPoint() - *m_pressGlobal;
        window->setGeometry(resized(m_startFrame, m_edges, delta, window->minimumSize(), window->maximumSize()));
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_pressGlobal.reset();
        QWidget::mouseReleaseEvent(event);
    }

private:
    Qt::Edges m_edges;
    std::optional<QPoint> m_pressGlobal;
    QRect m_startFrame;
};

FramelessResizeGrips::FramelessResizeGrips(QWidget& window)
    : QObject(&window)
    , m_window(window)
{
    setObjectName(gripsName);
    for (std::size_t index = 0; index < gripEdges.size(); ++index) {
        auto* grip = new Grip(gripEdges[index], window);
        grip->show();
        m_grips[index] = grip;
    }
    window.installEventFilter(this);
    place();
}

FramelessResizeGrips& FramelessResizeGrips::install(QWidget& window)
{
    if (auto* grips = find(window))
        return *grips;
    return *new FramelessResizeGrips(window);
}

FramelessResizeGrips* FramelessResizeGrips::find(const QWidget& window)
{
    return window.findChild<FramelessResizeGrips*>(gripsName, Qt::FindDirectChildrenOnly);
}

void FramelessResizeGrips::remove(QWidget& window)
{
    auto* grips = find(window);
    if (!grips)
        return;
    for (const auto& grip : grips->m_grips)
        delete grip.data();
    delete grips;
}

QRect FramelessResizeGrips::resized(const QRect& start, Qt::Edges edges, QPoint delta, QSize minimum, QSize maximum)
{
    int x = start.x(), y = start.y(), width = start.width(), height = start.height();
    if (edges & (Qt::LeftEdge | Qt::RightEdge))
        resizeSide(x, width, delta.x(), edges & Qt::LeftEdge, minimum.width(), maximum.width());
    if (edges & (Qt::TopEdge | Qt::BottomEdge))
        resizeSide(y, height, delta.y(), edges & Qt::TopEdge, minimum.height(), maximum.height());
    return { x, y, width, height };
}

void FramelessResizeGrips::place()
{
    for (std::size_t index = 0; index < gripEdges.size(); ++index) {
        if (QWidget* grip = m_grips[index]) {
            grip->setGeometry(gripRect(gripEdges[index], m_window.size()));
            grip->raise();
        }
    }
}

bool FramelessResizeGrips::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_window)
        return false;
    // Content added later would lie over the grips.
    if (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded)
        place();
    return false;
}

}
