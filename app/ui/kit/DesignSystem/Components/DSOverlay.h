#pragma once

#include <QWidget>

#include <functional>

namespace kestrovane {

// A child that paints over its widget: as large as the widget and above its other children, taking
// no click and no focus, so the widget underneath works as before. It belongs to the widget.
class DSOverlay final : public QWidget {
public:
    using Paint = std::function<void(QPainter&, const QRectF& bounds)>;

    DSOverlay(QWidget& widget, const QString& objectName, Paint);

    bool eventFilter(QObject*, QEvent*) override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool isCoveringChild(const QObject&) const;

    Paint m_paint;
};

}
