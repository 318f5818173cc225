#pragma once

#include <QPointer>
#include <QWidget>

#include <string_view>

namespace kestrovane {

// A value a view puts into the environment of the widgets below it, as the key names it. The key's
// type says what the value is, so a value is always read as the type it was set as.
template<typename T>
struct ViewEnvironmentKey {
    std::string_view name;
};

// The one way widgets find values set on an ancestor: the nearest widget, from the asking one up
// through its parents, that holds a value for the key. Content shown in a popover searches on from
// the popover's anchor, so it sees the environment of the view that opened it. Values are not owned:
// the view that sets one keeps it alive for as long as its widgets live, and clears it otherwise.
namespace ViewEnvironment {

void setRawValue(QWidget& widget, std::string_view key, void* value);
void* findRawValue(const QWidget& from, std::string_view key);
// The popover content goes on searching from the anchor; none ends the anchoring.
void setAnchor(QWidget& popoverContent, QWidget* anchor);

// None clears the widget's own value.
template<typename T>
void set(QWidget& widget, const ViewEnvironmentKey<T>& key, T* value)
{
    setRawValue(widget, key.name, value);
}

// None when no widget on the way up holds a value for the key.
template<typename T>
T* find(const QWidget& from, const ViewEnvironmentKey<T>& key)
{
    return static_cast<T*>(findRawValue(from, key.name));
}

}

}
