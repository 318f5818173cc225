#pragma once

#include "platform/signal/PublishedValue.h"

#include <functional>
#include <utility>

namespace kestrovane {

// A published value with its owner's change observer: a model property that views follow and that the
// model reacts to itself. set() notifies as PublishedValue does (will-change, the new value on
// changes(), then the store) and then calls the observer with the value it replaced, also when the
// new value equals the old one, so an observer can rely on running after every assignment.
//
// The owner installs the observer once it is fully made, so the assignments of its construction run no
// observer. Main thread only.
template<typename T>
class PublishedProperty {
public:
    using Observer = std::function<void(const T& oldValue)>;

    explicit PublishedProperty(Signal<>& willChange, T initial = T())
        : m_value(willChange, std::move(initial))
    {
    }

    const T& get() const { return m_value.get(); }
    const T& operator*() const { return m_value.get(); }
    const T* operator->() const { return &m_value.get(); }

    const Signal<const T&>& changes() const { return m_value.changes(); }

    void set(T value)
    {
        const T old = m_value.set(std::move(value));
        if (m_observer)
            m_observer(old);
    }

    // The owner's, once: the observer of every later assignment.
    void observe(Observer observer) { m_observer = std::move(observer); }

private:
    PublishedValue<T> m_value;
    Observer m_observer;
};

}
