#pragma once

#include "app/ui/kit/DesignSystem/Components/FloatingBarButton.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidFloatingControlBackground.h"

#include <optional>
#include <string>

namespace kestrovane {

class DSColorTransition;
class DSSpinner;

// The square icon button of the floating bars shown while recording (stop, pause, retake, delete),
// 44 × 44, in one of three styles. Its hover flag is set only when the pointer enters it while it is
// enabled. Busy only swaps the symbol for a spinner: the button stays clickable, hoverable and
// focusable, for its callers' actions are safe to repeat. Its label is its tooltip and its
// accessibility label; its identifier (the object name) is set only when given.
class RecordingToolbarButton final : public FloatingBarButton {
public:
    enum class Style { standard, accent, destructive };

    static constexpr QSize buttonSize { 44, 44 };
    static constexpr int imageBoxSide = 36;
    static constexpr qreal radius = 6;

    struct Content {
        std::string systemImage;
        // A localizable key.
        std::string label;
        Style style = Style::standard;
        std::optional<std::string> accessibilityIdentifier;
        bool isBusy = false;
    };

    RecordingToolbarButton(Content, std::function<void()> action, LiquidControlServices = {}, QWidget* parent = nullptr);

    const Content& content() const { return m_content; }
    void setBusy(bool);

    LiquidFloatingControlState controlState() const;
    RGBAColor foreground() const;
    DSSpinner* spinner() const { return m_spinner; }

    QSize sizeHint() const override { return buttonSize; }

protected:
    bool takesHoverOnEntry() const override { return isEnabled(); }
    void hoverChanged() override;
    QPainterPath hitShape() const override;
    QString accessibleLabel() const override;
    void changeEvent(QEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void follow(bool animated);

    Content m_content;
    DSColorTransition* m_fill;
    DSSpinner* m_spinner;
};

}
