#pragma once

#include "app/ui/kit/DSButtonStyle.h"

namespace kestrovane {

// The secondary text button: a faint plate with a hairline border and label-coloured text.
class DSTextButtonStyle final : public DSButtonStyle {
public:
    explicit DSTextButtonStyle(Settings);

protected:
    Look look(const QStyleOption&) const override;
};

}
