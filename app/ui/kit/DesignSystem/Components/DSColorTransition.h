#pragma once

#include "app/model/coding/RGBAColor.h"
#include "app/ui/kit/DesignSystem/DSAnimation.h"

#include <QObject>

#include <functional>
#include <optional>

namespace kestrovane {

class DSMovementAnimator;

// A colour that cross-fades to each new target: from the colour drawn at that moment, with the
// animation (at once without one). It calls back on every step, so its widget can draw again.
class DSColorTransition final : public QObject {
public:
    DSColorTransition(RGBAColor initial, std::function<void()> onChange, QObject* parent);

    // The colour drawn now.
    RGBAColor value() const;
    RGBAColor target() const { return m_to; }
    // A target it already has changes nothing.
    void animateTo(RGBAColor, const std::optional<DSAnimation>&);

private:
    RGBAColor m_from;
    RGBAColor m_to;
    DSMovementAnimator* m_progress;
};

}
