#include "app/ui/editor/annotations/VideoAnnotationLaneView.h"

#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidTrackBackground.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/Utilities/PointerDragGesture.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kestrovane {

namespace {

constexpr double chipHeight = 22;
constexpr double chipRadius = 6;
constexpr double laneRadius = 10;

}

double VideoAnnotationLaneView::height(int rowCount)
{
    return std::max(static_cast<double>(rowCount) - 1, 0.0) * rowHeight + firstRowHeight;
}

VideoAnnotationLaneView::VideoAnnotationLaneView(EditorViewModel& viewModel, Callbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_callbacks(std::move(callbacks))
{
    setObjectName("timeline_annotationLane");
    // A press on a chip is not a scrub; the chip's own editing is not offered here, so it does nothing.
    m_scrub = std::make_unique<PointerDragGesture>(*this, PointerDragGesture::Handlers {
        .changed = [this](QPointF location, QPointF) {
            if (!m_isScrubbing && isOnChip(location))
                return;
            m_isScrubbing = true;
            if (m_callbacks.onScrub)
                m_callbacks.onScrub(location.x());
        },
        .ended = [this] {
            if (!std::exchange(m_isScrubbing, false))
                return;
            if (m_callbacks.onScrubEnd)
                m_callbacks.onScrubEnd();
        },
    });
}

VideoAnnotationLaneView::~VideoAnnotationLaneView()
{
    m_scrub->end();
}

void VideoAnnotationLaneView::setInputs(Inputs inputs)
{
    if (inputs == m_inputs)
        return;
    m_inputs = std::move(inputs);
    update();
}

QRectF VideoAnnotationLaneView::chipFrame(const VideoAnnotationChip& chip) const
{
    const double p = m_inputs.pixelsPerSecond;
    const double left = std::clamp(chip.displayRange.lowerBound * p, 0.0, m_inputs.timelineWidth);
    const double right = std::clamp(chip.displayRange.upperBound * p, left, m_inputs.timelineWidth);
    const double top = chip.row * rowHeight + (firstRowHeight - chipHeight) / 2;
    return { left, top, std::max(right - left, 2.0), chipHeight };
}

bool VideoAnnotationLaneView::isOnChip(QPointF point) const
{
    return std::any_of(m_inputs.layout.chips.begin(), m_inputs.layout.chips.end(),
        [&](const VideoAnnotationChip& chip) { return chipFrame(chip).contains(point); });
}

void VideoAnnotationLaneView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    LiquidTrackBackground { laneRadius, false }.paint(painter, rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(DS::Colors::withOpacity(DS::Colors::toQColor(DS::Colors::accent()), 0.55));
    for (const auto& chip : m_inputs.layout.chips)
        painter.drawRoundedRect(chipFrame(chip), chipRadius, chipRadius);
}

}
