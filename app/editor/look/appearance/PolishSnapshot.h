#pragma once

#include "app/editor/look/appearance/BorderPreset.h"
#include "app/model/look/ProjectLook.h"

namespace kestrovane {

// What undo of a built-in look puts back. Two snapshots are the same look when their looks and border
// presets are equal; whether the background reveal was handled is carried along but not compared.
struct PolishSnapshot {
    ProjectLook look;
    BorderPreset borderPreset = BorderPreset::none;
    bool hasHandledBackgroundReveal = false;

    bool operator==(const PolishSnapshot& other) const { return look == other.look && borderPreset == other.borderPreset; }
};

}
