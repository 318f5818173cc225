#pragma once

#include "platform/signal/Connection.h"

#include <QMarginsF>
#include <QObject>
#include <QPointer>

#include <functional>

class QPainter;
class QWidget;

namespace kestrovane {

class DSOverlay;

// The outline of a keyboard focus ring.
struct DSKeyboardFocusShape {
    enum class Kind { roundedRectangle, capsule };

    Kind kind = Kind::roundedRectangle;
    qreal cornerRadius = 0;

    static DSKeyboardFocusShape roundedRectangle(qreal cornerRadius) { return { Kind::roundedRectangle, cornerRadius }; }
    static DSKeyboardFocusShape capsule() { return { Kind::capsule, 0 }; }

    bool operator==(const DSKeyboardFocusShape&) const = default;
};

// Keyboard focus for one of the kit's own controls: the control takes focus by Tab and click, draws
// the kit's ring (the active border, inside its outline) while it is enabled, focused and rings are
// shown, runs its action on Space and Return, and reports focus changes. The ring is a child that only
// paints; it is not animated and never takes a click. The modifier belongs to its control.
class DSKeyboardFocusModifier final : public QObject {
public:
    // A corner radius or line width that is negative or not a number counts as 0.
    DSKeyboardFocusModifier(QWidget& control, DSKeyboardFocusShape, double opacity, qreal lineWidth, std::function<void()> onActivate = {},
        std::function<void(bool)> onFocusChange = {});

    const DSKeyboardFocusShape& shape() const { return m_shape; }
    double opacity() const { return m_opacity; }
    qreal lineWidth() const { return m_lineWidth; }
    bool isFocused() const { return m_isFocused; }
    // The ring's opacity now: the given one while the control is enabled and focused and rings are
    // shown, else 0.
    double ringOpacity() const;
    QWidget* ring() const;

    void setOnActivate(std::function<void()>);
    // Draws the ring that far inside the control's bounds, for a control whose outline lies inside
    // them (a shadow's margin around it, say).
    void setRingInsets(QMarginsF);

    bool eventFilter(QObject*, QEvent*) override;

private:
    void setFocused(bool, Qt::FocusReason);
    void paintRing(QPainter&, const QRectF&) const;
    bool activates(const QEvent&) const;

    QWidget& m_control;
    DSKeyboardFocusShape m_shape;
    double m_opacity;
    qreal m_lineWidth;
    QMarginsF m_ringInsets;
    std::function<void()> m_onActivate;
    std::function<void(bool)> m_onFocusChange;
    bool m_isFocused;
    // What onFocusChange was last told, or the first state.
    bool m_reportedFocus;
    QPointer<DSOverlay> m_ring;
    Connection m_visibility;
};

// The ring of the rounded rectangle with that corner radius; returns the modifier, owned by the control.
DSKeyboardFocusModifier* dsKeyboardFocus(QWidget& control, qreal cornerRadius, double opacity, qreal lineWidth,
    std::function<void()> onActivate = {}, std::function<void(bool)> onFocusChange = {});
// The ring of the capsule that fits the control.
DSKeyboardFocusModifier* dsCapsuleKeyboardFocus(QWidget& control, double opacity, qreal lineWidth, std::function<void()> onActivate = {},
    std::function<void(bool)> onFocusChange = {});

}
