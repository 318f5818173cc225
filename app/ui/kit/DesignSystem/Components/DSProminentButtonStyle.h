#pragma once

#include "app/ui/kit/DesignSystem/Components/DSButtonStyle.h"

namespace kestrovane {

// The prominent button: the accent plate with white text. Its padding is the kit's default; only the
// minimum height and corner radius are its own.
class DSProminentButtonStyle final : public DSButtonStyle {
public:
    DSProminentButtonStyle(int minHeight, qreal cornerRadius);

protected:
    Look look(const QStyleOption&) const override;
    qreal pressedScale() const override { return 0.985; }
};

}
