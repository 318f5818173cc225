#pragma once

#include <QAccessibleWidget>

#include <functional>

namespace kestrovane {

// A widget read as one accessible element (a button unless told otherwise): its own label, value and
// hint, and a default action. With containsChildren the widgets inside stay reachable below it;
// otherwise they are not read out.
class DSAccessibleElement final : public QAccessibleWidget {
public:
    struct Texts {
        std::function<QString()> label;
        std::function<QString()> value;
        std::function<QString()> hint;
    };
    DSAccessibleElement(QWidget&, Texts, std::function<void()> defaultAction, bool containsChildren = false,
        QAccessible::Role = QAccessible::Button);

    int childCount() const override;
    QAccessibleInterface* child(int) const override;
    int indexOfChild(const QAccessibleInterface*) const override;
    QAccessibleInterface* childAt(int, int) const override;
    QString text(QAccessible::Text) const override;
    QStringList actionNames() const override;
    void doAction(const QString&) override;

private:
    Texts m_texts;
    std::function<void()> m_defaultAction;
    bool m_containsChildren;
};

}
