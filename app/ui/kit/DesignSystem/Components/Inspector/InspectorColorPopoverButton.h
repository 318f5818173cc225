#pragma once

#include "app/model/coding/RGBAColor.h"
#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorPopoverButton.h"

#include <functional>
#include <string>

namespace kestrovane {

// A colour well: a 22-point dot of the current colour (1-point edge of the separator colour at 0.4) in
// the compact drop-down look, whose popover shows the owner's content at its ideal size with 12 points
// of padding. Nothing done inside the content closes it: a click on the well, a press outside or Escape
// does. The content is one element for assistive technology, identified by the popover identifier.
class InspectorColorPopoverButton final : public InspectorPopoverButton {
public:
    static constexpr double dotDiameter = 22;
    static constexpr int contentPadding = 12;

    struct Configuration {
        // A text key, looked up.
        std::string accessibilityLabel;
        std::string accessibilityID;
        std::string popoverID;
    };

    // makeContent makes the popover's content each time it opens.
    InspectorColorPopoverButton(Configuration, std::function<QWidget*()> makeContent, LiquidControlServices = {}, QWidget* parent = nullptr);

    RGBAColor fill() const;
    // Shown normalised.
    void setFill(const RGBAColor&);
    // The owner's content inside the open popover.
    QWidget* content() const;
    // Makes the content anew in an open popover, for an owner whose content changed its shape.
    void remakeContent();

protected:
    QWidget* makePopoverContent() override;
    double popoverWidth(const QWidget& content) const override;

private:
    class Dot;

    Configuration m_configuration;
    std::function<QWidget*()> m_makeContent;
    Dot* m_dot;
};

}
