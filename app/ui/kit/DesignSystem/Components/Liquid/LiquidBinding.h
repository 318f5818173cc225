#pragma once

#include <functional>

namespace kestrovane {

// A value that belongs to a control's owner, reached through the owner's getter and setter: the
// controls read it whenever they draw and write it only through the setter, never keeping a copy.
template<typename Value>
struct LiquidBinding {
    std::function<Value()> get;
    std::function<void(Value)> set;
};

}
