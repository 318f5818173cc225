#include "app/ui/editor/timeline/ZoomTrackView.h"

#include "app/editor/EditorViewModel.h"
#include "app/model/timeline/TimeMapping.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidTrackBackground.h"
#include "app/ui/kit/DesignSystem/DSColors.h"

#include <QPainter>

#include <algorithm>

namespace kestrovane {

namespace {

constexpr double trackRadius = 10;
constexpr double spanInset = 4;
constexpr double spanRadius = 6;

}

ZoomTrackView::ZoomTrackView(EditorViewModel& viewModel, QWidget* parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
{
    setObjectName("timeline_zoomTrack");
}

void ZoomTrackView::setInputs(Inputs inputs)
{
    if (inputs == m_inputs)
        return;
    m_inputs = std::move(inputs);
    update();
}

std::vector<QRectF> ZoomTrackView::spanFrames() const
{
    std::vector<QRectF> frames;
    const double p = m_inputs.pixelsPerSecond;
    for (const auto& span : m_viewModel.project->zoomSpans) {
        const double left = std::clamp(TimeMapping::sourceToDisplay(span.startTime, m_inputs.clips) * p, 0.0, double(width()));
        const double right = std::clamp(TimeMapping::sourceToDisplay(span.endTime, m_inputs.clips) * p, left, double(width()));
        frames.emplace_back(left, spanInset, std::max(right - left, m_configuration.minimumSpanWidth), height - 2 * spanInset);
    }
    return frames;
}

void ZoomTrackView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    LiquidTrackBackground { trackRadius, false }.paint(painter, rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(DS::Colors::resolved(DS::Colors::System::controlAccent, 0.5));
    for (const auto& frame : spanFrames())
        painter.drawRoundedRect(frame, spanRadius, spanRadius);
}

}
