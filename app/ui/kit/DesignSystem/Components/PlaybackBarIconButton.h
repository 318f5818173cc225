#pragma once

#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidControlServices.h"
#include "app/ui/kit/DesignSystem/Components/PlaybackBarIconLabel.h"
#include "platform/signal/Connection.h"

#include <QAbstractButton>

#include <functional>
#include <string>

namespace kestrovane {

class DSMovementAnimator;
class EditorToolbarKeyboardFocus;
class EditorToolbarTooltip;

// The icon button of the editor's playback bar and of the controls that sit in it: one symbol on a
// rounded plate (radius 8) that lights up while hovered and while active, framed to its size, all of
// which takes clicks. A click and Return run the action, Space runs onSpace; the hover look (which a
// disabled button never shows) comes and goes with the hover motion; the tooltip follows the hover
// unless suppressed; a disabled button draws at 0.45. With increased contrast an active or hovered
// button is outlined. Its texts for assistive technology are set by the host.
class PlaybackBarIconButton final : public QAbstractButton, public DSAccessible {
public:
    struct Inputs {
        std::string icon;
        bool isActive = false;
        // Shown as it stands; none when empty.
        std::string tooltip;
        bool isTooltipSuppressed = false;
        QFont iconFont;
        QSizeF size { 28, 28 };
        QColor restForeground;
        bool operator==(const Inputs&) const = default;
    };
    struct AccessibilityTexts {
        QString label;
        QString value;
        QString hint;
        bool operator==(const AccessibilityTexts&) const = default;
    };

    static constexpr double cornerRadius = 8;
    static constexpr double disabledOpacity = 0.45;

    PlaybackBarIconButton(Inputs, std::function<void()> onSpace, std::function<void()> action, LiquidControlServices = {}, QWidget* parent = nullptr);
    ~PlaybackBarIconButton() override;

    const Inputs& inputs() const { return m_inputs; }
    void setInputs(Inputs);
    const AccessibilityTexts& accessibilityTexts() const { return m_accessibility; }
    void setAccessibilityTexts(AccessibilityTexts);

    bool isHovering() const { return m_isHovering; }
    // The pointer is over an enabled button.
    bool hoverVisible() const { return m_isHovering && isEnabled(); }
    // The face as it is drawn now.
    PlaybackBarIconLabel label() const;
    EditorToolbarTooltip& tooltip() const { return *m_tooltip; }
    EditorToolbarKeyboardFocus& keyboardFocus() const { return *m_focus; }

    QSize sizeHint() const override;
    QAccessibleInterface* createAccessibleInterface() override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint&) const override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void setHovering(bool);
    void followHover();

    Inputs m_inputs;
    AccessibilityTexts m_accessibility;
    std::function<void()> m_onSpace;
    std::function<void()> m_action;
    LiquidControlServices m_services;
    bool m_isHovering = false;
    EditorToolbarKeyboardFocus* m_focus;
    EditorToolbarTooltip* m_tooltip;
    DSMovementAnimator* m_hover;
    Connection m_contrastChange;
};

}
