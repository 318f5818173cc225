#pragma once

#include "app/editor/tools/DrawTool.h"

#include <optional>
#include <variant>

namespace kestrovane {

// What the annotation style controls act on: the defaults of a drawing tool, or the selected annotation.
struct AnnotationStyleSource {
    struct Tool {
        DrawTool tool;
        bool operator==(const Tool&) const = default;
    };
    struct Selection {
        bool operator==(const Selection&) const = default;
    };

    std::variant<Tool, Selection> value;

    static AnnotationStyleSource tool(DrawTool tool) { return { Tool { tool } }; }
    static AnnotationStyleSource selection() { return { Selection {} }; }

    bool isSelection() const { return std::holds_alternative<Selection>(value); }
    // The tool whose defaults are edited; none for the selection.
    std::optional<DrawTool> defaultsTool() const
    {
        const auto* tool = std::get_if<Tool>(&value);
        return tool ? std::optional(tool->tool) : std::nullopt;
    }

    bool operator==(const AnnotationStyleSource&) const = default;
};

}
