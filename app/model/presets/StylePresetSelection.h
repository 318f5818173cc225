#pragma once

#include "app/model/look/CanvasPolishPreset.h"
#include "platform/uuid/Uuid.h"

#include <cstddef>
#include <optional>
#include <variant>

namespace kestrovane {

struct Project;

// The preset the editor shows as active: a built-in look or a saved preset.
struct StylePresetSelection {
    struct BuiltIn {
        CanvasPolishPreset preset = CanvasPolishPreset::original;
        bool operator==(const BuiltIn&) const = default;
    };
    struct Saved {
        Uuid id;
        bool operator==(const Saved&) const = default;
    };

    std::variant<BuiltIn, Saved> value;

    static StylePresetSelection builtIn(CanvasPolishPreset preset) { return { BuiltIn { preset } }; }
    static StylePresetSelection saved(Uuid id) { return { Saved { id } }; }

    // `original` for a project still in its untouched starting look; none otherwise.
    static std::optional<StylePresetSelection> initial(const Project&);

    bool operator==(const StylePresetSelection&) const = default;
};

std::size_t hashValue(const StylePresetSelection&);

// The identity of one row of the style menu.
struct StylePresetMenuOption {
    struct SaveCurrent {
        bool operator==(const SaveCurrent&) const = default;
    };

    std::variant<StylePresetSelection::BuiltIn, StylePresetSelection::Saved, SaveCurrent> value;

    bool operator==(const StylePresetMenuOption&) const = default;
};

}
