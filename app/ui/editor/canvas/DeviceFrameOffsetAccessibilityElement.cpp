#include "app/ui/editor/canvas/DeviceFrameOffsetAccessibilityElement.h"

#include "platform/text/Localizer.h"

#include <QAccessibleWidget>
#include <QKeyEvent>

namespace kestrovane {

namespace {

QString offsetText(const char* key, const char* english)
{
    return QString::fromStdString(Localizer::shared().localizedString(key, english));
}

// Each action: its key with its English text, and the nudge it makes (none for the reset).
struct OffsetAction {
    const char* key;
    const char* english;
    double deltaX;
    double deltaY;
    bool needsX;
    bool needsY;
};

constexpr OffsetAction offsetActions[] = {
    { "deviceFrame.moveLeft", "Move Left", DeviceFrameOffsetAccessibilityElement::nudgeStep, 0, true, false },
    { "deviceFrame.moveRight", "Move Right", -DeviceFrameOffsetAccessibilityElement::nudgeStep, 0, true, false },
    { "deviceFrame.moveUp", "Move Up", 0, DeviceFrameOffsetAccessibilityElement::nudgeStep, false, true },
    { "deviceFrame.moveDown", "Move Down", 0, -DeviceFrameOffsetAccessibilityElement::nudgeStep, false, true },
    { "deviceFrame.resetPosition", "Reset Position", 0, 0, false, false },
};

class OffsetElementAccessible final : public QAccessibleWidget {
public:
    explicit OffsetElementAccessible(DeviceFrameOffsetAccessibilityElement& element)
        : QAccessibleWidget(&element, QAccessible::Grouping)
        , m_element(element)
    {
    }

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return offsetText("deviceFrame.positionLabel", "Screenshot position");
        if (kind == QAccessible::Description || kind == QAccessible::Help)
            return offsetText("deviceFrame.dragHint", "Drag to move the screenshot inside the frame.");
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override { return m_element.actionNames(); }
    void doAction(const QString& name) override { m_element.performAction(name); }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    DeviceFrameOffsetAccessibilityElement& m_element;
};

}

DeviceFrameOffsetAccessibilityElement::DeviceFrameOffsetAccessibilityElement(Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
{
    DSAccessible::installFactory();
    setObjectName("editorPreview_deviceFrameOffset");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::TabFocus);
}

void DeviceFrameOffsetAccessibilityElement::setAvailability(DeviceFrameOffsetAvailability availability)
{
    m_availability = availability;
}

QStringList DeviceFrameOffsetAccessibilityElement::actionNames() const
{
    QStringList names;
    for (const OffsetAction& action : offsetActions) {
        if ((action.needsX && !m_availability.canOffsetX) || (action.needsY && !m_availability.canOffsetY))
            continue;
        names.push_back(offsetText(action.key, action.english));
    }
    return names;
}

void DeviceFrameOffsetAccessibilityElement::performAction(const QString& name)
{
    for (const OffsetAction& action : offsetActions) {
        if (offsetText(action.key, action.english) != name || (action.needsX && !m_availability.canOffsetX) || (action.needsY && !m_availability.canOffsetY))
            continue;
        if (!action.needsX && !action.needsY) {
            if (m_actions.reset)
                m_actions.reset();
        } else if (m_actions.nudge) {
            m_actions.nudge(action.deltaX, action.deltaY);
        }
        return;
    }
}

void DeviceFrameOffsetAccessibilityElement::keyPressEvent(QKeyEvent* event)
{
    const auto nudge = [&](bool available, double deltaX, double deltaY) {
        if (!available) {
            event->ignore();
            return;
        }
        if (m_actions.nudge)
            m_actions.nudge(deltaX, deltaY);
        event->accept();
    };
    switch (event->key()) {
    case Qt::Key_Left:
        nudge(m_availability.canOffsetX, nudgeStep, 0);
        return;
    case Qt::Key_Right:
        nudge(m_availability.canOffsetX, -nudgeStep, 0);
        return;
    case Qt::Key_Up:
        nudge(m_availability.canOffsetY, 0, nudgeStep);
        return;
    case Qt::Key_Down:
        nudge(m_availability.canOffsetY, 0, -nudgeStep);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_actions.reset)
            m_actions.reset();
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

QAccessibleInterface* DeviceFrameOffsetAccessibilityElement::createAccessibleInterface()
{
    return new OffsetElementAccessible(*this);
}

}
