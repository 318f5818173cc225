#pragma once

#include <QWidget>

class QPainter;

namespace kestrovane {

// The dashed cut line that split mode draws where a click would cut (a clip, a zoom span): one device
// pixel wide, in the accent at 0.92, 4 points on and 3 off, its left edge on the device pixel grid.
namespace TimelineCutLine {

// One device pixel, never wider than a point; a scale that is no number counts as 1.
double devicePixel(double displayScale);
// Where the line's left edge lies for a cut at x: half a device pixel left of it, snapped to the grid.
double offset(double cutX, double displayScale);
// The line from the top down, its left edge lineX points from the painter's origin.
void paint(QPainter&, double lineX, double devicePixel, double height);

// Where the line's widget lies in its row (whole points) and where the line lies in that widget.
struct Geometry {
    int widgetX = 0;
    int widgetWidth = 1;
    double lineX = 0;
    bool operator==(const Geometry&) const = default;
};
Geometry geometry(double cutX, double displayScale);

}

// The cut line as a widget of its row, named by the row; it takes no pointer input.
class TimelineCutLineView final : public QWidget {
public:
    TimelineCutLineView(const char* objectName, QWidget* parent);

    // Lays the widget over the row's cut at x, as high as the row's line.
    void place(double cutX, double displayScale, int top, int height);
    double lineX() const { return m_lineX; }
    double devicePixel() const { return m_devicePixel; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double m_lineX = 0;
    double m_devicePixel = 1;
};

}
