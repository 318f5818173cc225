#pragma once

#include "app/ui/kit/DesignSystem/DSAnimation.h"

#include <QObject>

#include <functional>

class QWidget;

namespace kestrovane {

class DSMovementAnimator;
class MotionPreferences;

// Whether the pointer is over a widget, and how far its hover look has gone (0 to 1), moving with the
// kit's hover motion or the one given, at once under reduced motion. The widget is told on every step.
// It belongs to its widget.
class DSHoverAnimation final : public QObject {
public:
    DSHoverAnimation(QWidget&, std::function<void()> onChange);
    DSHoverAnimation(QWidget&, const DSAnimation& motion, std::function<void()> onChange);
    // Coming in along one motion and going out along another.
    DSHoverAnimation(QWidget&, const DSAnimation& in, const DSAnimation& out, std::function<void()> onChange);

    bool isHovering() const { return m_hovering; }
    double amount() const;

    // Whose reduced-motion setting counts; the application's unless told.
    void followMotion(const MotionPreferences& motion) { m_motion = &motion; }

    bool eventFilter(QObject*, QEvent*) override;

private:
    void setHovering(bool);

    QWidget& m_widget;
    std::function<void()> m_onChange;
    DSAnimation m_motionIn;
    DSAnimation m_motionOut;
    const MotionPreferences* m_motion;
    bool m_hovering = false;
    DSMovementAnimator* m_amount;
};

}
