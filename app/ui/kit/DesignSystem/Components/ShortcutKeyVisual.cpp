#include "app/ui/kit/DesignSystem/Components/ShortcutKeyVisual.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSShadowCache.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/LocalizedText.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrovane::ShortcutKeyVisual {

namespace {

using DS::Colors::System;

// A key written as a word ("Ctrl", "Shift") widens its cap to fit, up to four squares; a glyph or a
// letter keeps the square.
constexpr int capTextPadding = 6;
constexpr int widestCapInSquares = 4;

int widestCap(const ShortcutCardMetrics& metrics)
{
    return widestCapInSquares * metrics.keyCapSide;
}

int capWidth(const QString& key, const ShortcutCardMetrics& metrics)
{
    if (key.size() <= 1)
        return metrics.keyCapSide;
    const int text = QFontMetrics(DS::Typography::label()).horizontalAdvance(capText(key, metrics));
    return std::clamp(text + 2 * capTextPadding, metrics.keyCapSide, widestCap(metrics));
}

int capsWidth(const std::vector<QString>& keys, const ShortcutCardMetrics& metrics)
{
    if (keys.empty())
        return 0;
    int width = static_cast<int>(keys.size() - 1) * metrics.keyCapSpacing;
    for (const QString& key : keys)
        width += capWidth(key, metrics);
    return width;
}

void paintCap(QPainter& painter, const QRectF& cap, const QString& key, const ShortcutCardMetrics& metrics)
{
    const bool isPlaceholder = key == placeholder();
    const qreal radius = metrics.keyCapCornerRadius;
    if (metrics.keyCapShadow) {
        const auto& shadow = *metrics.keyCapShadow;
        DSShadowCache::shared().draw(painter, cap, static_cast<int>(radius), shadow.radius,
            DS::Colors::black(isPlaceholder ? shadow.placeholderOpacity : shadow.opacity), QPointF(0, shadow.offsetY));
    }
    if (const auto& fill = isPlaceholder ? metrics.placeholderCapFill : metrics.keyCapFill)
        painter.fillPath(DSShapes::roundedRectangle(cap, radius), DS::Colors::toQColor(*fill));
    const double edge = isPlaceholder ? metrics.placeholderCapEdgeOpacity : metrics.keyCapEdgeOpacity;
    DSShapes::strokeInside(painter, cap, radius, DS::Colors::withOpacity(DS::Colors::resolveForDarkAppearance(System::separator), edge), 0.5);
    painter.save();
    painter.setClipRect(cap);
    painter.setFont(DS::Typography::label());
    painter.setPen(DS::Colors::resolved(isPlaceholder ? System::tertiaryLabel : System::label));
    painter.drawText(cap, Qt::AlignCenter | Qt::TextSingleLine, capText(key, metrics));
    painter.restore();
}

}

QString placeholder()
{
    return QString(QChar(0x2026));
}

QString prompt()
{
    return localizedText("Press a key here\u2026");
}

QSize size(const std::vector<QString>& keys, bool isRecording, const ShortcutCardMetrics& metrics)
{
    const int least = metrics.keyVisualMinWidth.value_or(0);
    if (isRecording) {
        const QSize text = QFontMetrics(DS::Typography::caption()).size(Qt::TextSingleLine, prompt());
        return { std::max(least, text.width()), std::max(metrics.keyVisualMinHeight, text.height()) };
    }
    const int capsHeight = keys.empty() ? 0 : metrics.keyCapSide;
    return { std::max(least, capsWidth(keys, metrics)), std::max(metrics.keyVisualMinHeight, capsHeight) };
}

QString capText(const QString& key, const ShortcutCardMetrics& metrics)
{
    const QFontMetrics font(DS::Typography::label());
    // A text that fits the square is shown whole; a longer one as much as the widest cap holds.
    if (font.horizontalAdvance(key) <= metrics.keyCapSide)
        return key;
    return font.elidedText(key, Qt::ElideRight, widestCap(metrics) - 2 * capTextPadding);
}

void paint(QPainter& painter, const QRectF& bounds, const std::vector<QString>& keys, bool isRecording, const ShortcutCardMetrics& metrics)
{
    painter.setRenderHint(QPainter::Antialiasing);
    if (isRecording) {
        painter.setFont(DS::Typography::caption());
        painter.setPen(DS::Colors::resolved(System::secondaryLabel));
        painter.drawText(bounds, Qt::AlignCenter | Qt::TextSingleLine, prompt());
        return;
    }
    const qreal side = metrics.keyCapSide;
    qreal x = bounds.right() - capsWidth(keys, metrics);
    const qreal y = bounds.center().y() - side / 2;
    for (const QString& key : keys) {
        const qreal width = capWidth(key, metrics);
        paintCap(painter, QRectF(x, y, width, side), key, metrics);
        x += width + metrics.keyCapSpacing;
    }
}

}
