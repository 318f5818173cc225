#pragma once

#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCardBackground.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidFloatingBarBackground.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidFloatingControlBackground.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidTrackBackground.h"

#include <QWidget>

#include <variant>

namespace kestrovane {

class DSMovementAnimator;

using LiquidSurface = std::variant<LiquidCardBackground, LiquidFloatingBarBackground, LiquidTrackBackground, LiquidFloatingControlBackground>;

// A glass surface standing alone or behind one content widget. Shadows are painted into the widget's
// margin, so the surface fills the widget less that margin, and so does the content. A track's change
// of hover fades its fill with the glass hover timing, under reduced motion too. Floating bars and
// floating control backgrounds take no click themselves (presses go on to the widget beneath); a
// standing-alone floating bar is hidden from assistive technology.
class LiquidSurfaceView final : public QWidget {
public:
    // The view owns the content.
    explicit LiquidSurfaceView(LiquidSurface, QWidget* content = nullptr, QWidget* parent = nullptr);

    const LiquidSurface& surface() const { return m_surface; }
    void setSurface(LiquidSurface);
    QWidget* content() const { return m_content; }
    QRectF surfaceRect() const;
    // How far a track's fill is towards hovered now.
    double trackHoverAmount() const;

    bool takesClicks() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QMarginsF shadowMargin() const;
    void updateMargins();

    LiquidSurface m_surface;
    QWidget* m_content;
    DSMovementAnimator* m_trackHover;
};

}
