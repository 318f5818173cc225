#pragma once

#include "app/ui/kit/DesignSystem/Components/DSButtonStyle.h"

namespace kestrovane {

// The secondary text button: the neutral plate under a faint top sheen, a separator border (stronger
// while pressed) and label-coloured text; 0.98 while pressed.
class DSTextButtonStyle final : public DSButtonStyle {
public:
    explicit DSTextButtonStyle(Settings);

protected:
    Look look(const QStyleOption&) const override;
    qreal pressedScale() const override { return 0.98; }
};

}
