#pragma once

#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "platform/signal/Connection.h"

#include <QObject>

#include <optional>

class QAbstractButton;

namespace kestrovane {

class DSMovementAnimator;
class DSPresentationEffect;
class MotionPreferences;

// The pressed and disabled look of the kit's custom buttons: the label shrinks about its centre to the
// scale while pressed (not at all under reduced motion), quickly on press and with a spring on release,
// and draws at 0.45 while disabled. It adds no background and no hit area. A scale that is not a
// positive number draws at 1.
struct LiquidPressableStyle {
    double scale = 0.96;

    static constexpr double disabledOpacity = 0.45;

    double effectiveScale() const;
    DSPresentation presentation(bool pressed, bool enabled, bool reduceMotion) const;
    // The press's animation, and the release's; none under reduced motion.
    std::optional<DSAnimation> animation(bool pressed, bool reduceMotion) const;

    bool operator==(const LiquidPressableStyle&) const = default;
};

// The style given to a button: it draws the button and its children as the style says while the
// button is pressed (isDown()) or disabled. It belongs to its button.
class LiquidPressable final : public QObject {
public:
    LiquidPressable(QAbstractButton&, LiquidPressableStyle, const MotionPreferences&);
    LiquidPressable(QAbstractButton&, LiquidPressableStyle);

    const LiquidPressableStyle& style() const { return m_style; }
    // The presentation drawn now.
    DSPresentation presentation() const;

    bool eventFilter(QObject*, QEvent*) override;

private:
    void follow();

    QAbstractButton& m_button;
    LiquidPressableStyle m_style;
    const MotionPreferences& m_motion;
    DSPresentationEffect* m_effect;
    DSMovementAnimator* m_scale;
    bool m_shownDown = false;
};

}
