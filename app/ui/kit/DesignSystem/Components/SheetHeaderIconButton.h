#pragma once

#include <QAbstractButton>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>

#include <functional>
#include <optional>
#include <string>

namespace kestrovane {

class DSMovementAnimator;

// A sheet header's symbol button: the symbol in the badge font centred in a 28-point square that is
// all hit area, in the secondary label colour, turning to the label colour while the pointer is over
// it (with the hover wash, radius 8); the kit's focus ring (8, 0.55, 1.25) with Space and Return. Its
// shortcut works within the shortcut's scope only while the button is enabled; a disabled button draws
// at 0.45. A tooltip only with help text; its name only when the identifier is not empty.
class SheetHeaderIconButton final : public QAbstractButton {
public:
    struct Settings {
        std::string systemName;
        QString accessibilityLabelText;
        std::optional<QString> helpText;
        std::optional<QString> accessibilityIdentifier;
        std::optional<QKeySequence> shortcut;
        bool isDisabled = false;
        std::function<void()> action;
    };

    static constexpr int side = 28;

    // The shortcut works while the keyboard focus is within the scope (the sheet); none is the button.
    SheetHeaderIconButton(Settings, QWidget* shortcutScope, QWidget* parent = nullptr);

    bool isHovering() const { return m_isHovering; }
    // The symbol's colour now, on its way between the two.
    QColor symbolColor() const;
    // None when the button carries no shortcut.
    QShortcut* shortcut() const { return m_shortcut; }

    QSize sizeHint() const override { return { side, side }; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void setHovering(bool);

    Settings m_settings;
    bool m_isHovering = false;
    DSMovementAnimator* m_hover;
    QPointer<QShortcut> m_shortcut;
};

}
