#pragma once

#include "app/ui/kit/DesignSystem/DSMovement.h"

#include <QGraphicsEffect>
#include <QMarginsF>

#include <functional>

class QWidget;

namespace kestrovane {

// Draws a widget with its children as a presentation says (faded, scaled about an anchor, offset),
// with an optional backdrop painted first beneath it, which may reach past the widget's bounds (a
// shadow, say) by the margins it names. Layout and input never see the presentation. The effect
// stays out of the way while there is nothing to do. Owned by its widget.
class DSPresentationEffect final : public QGraphicsEffect {
public:
    using Backdrop = std::function<void(QPainter&, const QRectF& widgetBounds)>;

    explicit DSPresentationEffect(QWidget&);

    const DSPresentation& presentation() const { return m_presentation; }
    void setPresentation(const DSPresentation&);
    // The backdrop is drawn under the same presentation as the widget.
    void setBackdrop(Backdrop, QMarginsF reach);

    QRectF boundingRectFor(const QRectF&) const override;

protected:
    void draw(QPainter*) override;

private:
    void updateEnabled();

    DSPresentation m_presentation;
    Backdrop m_backdrop;
    QMarginsF m_reach;
};

}
