#pragma once

#include "platform/signal/Signal.h"

#include <utility>

namespace kestrovane {

// A model property that observers can follow. Setting it notifies in three steps, in this order:
//  1. the owner's "will change" signal, shared by all of the owner's published values, so a view can
//     subscribe once to "the model is about to change";
//  2. the new value on this property's own stream, changes(); get() still answers the old value here;
//  3. the value is stored.
// set() answers the value it replaced, so the owner can run its own change handling with the old value
// after the store:  `const auto old = m_zoom.set(zoom); zoomDidChange(old);`.
//
// Every set() notifies, also when the value is equal to the stored one. Construction stores the initial
// value without notifying. Main thread only, like Signal.
template<typename T>
class PublishedValue {
public:
    // willChange must outlive this value: declare the owner's signal before its published values.
    explicit PublishedValue(Signal<>& willChange, T initial = T())
        : m_willChange(willChange)
        , m_value(std::move(initial))
    {
    }
    PublishedValue(const PublishedValue&) = delete;
    PublishedValue& operator=(const PublishedValue&) = delete;

    const T& get() const { return m_value; }
    const T& operator*() const { return m_value; }
    const T* operator->() const { return &m_value; }

    const Signal<const T&>& changes() const { return m_changes; }

    T set(T value)
    {
        m_willChange.emit();
        m_changes.emit(value);
        return std::exchange(m_value, std::move(value));
    }

private:
    Signal<>& m_willChange;
    Signal<const T&> m_changes;
    T m_value;
};

}
