#pragma once

#include "app/ui/kit/DesignSystem/Components/DSButtonStyle.h"
#include "app/ui/kit/DesignSystem/DSTone.h"

namespace kestrovane {

// The square icon-only button: the button's icon centred in a size × size square. At rest it shows
// only its icon; pressed, a faint accent-tinted plate and a separator border, at 0.97. Active, it keeps
// the tone's plate and border (label-coloured for the neutral tone) whether pressed or not.
class DSIconButtonStyle final : public DSButtonStyle {
public:
    DSIconButtonStyle(qreal cornerRadius, int size, bool isActive, DS::Tone);

    void setActive(bool);
    bool isActive() const { return m_isActive; }

    QSize sizeFromContents(ContentsType, const QStyleOption*, const QSize&, const QWidget*) const override;

protected:
    Look look(const QStyleOption&) const override;
    qreal pressedScale() const override { return 0.97; }

private:
    int m_size;
    bool m_isActive;
    DS::Tone m_tone;
};

}
