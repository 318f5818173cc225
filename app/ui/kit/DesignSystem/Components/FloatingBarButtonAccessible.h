#pragma once

#include "app/ui/kit/DesignSystem/Components/DSLeafAccessible.h"

#include <QAccessibleWidget>

#include <functional>

class QAbstractButton;

namespace kestrovane {

// A floating bar's button read as one element: a button with its own label (and value and hint, if it
// has them), whose image and text inside are not read out separately; pressing it clicks the button.
class FloatingBarButtonAccessible final : public DSLeafAccessible {
public:
    FloatingBarButtonAccessible(QAbstractButton&, std::function<QString()> label, std::function<QString()> value = {},
        std::function<QString()> hint = {});

    QString text(QAccessible::Text) const override;
    QStringList actionNames() const override;
    void doAction(const QString&) override;

private:
    QAbstractButton& m_button;
    std::function<QString()> m_label;
    std::function<QString()> m_value;
    std::function<QString()> m_hint;
};

}
