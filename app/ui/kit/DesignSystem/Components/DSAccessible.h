#pragma once

class QAccessibleInterface;
class QObject;

namespace kestrovane {

// A kit widget that tells assistive technology about itself in its own terms (a slider's value and
// actions, a row read as one button). Qt asks for the interface through the kit's accessibility
// factory, installed by the first such widget.
class DSAccessible {
public:
    virtual ~DSAccessible() = default;
    // A new interface for this widget; Qt owns it.
    virtual QAccessibleInterface* createAccessibleInterface() = 0;

    static void installFactory();
};

}
