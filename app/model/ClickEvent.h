#pragma once

namespace kestrovane {

// One click placed at a time (source seconds) and a normalised position.
struct ClickEvent {
    double timestamp = 0;
    double x = 0;
    double y = 0;

    bool operator==(const ClickEvent&) const = default;
};

}
