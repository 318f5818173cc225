#include "app/ui/editor/timeline/TrimRestoreHints.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kestrovane {

namespace {

double chevronSide() { return QFontMetricsF(DS::Icon::chevron()).height() * 0.8; }

}

double TrimRestoreHint::idealWidth() const
{
    const double text = QFontMetricsF(DS::Typography::value()).horizontalAdvance(QString::fromStdString(label));
    return std::max(minimumWidth, 2 * padding + chevronSide() + spacing + text);
}

void TrimRestoreHint::paint(QPainter& painter, const QRectF& bounds) const
{
    const auto label = DS::Colors::resolveForDarkAppearance(DS::Colors::System::label);
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.setPen(QPen(DS::Colors::toQColor(DS::Colors::withOpacity(DS::Glass::bubbleShadow, 0.55)), 2));
    painter.drawPath(capsule);
    painter.fillPath(capsule, DS::Colors::toQColor(DS::Glass::bubbleFill));
    painter.setPen(QPen(DS::Colors::toQColor(DS::Glass::bubbleStroke), 1));
    painter.drawPath(capsule);
    // The row is centred on the capsule.
    const double side = chevronSide();
    const QString text = QString::fromStdString(this->label);
    const double textWidth = QFontMetricsF(DS::Typography::value()).horizontalAdvance(text);
    const double rowWidth = side + spacing + textWidth;
    const double left = bounds.center().x() - rowWidth / 2;
    const QPixmap chevron = DS::Icon::symbol("chevron.forward.2", DS::Icon::chevron(), DS::Colors::toQColor(DS::Colors::withOpacity(label, 0.68)),
        painter.device()->devicePixelRatioF());
    painter.drawPixmap(QRectF(left, bounds.center().y() - side / 2, side, side), chevron, QRectF(chevron.rect()));
    painter.setFont(DS::Typography::value());
    painter.setPen(DS::Colors::toQColor(DS::Colors::withOpacity(label, 0.88)));
    painter.drawText(QRectF(left + side + spacing, bounds.top(), textWidth + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
}

TrimRestoreHints::TrimRestoreHints(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("timelineClip_restoreHints");
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TrimRestoreHints::setTexts(std::optional<std::string> start, std::optional<std::string> end)
{
    const auto hint = [](std::optional<std::string> text) -> std::optional<TrimRestoreHint> {
        if (!text)
            return std::nullopt;
        return TrimRestoreHint { std::move(*text) };
    };
    m_start = hint(std::move(start));
    m_end = hint(std::move(end));
    update();
}

TrimRestoreHints::Frames TrimRestoreHints::frames() const
{
    const double h = height();
    Frames frames;
    if (m_start && m_end) {
        const double startWidth = m_start->idealWidth();
        const double endWidth = m_end->idealWidth();
        if (startWidth + minimumGap + endWidth > width())
            return frames;
        frames.start = QRectF(0, 0, startWidth, h);
        frames.end = QRectF(width() - endWidth, 0, endWidth, h);
    } else if (m_start) {
        frames.start = QRectF(0, 0, m_start->idealWidth(), h);
    } else if (m_end) {
        const double endWidth = m_end->idealWidth();
        frames.end = QRectF(width() - endWidth, 0, endWidth, h);
    }
    return frames;
}

void TrimRestoreHints::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Frames shown = frames();
    if (shown.start)
        m_start->paint(painter, *shown.start);
    if (shown.end)
        m_end->paint(painter, *shown.end);
}

}
