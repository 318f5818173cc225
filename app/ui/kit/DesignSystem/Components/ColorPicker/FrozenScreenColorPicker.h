#pragma once

#include "app/ui/kit/DesignSystem/Components/ColorPicker/ScreenColorPickBackend.h"

#include <QImage>
#include <QPointer>
#include <QRect>

#include <optional>
#include <vector>

namespace kestrovane {

// Picking on an X11 desktop without a portal that can: every screen is grabbed once and shown frozen in
// an opaque window over the whole desktop (no compositor needed), with a magnifier at the pointer; a
// left click takes the pixel under it, Escape or a right click cancels. X11 pixels carry no colour space
// and are taken as sRGB, opaque. Elsewhere than on X11, or when no screen can be grabbed, it is
// unavailable.
class FrozenScreenColorPicker final : public ScreenColorPickBackend {
public:
    // One screen's picture and where it lies on the desktop.
    struct FrozenScreen {
        QRect geometry;
        QImage picture;
    };

    FrozenScreenColorPicker();
    ~FrozenScreenColorPicker() override;

    void pick(QWidget* window, Completion) override;

    // The window that shows the frozen screens while a pick runs, else none.
    QWidget* overlay() const;
    // The colour of the desktop point in the pictures; none outside every screen.
    static std::optional<RGBAColor> colorAt(const std::vector<FrozenScreen>&, QPoint global);

private:
    class Overlay;

    void finish(ScreenColorPick);

    QPointer<Overlay> m_overlay;
    Completion m_completion;
};

}
