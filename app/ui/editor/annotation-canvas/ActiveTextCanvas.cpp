#include "app/ui/editor/annotation-canvas/ActiveTextCanvas.h"

#include "app/render/annotations/AnnotationTextLayout.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasDrawing.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasHitTesting.h"

#include <QPainter>
#include <QString>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

constexpr double caretWidth = 1.5;

void strokeLine(QPainter& painter, QPointF from, QPointF to, const QPen& pen)
{
    painter.setPen(pen);
    painter.drawLine(from, to);
}

}

void ActiveTextCanvas::draw(QPainter& painter) const
{
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y))
        return;
    const QString typed = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    const double size = std::isfinite(fontSize) ? std::clamp(fontSize, minimumFontSize, 4096.0) : minimumFontSize;
    const QColor ink = showBackground ? QColor(Qt::white) : color;
    const auto layout = AnnotationTextLayout::cached(typed.toStdString(), size, ink, true);
    const QPointF at(origin.x, origin.y);
    const double lineTop = AnnotationCanvasHitTesting::textBox(*layout, at, false).top();
    const double lineHeight = layout->lineHeight();

    const int length = static_cast<int>(typed.size());
    const int location = static_cast<int>(std::min<std::size_t>(selectionRange.location, static_cast<std::size_t>(length)));
    const int end = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(location) + std::min<std::size_t>(selectionRange.length, length), length));
    const double caret = layout->textWidth(location);
    const double selectionWidth = std::max(layout->textWidth(end) - caret, 0.0);
    const bool hasSelection = end > location && selectionWidth > 0;
    const QColor accent = showBackground ? QColor(Qt::white) : color;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (showBackground) {
        const QRectF pill = AnnotationCanvasHitTesting::textBox(*layout, at, true);
        AnnotationCanvasDrawing::fillLifted(painter, pill, std::min(pill.height() * 0.5, size * 0.3), color);
    }
    if (!typed.isEmpty()) {
        if (hasSelection) {
            QColor fill = accent;
            fill.setAlphaF(showBackground ? 0.28 : fill.alphaF() * 0.2);
            painter.fillRect(QRectF(origin.x + caret, lineTop, selectionWidth, lineHeight), fill);
        }
        layout->draw(painter, at);
    }
    if (cursorVisible && !hasSelection) {
        const double x = origin.x + caret + 1;
        strokeLine(painter, { x, lineTop + 2 }, { x, lineTop + lineHeight - 2 }, AnnotationCanvasDrawing::pen(accent, caretWidth, Qt::FlatCap));
    }
    if (!showBackground) {
        QColor underline = color;
        underline.setAlphaF(underline.alphaF() * 0.5);
        const double y = lineTop + lineHeight + 3;
        strokeLine(painter, { origin.x, y }, { origin.x + std::max(layout->textWidth() + 12, 60.0), y },
            AnnotationCanvasDrawing::pen(underline, caretWidth, Qt::FlatCap, Qt::MiterJoin, { 4, 3 }));
    }
    painter.restore();
}

}
