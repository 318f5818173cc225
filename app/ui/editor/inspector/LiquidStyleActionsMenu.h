#pragma once

#include <QRectF>
#include <QWidget>

#include <functional>

namespace kestrovane {

class DSMovementAnimator;
class DSPresentationEffect;

// The small menu of a saved style, 156 wide: "Rename Style" ("pencil") over a divider over "Delete
// Style" ("trash", in red), on a dark plate of radius 10 with a hairline and a deep shadow. A click on
// an entry runs its action. It comes in fading and growing from 0.98 about its top trailing corner, and
// goes the same way back (a fade alone under reduced motion) before it deletes itself.
class LiquidStyleActionsMenu final : public QWidget {
public:
    static constexpr int menuWidth = 156;
    static constexpr double cornerRadius = 10;

    LiquidStyleActionsMenu(std::function<void()> onRename, std::function<void()> onDelete, QWidget* parent = nullptr);

    // Where the plate lies inside the widget: all of it but the shadow's margin.
    QRectF plateRect() const;
    // Places the plate's top trailing corner there, in the parent's coordinates.
    void placeTopTrailing(QPoint);
    // Fades out, then deletes itself; it takes no clicks meanwhile.
    void dismiss();
    double shownOpacity() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QMargins shadowMargins() const;

    DSPresentationEffect* m_effect;
    DSMovementAnimator* m_presence;
    bool m_dismissed = false;
};

}
