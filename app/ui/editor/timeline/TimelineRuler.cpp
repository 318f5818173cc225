#include "app/ui/editor/timeline/TimelineRuler.h"

#include "app/model/coding/TimeFormatting.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/PixelSnapping.h"
#include "platform/text/Localizer.h"

#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <limits>

namespace kestrovane {

namespace {

constexpr double minorRadius = 1.1;
constexpr double majorRadius = 1.75;
constexpr double minorOpacity = 0.3;
constexpr double majorOpacity = 0.48;
constexpr double hairlineOpacity = 0.08;
constexpr double labelTop = 8;
constexpr double labelInset = 8;
constexpr double labelTickOffset = 4;
constexpr double labelGap = 8;
constexpr double startOfTimeline = 0.0001;

class TimelineRulerAccessible final : public QAccessibleWidget {
public:
    explicit TimelineRulerAccessible(TimelineRuler& ruler)
        : QAccessibleWidget(&ruler, QAccessible::StaticText)
        , m_ruler(ruler)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return QString::fromStdString(Localizer::shared().localizedString("Timeline ruler"));
        if (kind == QAccessible::Value)
            return m_ruler.accessibleValue();
        return QAccessibleWidget::text(kind);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }

private:
    TimelineRuler& m_ruler;
};

struct VisibleRange {
    double minX;
    double maxX;
};

VisibleRange visibleRange(const TimelineRuler::Inputs& inputs)
{
    const double minX = std::max(std::min(inputs.contentOffsetX, inputs.width), 0.0);
    const double maxX = std::max(std::min(minX + inputs.viewportWidth, inputs.width), minX);
    return { minX, maxX };
}

// Labels are thinned from left to right: the first one drawn wins, except that the start label is kept.
class LabelPlacer {
public:
    LabelPlacer(VisibleRange range, const QFontMetricsF& metrics)
        : m_range(range)
        , m_metrics(metrics)
    {
    }

    std::optional<TimelineRuler::Label> place(const TimelineRulerTick& tick, double tickX)
    {
        const QString text = QString::fromStdString(*tick.label);
        const double width = m_metrics.horizontalAdvance(text);
        const bool isStart = tick.time < startOfTimeline;
        const double start = isStart ? m_range.minX + labelInset : std::max(m_range.minX + labelInset, tickX + labelTickOffset);
        const double left = start + width > m_range.maxX - labelInset ? m_range.maxX - labelInset - width : start;
        const bool fits = left >= m_range.minX && left + width <= m_range.maxX;
        if (!fits || (!isStart && left < m_lastRight + labelGap))
            return std::nullopt;
        m_lastRight = left + width;
        return TimelineRuler::Label { text, QRectF(left, labelTop, width, m_metrics.height()) };
    }

private:
    VisibleRange m_range;
    const QFontMetricsF& m_metrics;
    double m_lastRight = -std::numeric_limits<double>::infinity();
};

}

const TimelineRulerScale::Configuration& TimelineRuler::configuration()
{
    static const TimelineRulerScale::Configuration ruler { 18, 84, 900, 220, 0.001 };
    return ruler;
}

TimelineRuler::Layout TimelineRuler::layout(const Inputs& inputs, QSizeF size, double displayScale, const QFontMetricsF& labelMetrics)
{
    const auto scale = TimelineRulerScale::make(inputs.duration, inputs.pixelsPerSecond, inputs.width, inputs.contentOffsetX,
        inputs.viewportWidth, configuration());
    LabelPlacer labels(visibleRange(inputs), labelMetrics);
    Layout result;
    result.dots.reserve(scale.ticks.size());
    for (const auto& tick : scale.ticks) {
        const bool isMinor = tick.kind == TimelineRulerTick::Kind::minor;
        const double radius = isMinor ? minorRadius : majorRadius;
        const QPointF centre(snappedToPixel(std::clamp(tick.x, 0.0, size.width()), displayScale),
            snappedToPixel(size.height() - radius - 1, displayScale));
        result.dots.push_back({ centre, radius, isMinor ? minorOpacity : majorOpacity });
        if (tick.label)
            if (auto label = labels.place(tick, snappedToPixel(tick.x, displayScale)))
                result.labels.push_back(std::move(*label));
    }
    return result;
}

void TimelineRuler::paint(QPainter& painter, const Inputs& inputs, QSizeF size, double displayScale)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(DS::Colors::resolved(DS::Colors::System::separator, hairlineOpacity), 1));
    painter.drawLine(QPointF(0, size.height()), QPointF(size.width(), size.height()));

    const QFont font = DS::Typography::caption();
    const auto drawn = layout(inputs, size, displayScale, QFontMetricsF(font));
    painter.setPen(Qt::NoPen);
    for (const auto& dot : drawn.dots) {
        painter.setBrush(DS::Colors::resolved(DS::Colors::System::secondaryLabel, dot.opacity));
        painter.drawEllipse(dot.centre, dot.radius, dot.radius);
    }
    painter.setFont(font);
    painter.setPen(DS::Colors::resolved(DS::Colors::System::secondaryLabel));
    for (const auto& label : drawn.labels)
        painter.drawText(label.frame, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, label.text);
    painter.restore();
}

TimelineRuler::TimelineRuler(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("timeline_ruler");
    setAttribute(Qt::WA_TranslucentBackground);
    DSAccessible::installFactory();
}

void TimelineRuler::setInputs(const Inputs& inputs)
{
    if (inputs == m_inputs)
        return;
    m_inputs = inputs;
    update();
}

QString TimelineRuler::accessibleValue() const { return QString::fromStdString(TimeFormatting::playbackTime(m_inputs.duration)); }

QAccessibleInterface* TimelineRuler::createAccessibleInterface() { return new TimelineRulerAccessible(*this); }

void TimelineRuler::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, m_inputs, size(), devicePixelRatioF());
}

}
