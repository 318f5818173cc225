#pragma once

#include <QString>

#include <functional>

namespace kestrovane {

// Text that belongs to a field's owner: read through the getter, every edit written through the setter.
struct DSTextBinding {
    std::function<QString()> get;
    std::function<void(const QString&)> set;

    QString value() const { return get ? get() : QString(); }
    void write(const QString& text) const
    {
        if (set)
            set(text);
    }
};

}
