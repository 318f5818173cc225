#pragma once

#include "app/ui/kit/DesignSystem/DSTone.h"

#include <QWidget>

#include <optional>

namespace kestrovane {

// What badges and inline messages stand on: a plate filled in the tone's fill with a one-pixel border
// of its stroke inside the edge, rounded by the corner radius, or a capsule without one.
class DSTonePlate : public QWidget {
public:
    const DS::ToneColors& colors() const { return m_colors; }

protected:
    DSTonePlate(const DS::ToneColors&, std::optional<qreal> cornerRadius, QWidget* parent);
    void paintEvent(QPaintEvent*) override;

private:
    DS::ToneColors m_colors;
    std::optional<qreal> m_cornerRadius;
};

}
