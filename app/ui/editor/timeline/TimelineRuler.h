#pragma once

#include "app/ui/editor/timeline/TimelineRulerScale.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <vector>

class QFontMetricsF;
class QPainter;

namespace kestrovane {

// The strip across the top of the timeline that marks time: a faint hairline along its bottom, small
// dots for minor ticks and larger ones for major ticks and the end, and time labels beside the major
// ticks. It is as wide as the whole content but lays out and paints only the visible window, afresh on
// every paint. It handles no input: the timeline scrubs on it. Assistive technology reads it as one
// element, "Timeline ruler", valued with the duration.
class TimelineRuler final : public QWidget, public DSAccessible {
public:
    struct Inputs {
        double duration = 0;
        double pixelsPerSecond = 0;
        double width = 0;
        double contentOffsetX = 0;
        double viewportWidth = 0;
        bool operator==(const Inputs&) const = default;
    };

    struct Dot {
        QPointF centre;
        double radius = 0;
        double opacity = 0;
        bool operator==(const Dot&) const = default;
    };
    struct Label {
        QString text;
        // Its left edge and top; as wide as the text and one line tall.
        QRectF frame;
        bool operator==(const Label&) const = default;
    };
    struct Layout {
        std::vector<Dot> dots;
        std::vector<Label> labels;
    };

    // The one configuration of the ruler's scale.
    static const TimelineRulerScale::Configuration& configuration();
    // What one paint draws at a size (the width is the content's, the height the ruler's), with dots and
    // labels snapped to the device pixels of the scale.
    static Layout layout(const Inputs&, QSizeF size, double displayScale, const QFontMetricsF& labelMetrics);
    static void paint(QPainter&, const Inputs&, QSizeF size, double displayScale);

    explicit TimelineRuler(QWidget* parent = nullptr);

    const Inputs& inputs() const { return m_inputs; }
    void setInputs(const Inputs&);

    QAccessibleInterface* createAccessibleInterface() override;
    // The accessibility value: the duration as the playback clock shows it.
    QString accessibleValue() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Inputs m_inputs;
};

}
