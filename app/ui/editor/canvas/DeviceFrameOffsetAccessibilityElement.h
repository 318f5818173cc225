#pragma once

#include "app/model/look/DeviceFrameMetrics.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"

#include <QWidget>

#include <functional>

namespace kestrovane {

// The element through which the keyboard and assistive technology move the picture inside a device
// frame: clear, as large as the canvas, taking no pointer input, read as "Screenshot position" with
// the hint "Drag to move the screenshot inside the frame.". Its actions are Move Left and Move Right
// while the picture can move sideways, Move Up and Move Down while it can move up and down, and always
// Reset Position; the arrow keys nudge the same way (a key on an axis that cannot move goes on to the
// parents), and Return resets.
class DeviceFrameOffsetAccessibilityElement final : public QWidget, public DSAccessible {
public:
    static constexpr double nudgeStep = 0.1;

    struct Actions {
        std::function<void(double deltaX, double deltaY)> nudge;
        std::function<void()> reset;
    };

    DeviceFrameOffsetAccessibilityElement(Actions, QWidget* parent = nullptr);

    DeviceFrameOffsetAvailability availability() const { return m_availability; }
    void setAvailability(DeviceFrameOffsetAvailability);
    // The localized action names, in their order.
    QStringList actionNames() const;
    void performAction(const QString& name);

    QAccessibleInterface* createAccessibleInterface() override;

protected:
    void keyPressEvent(QKeyEvent*) override;

private:
    Actions m_actions;
    DeviceFrameOffsetAvailability m_availability;
};

}
