#pragma once

#include "app/model/coding/RGBAColor.h"
#include "app/ui/kit/DesignSystem/Components/FloatingBarButton.h"

#include <optional>
#include <string>

namespace kestrovane {

// The capsule text button that floating bars show among their controls (the confirmations of the
// recording overlays). It is as large as its one-line title and padding make it (the prominent size
// never below 96 wide), its whole capsule takes clicks, and it is one accessibility element read as
// its title; its identifier (the object name) is set only when given.
class ToolbarInlineActionButton final : public FloatingBarButton {
public:
    enum class Size { compact, prominent };

    struct Metrics {
        QFont font;
        qreal horizontalPadding;
        qreal verticalPadding;
        std::optional<qreal> minimumWidth;
    };
    static Metrics metrics(Size);

    struct Content {
        // A localizable key.
        std::string title;
        RGBAColor foreground;
        RGBAColor fill;
        RGBAColor border;
        Size size = Size::compact;
        std::optional<std::string> accessibilityIdentifier;
    };

    ToolbarInlineActionButton(Content, std::function<void()> action, LiquidControlServices = {}, QWidget* parent = nullptr);

    const Content& content() const { return m_content; }
    QString title() const { return m_title; }
    // The title's colour from now on (clear hides it, as under a spinner).
    void setForeground(RGBAColor);

    QSize sizeHint() const override;

protected:
    QPainterPath hitShape() const override;
    QString accessibleLabel() const override { return m_title; }
    void paintEvent(QPaintEvent*) override;

private:
    Content m_content;
    QString m_title;
};

}
