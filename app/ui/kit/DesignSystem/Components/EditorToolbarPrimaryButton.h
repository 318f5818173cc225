#pragma once

#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidControlServices.h"

#include <QAbstractButton>

#include <functional>
#include <optional>
#include <string>

namespace kestrovane {

class DSMovementAnimator;
class EditorToolbarKeyboardFocus;
class EditorToolbarTooltip;

// The filled text button that carries the one confirming action of an editor toolbar ("Done",
// "Apply Crop"): the title on one line in the badge font and the toolbar primary label colour, 12 in
// from either side, 32 high, on a rounded plate (radius 6) of the toolbar primary fill at 0.78 that
// rises to 0.85 while hovered, with a faint separator line inside its edge; the whole plate takes
// clicks. Return runs the action; Space does too only with spaceActivates, otherwise it travels on to
// the window (where a video editor plays and pauses with it). The tooltip, when there is a text, is
// never suppressed. Read as a button named by its title; its object name is the identifier.
class EditorToolbarPrimaryButton final : public QAbstractButton, public DSAccessible {
public:
    static constexpr int buttonHeight = 32;
    static constexpr double horizontalPadding = 12;
    static constexpr double cornerRadius = 6;
    static constexpr double restFillOpacity = 0.78;
    static constexpr double hoverFillOpacity = 0.85;

    EditorToolbarPrimaryButton(QString title, std::optional<std::string> tooltip, const QString& accessibilityIdentifier, bool spaceActivates,
        std::function<void()> action, LiquidControlServices = {}, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    bool isHovering() const { return m_isHovering; }
    // The plate's fill opacity as drawn now, on its way between rest and hover.
    double fillOpacity() const;
    EditorToolbarTooltip& tooltip() const { return *m_tooltip; }
    EditorToolbarKeyboardFocus& keyboardFocus() const { return *m_focus; }

    QSize sizeHint() const override;
    QAccessibleInterface* createAccessibleInterface() override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint&) const override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void setHovering(bool);

    QString m_title;
    std::function<void()> m_action;
    bool m_isHovering = false;
    EditorToolbarKeyboardFocus* m_focus;
    EditorToolbarTooltip* m_tooltip;
    DSMovementAnimator* m_hover;
};

}
