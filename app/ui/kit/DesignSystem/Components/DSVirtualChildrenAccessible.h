#pragma once

#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <map>
#include <vector>

namespace kestrovane {

// One painted item of a widget as assistive technology reads it: a button without children, whose
// window and parent are its widget's. The item says whether it still shows, what it reads, where it
// lies, its state and its actions.
class DSVirtualAccessibleElement : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit DSVirtualAccessibleElement(QWidget& owner)
        : m_owner(&owner)
    {
    }

    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_owner ? m_owner->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return m_owner ? QAccessible::queryAccessibleInterface(m_owner.data()) : nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::Button; }
    void setText(QAccessible::Text, const QString&) override { }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QWidget> m_owner;
};

// A painted widget whose items assistive technology reads as children of their own (the spans of a
// lane, say): one element per item, kept and registered with Qt under the item's key while the item is
// shown and given back once it goes. The widget says which items show, in reading order, and makes the
// element of one; the elements read the widget afresh at each question.
template<typename Key>
class DSVirtualChildrenAccessible : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;

    ~DSVirtualChildrenAccessible() override
    {
        for (const auto& [key, element] : m_children)
            QAccessible::deleteAccessibleInterface(element);
    }

    int childCount() const override { return static_cast<int>(shown().size()); }

    QAccessibleInterface* child(int index) const override
    {
        const auto keys = shown();
        if (index < 0 || index >= static_cast<int>(keys.size()))
            return nullptr;
        return element(keys[static_cast<std::size_t>(index)]);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto keys = shown();
        for (std::size_t index = 0; index < keys.size(); ++index) {
            const auto found = m_children.find(keys[index]);
            if (found != m_children.end() && QAccessible::accessibleInterface(found->second) == child)
                return static_cast<int>(index);
        }
        return -1;
    }

    // The topmost item under the point: the last in reading order.
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (int index = childCount() - 1; index >= 0; --index)
            if (auto* item = child(index); item && item->rect().contains(x, y))
                return item;
        return nullptr;
    }

protected:
    // The keys of the items shown now, in reading order.
    virtual std::vector<Key> shownKeys() const = 0;
    // A new element for the item; the registry owns it.
    virtual QAccessibleInterface* makeElement(const Key&) const = 0;

    QAccessibleInterface* element(const Key& key) const
    {
        auto found = m_children.find(key);
        if (found == m_children.end())
            found = m_children.emplace(key, QAccessible::registerAccessibleInterface(makeElement(key))).first;
        return QAccessible::accessibleInterface(found->second);
    }

private:
    std::vector<Key> shown() const
    {
        auto keys = shownKeys();
        for (auto it = m_children.begin(); it != m_children.end();) {
            if (std::find(keys.begin(), keys.end(), it->first) != keys.end()) {
                ++it;
                continue;
            }
            QAccessible::deleteAccessibleInterface(it->second);
            it = m_children.erase(it);
        }
        return keys;
    }

    mutable std::map<Key, QAccessible::Id> m_children;
};

}
