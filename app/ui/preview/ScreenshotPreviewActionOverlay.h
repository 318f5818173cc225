#pragma once

#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidControlServices.h"
#include "app/ui/kit/DesignSystem/DSAnimation.h"
#include "app/ui/preview/ScreenshotPreviewCardLook.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace kestrovane {

class CloseButton;
class DSMovementAnimator;
class DSPresentationEffect;
class Localizer;
class PreviewCornerIconButton;
class PreviewTooltipBubble;
class TooltipButton;

// What comes up over the front card's picture while the pointer is over it: a dark backdrop, the label
// buttons (Copy for screenshots, Save, Edit) in a centred row, the close button at the top-leading
// corner and, where the card offers it, the copy-text button at the top-trailing corner with the
// bubble of its text state hanging under it. The overlay fades in and out; the row's buttons rise 2
// points into place and the corner buttons grow from 0.92 as they come, which reduced motion leaves to
// the fade alone. It lies over the picture, so it has the picture's size.
class ScreenshotPreviewActionOverlay final : public QWidget {
public:
    struct Actions {
        std::function<void()> copy;
        std::function<void()> copyText;
        std::function<void()> save;
        std::function<void()> edit;
        std::function<void()> close;
    };

    static constexpr qreal cornerRadius = 10;
    static constexpr int rowSpacing = 4;
    static constexpr int cornerPadding = 7;
    // The bubble's top, below the copy-text button.
    static constexpr qreal bubbleTop = 33;
    static constexpr double backdropOpacity = 0.78;
    static constexpr double glassOpacity = 0.72;
    static constexpr qreal buttonRise = 2;
    static constexpr double cornerButtonScale = 0.92;

    ScreenshotPreviewActionOverlay(Actions, const Localizer&, LiquidControlServices, QWidget* parent);
    ~ScreenshotPreviewActionOverlay() override;

    // The card's new state: the buttons' contents, the copy-text button and its bubble.
    void setFlags(const ScreenshotPreviewCardFlags&);
    // Fades in, or out and then hides.
    void present(bool shown, const std::optional<DSAnimation>&);
    bool isPresented() const { return m_presented; }
    double presence() const;

    const std::vector<TooltipButton*>& labelButtons() const { return m_labelButtons; }
    CloseButton& closeButton() const { return *m_close; }
    // None while the card offers no copy text.
    PreviewCornerIconButton* copyTextButton() const { return m_copyText; }
    PreviewTooltipBubble& textBubble() const { return *m_bubble; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void rebuildLabelButtons(const ScreenshotPreviewCardFlags&);
    void placeControls();
    void applyPresence(double);

    Actions m_actions;
    const Localizer& m_localizer;
    LiquidControlServices m_services;
    std::vector<TooltipButton*> m_labelButtons;
    QWidget* m_closeHolder;
    CloseButton* m_close;
    QWidget* m_copyTextHolder = nullptr;
    PreviewCornerIconButton* m_copyText = nullptr;
    PreviewTooltipBubble* m_bubble;
    DSPresentationEffect* m_effect;
    DSMovementAnimator* m_presence;
    bool m_presented = false;
    bool m_hasFlags = false;
    ScreenshotPreviewCardFlags m_flags;
};

}
