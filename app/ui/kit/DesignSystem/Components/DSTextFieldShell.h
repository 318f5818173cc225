#pragma once

#include "app/ui/kit/DesignSystem/Components/DSInsetCard.h"
#include "app/model/coding/RGBAColor.h"

namespace kestrovane {

// The frame of the kit's text entry: an inset card in the field colours, the faint wash lifted
// towards white by 0.035 at 0.7 and the separator at 0.3. Views frame their own fields with it too.
class DSTextFieldShell final : public DSInsetCard {
public:
    DSTextFieldShell(qreal cornerRadius, QMargins padding, QWidget* content, QWidget* parent = nullptr);

    // The faint wash lifted towards white, before the field's opacity; glass sheets stand on it too.
    static RGBAColor liftedWash();
    static QColor shellFill();
    static QColor shellStroke();
};

}
