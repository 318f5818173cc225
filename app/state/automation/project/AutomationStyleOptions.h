#pragma once

#include "platform/json/CodingError.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// What "edit.style", "edit.border" and "edit.background" accept for the project at hand: the built-in
// and saved styles, the border preset names and, for an open editor, how many recommended backgrounds
// an index may name. The JSON keys are the field names and an absent optional is left out; encoding
// refuses a number that is not finite with a CodingError, so the reply is never sent half written.
struct AutomationStyleOptions {
    struct StylePreset {
        // What a saved style puts onto a project, as an agent reads it.
        struct Settings {
            struct Background {
                std::string kind; // "image", "gradient", "color", "mesh" or "preset"
                std::optional<std::string> value;

                static Background decode(const nlohmann::json&, const CodingPath& = {});
                static nlohmann::json encode(const Background&, const CodingPath& = {});
                bool operator==(const Background&) const = default;
            };

            struct Shadow {
                bool enabled = false;
                double opacity = 0;
                double radius = 0;
                double offsetY = 0;

                static Shadow decode(const nlohmann::json&, const CodingPath& = {});
                static nlohmann::json encode(const Shadow&, const CodingPath& = {});
                bool operator==(const Shadow&) const = default;
            };

            Background background;
            std::string border;
            double padding = 0;
            Shadow shadow;
            double cornerRadius = 0;

            static Settings decode(const nlohmann::json&, const CodingPath& = {});
            static nlohmann::json encode(const Settings&, const CodingPath& = {});
            bool operator==(const Settings&) const = default;
        };

        // A built-in's raw id, or a saved style's upper-case UUID.
        std::string id;
        std::string name;
        // Saved styles only.
        std::optional<std::string> aspect;
        std::optional<Settings> settings;

        static StylePreset decode(const nlohmann::json&, const CodingPath& = {});
        static nlohmann::json encode(const StylePreset&, const CodingPath& = {});
        bool operator==(const StylePreset&) const = default;
    };

    std::vector<StylePreset> builtInStylePresets;
    std::vector<StylePreset> savedStylePresets;
    std::vector<std::string> borderPresets;
    // Only with an editor.
    std::optional<std::int64_t> recommendedMeshCount;
    std::optional<std::int64_t> recommendedGradientCount;

    static AutomationStyleOptions decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const AutomationStyleOptions&, const CodingPath& = {});
    bool operator==(const AutomationStyleOptions&) const = default;
};

}
