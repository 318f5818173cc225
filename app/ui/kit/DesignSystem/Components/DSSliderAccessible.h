#pragma once

#include "app/ui/kit/DesignSystem/Components/DSLeafAccessible.h"

#include <QAccessibleValueInterface>

#include <functional>
#include <utility>
#include <vector>

namespace kestrovane {

// A slider of the kit as assistive technology sees it: one element read by its value text, with
// increase and decrease actions (and any named ones) that step it as its keys do. The value is set
// only through those actions.
class DSSliderAccessible final : public DSLeafAccessible, public QAccessibleValueInterface {
public:
    struct Model {
        // The widget's accessible name when none.
        std::function<QString()> name;
        std::function<QString()> valueText;
        std::function<double()> value;
        std::function<double()> minimum;
        std::function<double()> maximum;
        std::function<double()> step;
        std::function<void()> increase;
        std::function<void()> decrease;
        // Further actions by their names, offered after increase and decrease.
        std::vector<std::pair<QString, std::function<void()>>> namedActions;
    };

    DSSliderAccessible(QWidget&, Model);

    void* interface_cast(QAccessible::InterfaceType) override;
    QString text(QAccessible::Text) const override;
    QStringList actionNames() const override;
    void doAction(const QString&) override;

    QVariant currentValue() const override { return m_model.value(); }
    void setCurrentValue(const QVariant&) override { }
    QVariant maximumValue() const override { return m_model.maximum(); }
    QVariant minimumValue() const override { return m_model.minimum(); }
    QVariant minimumStepSize() const override { return m_model.step(); }

private:
    Model m_model;
};

}
