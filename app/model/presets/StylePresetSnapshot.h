#pragma once

#include "app/model/coding/RGBAColor.h"
#include "app/model/export/ExportSettings.h"
#include "app/model/look/CanvasPolishPreset.h"
#include "app/model/look/CursorStyle.h"
#include "app/model/look/ProjectLook.h"

#include <cstddef>
#include <nlohmann/json_fwd.hpp>

namespace kestrovane {

struct Project;

// A saved style: the look with its aspect preset and the cursor and click settings, to be put onto
// other projects.
struct StylePresetSnapshot {
    ExportPreset exportPreset = ExportPreset::automatic;
    ProjectLook look;
    bool cursorEnabled = true;
    CursorStyle cursorStyle = CursorStyle::defaultArrow;
    double cursorScale = 1;
    bool clickHighlightEnabled = false;
    RGBAColor clickHighlightColor { 1, 1, 1, 0.5 };

    // The project's style with the editor's current aspect preset; the list of previously used custom
    // pictures is not part of a style.
    static StylePresetSnapshot captured(const Project&, ExportPreset);

    // Puts the style onto the project: aspect preset and look (keeping the project's list of custom
    // pictures, with the style's picture added, and a window capture's own corner radius), then the
    // padding a frame or border needs, and the cursor fields only when `includeCursor`.
    void apply(Project&, bool includeCursor) const;

    // What the style menu draws behind a saved preset's thumbnail.
    CanvasPolishBackgroundValue thumbnailBackground() const;

    // One flat object of up to 32 keys. Enumerations read by their own rules (a strict one refuses an
    // unknown string); the colourway is resolved for the frame style and offsets are clamped to −1…1.
    // Keys this release does not know are ignored.
    static StylePresetSnapshot decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const StylePresetSnapshot&, const CodingPath& = {});

    bool operator==(const StylePresetSnapshot&) const = default;
};

std::size_t hashValue(const StylePresetSnapshot&);

}
