#pragma once

#include "app/screenshots/stack/ScreenshotPreviewStackStore.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidControlServices.h"
#include "app/ui/kit/DesignSystem/DSAnimation.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/preview/ScreenshotPreviewActionOverlay.h"
#include "app/ui/preview/ScreenshotPreviewCardLook.h"

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

namespace kestrovane {

class DSMovementAnimator;
class DSPresentationEffect;
class Localizer;

// One card of the preview stack: the capture's picture (fitted for a screenshot, filling the frame
// for a recording) with rounded corners in a glass frame, the media bar of an active recording, and
// the action overlay while the pointer is over the active card. Its shadow deepens for the active card
// and more under the pointer. Where it sits in the stack (its depth behind the front card, its fade in
// and out, the hovered front card's slight shrink about its bottom edge, the stack's own appearance)
// is drawn, never laid out: the widget keeps its 260 × 172 frame and its input stays there. Each of
// these changes moves along the animation it is given; reduced motion makes the shrink none.
class ScreenshotPreviewCard final : public QWidget {
public:
    using Entry = ScreenshotPreviewStackStore::Entry;

    struct Actions : ScreenshotPreviewActionOverlay::Actions {
        std::function<void()> doubleClick;
    };

    static constexpr QSize frameSize { 260, 172 };
    static constexpr int padding = 7;
    static constexpr qreal cornerRadius = 16;
    static constexpr qreal pictureCornerRadius = 10;
    // The picture's backing scale where no screen tells one.
    static constexpr qreal fallbackBackingScale = 2;

    ScreenshotPreviewCard(Entry, Actions, const Localizer&, LiquidControlServices, QWidget* parent);
    ~ScreenshotPreviewCard() override;

    const Entry& entry() const { return m_entry; }
    void setEntry(Entry);
    const ScreenshotPreviewCardFlags& flags() const { return m_flags; }
    // The card's state; the shadow, the shrink and the overlay move along the animation.
    void setFlags(const ScreenshotPreviewCardFlags&, const std::optional<DSAnimation>&);
    // 0 in front, 1 and 2 behind.
    void setDepth(double, const std::optional<DSAnimation>&);
    double depth() const;
    // Fades in, or out and then calls the closure once.
    void setPresent(bool, const std::optional<DSAnimation>&, std::function<void()> whenGone = {});
    bool isPresent() const { return m_present; }
    // The whole stack's fade and drop before it has appeared.
    void setStackAppearance(double opacity, double offsetY);
    // Without a compositing manager the X server drops a window's alpha channel: a card part faded
    // shows dark there, and the window's mask, made from what is painted at least half opaque, leaves
    // a card still faded out off the screen until something else repaints it. So there the card never
    // fades: it is whole while it is present and in the stack, and gone at once when it leaves.
    void setDesktopComposites(bool);

    DSPresentation presentation() const;
    ScreenshotPreviewCardShadow shadow() const;
    ScreenshotPreviewActionOverlay& actionOverlay() const { return *m_overlay; }
    // The picture's frame in the card, and where the thumbnail is drawn in it.
    static QRectF pictureFrame();
    static QRectF pictureRect(QSizeF imageSize, bool fills);
    // The screen's pixels per point, or the fallback without a screen.
    static qreal backingScale();
    // The card's own face in its frame: the solid glass, the picture and the media bar; neither its
    // placement, its shadow nor the overlay.
    void paintFace(QPainter&);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    void updatePresentation();
    void paintShadow(QPainter&, const QRectF& bounds) const;
    const QPixmap& picture();

    Entry m_entry;
    Actions m_actions;
    const Localizer& m_localizer;
    LiquidControlServices m_services;
    ScreenshotPreviewCardFlags m_flags;
    ScreenshotPreviewActionOverlay* m_overlay;
    DSPresentationEffect* m_effect;
    DSMovementAnimator* m_depth;
    DSMovementAnimator* m_presence;
    DSMovementAnimator* m_hoverScale;
    DSMovementAnimator* m_shadowOpacity;
    DSMovementAnimator* m_shadowRadius;
    DSMovementAnimator* m_shadowY;
    bool m_present = true;
    std::function<void()> m_whenGone;
    double m_stackOpacity = 1;
    bool m_desktopComposites = true;
    double m_stackOffset = 0;
    QPixmap m_picture;
    QString m_pictureKey;
};

}
