#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace kestrovane {

class DSMovementAnimator;
class DSOverlay;

// A light wash over a widget while the pointer is over it, disabled or not: the hover overlay colour
// in the rounded rectangle of the corner radius, on top of the content, fading in and out. The wash
// is a child that only paints, so clicks reach the widget. It belongs to its widget.
class HoverHighlight final : public QObject {
public:
    // A corner radius that is negative or not a number counts as 0.
    HoverHighlight(QWidget&, qreal cornerRadius);

    qreal cornerRadius() const { return m_cornerRadius; }
    bool isHovering() const { return m_isHovering; }
    // How much of the wash shows now, 0 to 1.
    double washAmount() const;
    QWidget* wash() const;

    bool eventFilter(QObject*, QEvent*) override;

private:
    void setHovering(bool);

    QWidget& m_widget;
    qreal m_cornerRadius;
    bool m_isHovering = false;
    QPointer<DSOverlay> m_wash;
    DSMovementAnimator* m_fade;
};

// Returns the highlight, owned by the widget.
HoverHighlight* hoverHighlight(QWidget&, qreal cornerRadius);

}
