#include "app/ui/editor/timeline/TimelineCutLine.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/Utilities/PixelSnapping.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrovane::TimelineCutLine {

double devicePixel(double displayScale) { return 1 / std::max(1.0, std::isfinite(displayScale) ? displayScale : 1.0); }

double offset(double cutX, double displayScale) { return snappedToPixel(cutX - devicePixel(displayScale) / 2, displayScale); }

void paint(QPainter& painter, double lineX, double devicePixel, double height)
{
    const QColor accent = DS::Colors::toQColor(
        DS::Colors::withOpacity(DS::Colors::resolveForDarkAppearance(DS::Colors::System::controlAccent), 0.92));
    QPen pen(accent, devicePixel, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    // Qt counts dashes in line widths.
    pen.setDashPattern({ 4 / devicePixel, 3 / devicePixel });
    painter.save();
    painter.setPen(pen);
    painter.drawLine(QPointF(lineX + devicePixel / 2, 0), QPointF(lineX + devicePixel / 2, height));
    painter.restore();
}

Geometry geometry(double cutX, double displayScale)
{
    const double px = devicePixel(displayScale);
    const double shift = offset(cutX, displayScale);
    const int widgetX = static_cast<int>(std::floor(shift));
    return { widgetX, std::max(1, static_cast<int>(std::ceil(shift + px)) - widgetX), shift - widgetX };
}

}

namespace kestrovane {

TimelineCutLineView::TimelineCutLineView(const char* objectName, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TimelineCutLineView::place(double cutX, double displayScale, int top, int height)
{
    const auto line = TimelineCutLine::geometry(cutX, displayScale);
    setGeometry(line.widgetX, top, line.widgetWidth, height);
    m_lineX = line.lineX;
    m_devicePixel = TimelineCutLine::devicePixel(displayScale);
    update();
}

void TimelineCutLineView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    TimelineCutLine::paint(painter, m_lineX, m_devicePixel, height());
}

}
