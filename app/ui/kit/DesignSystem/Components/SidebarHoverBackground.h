#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace kestrovane {

class DSMovementAnimator;
class DSOverlay;

// The hover look of a clickable side-panel row: while the pointer is over it, a light wash over the
// content and a faint separator outline inside the rounded rectangle, both fading with the kit's hover
// timing. The wash and outline only paint, so clicks reach the row; the row's hit shape becomes the
// rounded rectangle (a press in a cut corner goes on to what lies beneath). It belongs to its widget.
class SidebarHoverBackground final : public QObject {
public:
    // A corner radius that is negative or not a number counts as 0.
    SidebarHoverBackground(QWidget&, qreal cornerRadius);

    qreal cornerRadius() const { return m_cornerRadius; }
    bool isHovering() const { return m_isHovering; }
    // How far the wash and outline are shown now, 0 to 1.
    double amount() const;
    QWidget* overlay() const;

    bool eventFilter(QObject*, QEvent*) override;

private:
    void setHovering(bool);
    bool inHitShape(QPointF) const;

    QWidget& m_widget;
    qreal m_cornerRadius;
    bool m_isHovering = false;
    QPointer<DSOverlay> m_overlay;
    DSMovementAnimator* m_fade;
};

// Returns the background, owned by the widget.
SidebarHoverBackground* sidebarHover(QWidget&, qreal cornerRadius);

}
