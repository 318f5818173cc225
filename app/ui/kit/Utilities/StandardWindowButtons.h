#pragma once

#include <QAbstractButton>
#include <QPointer>

#include <array>

namespace kestrovane {

// One of a window's three standard buttons, drawn as the desktop's small round buttons: red, yellow
// and green at rest, each showing its symbol while the pointer is over any of the three, darker while
// pressed, grey while the window is not active. Its alpha multiplies its drawing.
class StandardWindowButton final : public QAbstractButton {
public:
    enum class Kind { close, minimize, zoom };

    StandardWindowButton(Kind, QWidget& window);

    Kind kind() const { return m_kind; }
    qreal alpha() const { return m_alpha; }
    void setAlpha(qreal);
    // The button's frame when it has no size of its own.
    QSize sizeHint() const override { return { 14, 16 }; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Kind m_kind;
    qreal m_alpha = 1;
};

// The close, minimise and zoom buttons of one of our frameless windows. X11 has no buttons of its own
// to move into a custom header, so these are our widgets: children of the window, which a
// NativeWindowControls in the window's header places over itself. A window has them from the first
// time a placeholder asks for them. Close closes the window, minimise minimises it, zoom maximises it
// or restores it.
class StandardWindowButtons final : public QObject {
public:
    using Kind = StandardWindowButton::Kind;
    static constexpr std::array<Kind, 3> kinds { Kind::close, Kind::minimize, Kind::zoom };

    // The window's buttons; none while no placeholder has asked for them.
    static StandardWindowButtons* find(const QWidget& window);
    // Made on first use.
    static StandardWindowButtons& of(QWidget& window);

    // Each button exists while the window does; none once it is gone.
    StandardWindowButton* button(Kind) const;
    // The pointer is over one of the three: each shows its symbol.
    bool isHovered() const { return m_isHovered; }

protected:
    bool eventFilter(QObject*, QEvent*) override;

private:
    explicit StandardWindowButtons(QWidget& window);

    QWidget& m_window;
    std::array<QPointer<StandardWindowButton>, 3> m_buttons;
    bool m_isHovered = false;
};

}
