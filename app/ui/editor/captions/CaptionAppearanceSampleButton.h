#pragma once

#include "app/model/captions/CaptionAppearance.h"

#include <QAbstractButton>
#include <QImage>

#include <optional>

namespace kestrovane {

class DSHoverAnimation;
class DSKeyboardFocusModifier;
class MotionPreferences;

// One caption style's card: "Aa" as the caption renderer draws that style, on a card that is active
// while the style is chosen. It renders its sample when first shown and again only when its
// appearance changes; without one it is a plain card that still works. Space and Return choose it.
class CaptionAppearanceSampleButton final : public QAbstractButton {
public:
    static constexpr qreal cornerRadius = 13;
    static constexpr int cardHeight = 52;
    static constexpr int sampleHeight = 28;

    // The label is a localization key.
    CaptionAppearanceSampleButton(CaptionAppearance, const char* label, QWidget* parent = nullptr);

    void setAppearance(const CaptionAppearance&);
    void setSelected(bool);
    bool isSelected() const { return m_isSelected; }
    bool isHovered() const;
    // How far the hover look has come (0 to 1): it eases in and out, at once under reduced motion.
    double hoverAmount() const;
    // Whose reduced-motion setting the hover follows; the application's unless told.
    void followMotion(const MotionPreferences&);
    const std::optional<QImage>& sample() const { return m_sample; }
    bool isFocusRingShown() const;

    // "Aa" in the appearance, on a 1080 × 1080 canvas at pixel scale 2; none when the renderer gives none.
    static std::optional<QImage> renderSample(const CaptionAppearance&);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    CaptionAppearance m_appearance;
    std::optional<QImage> m_sample;
    bool m_hasRendered = false;
    bool m_isSelected = false;
    DSHoverAnimation* m_hover;
};

}
