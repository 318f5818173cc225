#pragma once

#include <QWidget>

namespace kestrovane {

// The playhead drawn across every row of the timeline as a plain 2-point line. It covers the whole
// timeline and takes no pointer input.
class TimelinePlayheadLine final : public QWidget {
public:
    struct Placement {
        // In the timeline's coordinates.
        double x = 0;
        double top = 0;
        double height = 0;
        bool isVisible = false;
        bool operator==(const Placement&) const = default;
    };
    static constexpr double lineWidth = 2;

    explicit TimelinePlayheadLine(QWidget* parent = nullptr);

    const Placement& placement() const { return m_placement; }
    void setPlacement(const Placement&);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Placement m_placement;
};

}
