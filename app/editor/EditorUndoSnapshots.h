#pragma once

#include "app/editor/look/appearance/BorderPreset.h"
#include "app/model/annotations/MosaicStyle.h"
#include "app/model/coding/RGBAColor.h"
#include "app/model/export/ExportSettings.h"
#include "app/model/look/CursorStyle.h"
#include "app/model/look/ProjectLook.h"
#include "app/model/recording/KeystrokeRecording.h"

#include <optional>
#include <variant>

namespace kestrovane {

class EditorViewModel;

// The settings of one coalesced undo group as they stand at one moment, taken from the editor. Two
// records of a type are equal when every field is; a value that is not a number equals nothing, not
// even itself, so a burst that leaves such a value behind still files a step.

struct EditorStyleUndoSnapshot {
    explicit EditorStyleUndoSnapshot(const EditorViewModel&);

    ExportPreset exportPreset = ExportPreset::automatic;
    std::optional<ExportPreset> lastExportPreset;
    ProjectLook look;
    BorderPreset borderPreset = BorderPreset::none;
    bool hasHandledBackgroundReveal = false;

    bool operator==(const EditorStyleUndoSnapshot&) const = default;
};

struct EditorCursorUndoSnapshot {
    explicit EditorCursorUndoSnapshot(const EditorViewModel&);

    bool cursorEnabled = true;
    CursorStyle cursorStyle = CursorStyle::defaultArrow;
    double cursorScale = 1;
    bool cursorMotionSmoothingEnabled = true;
    bool clickHighlightEnabled = false;
    RGBAColor clickHighlightColor;
    std::optional<KeystrokeRecording> keystrokeRecording;
    bool keystrokeOverlayEnabled = false;
    double keystrokeOverlayScale = 1;

    bool operator==(const EditorCursorUndoSnapshot&) const = default;
};

// Noise reduction has undo steps of its own and is not part of the volume's.
struct EditorAudioUndoSnapshot {
    explicit EditorAudioUndoSnapshot(const EditorViewModel&);

    double volume = 1;
    bool isMuted = false;

    bool operator==(const EditorAudioUndoSnapshot&) const = default;
};

struct EditorMosaicSettingsUndoSnapshot {
    explicit EditorMosaicSettingsUndoSnapshot(const EditorViewModel&);

    double mosaicBlockSize = 0;
    MosaicStyle mosaicStyle = MosaicStyle::pixelate;

    bool operator==(const EditorMosaicSettingsUndoSnapshot&) const = default;
};

struct EditorAnnotationDefaultsUndoSnapshot {
    explicit EditorAnnotationDefaultsUndoSnapshot(const EditorViewModel&);

    RGBAColor textColor;
    RGBAColor numberColor;
    RGBAColor arrowColor;
    RGBAColor rectangleColor;
    RGBAColor ellipseColor;
    RGBAColor lineColor;
    RGBAColor freehandColor;
    double arrowLineWidth = 0;
    double rectangleLineWidth = 0;
    double ellipseLineWidth = 0;
    double lineLineWidth = 0;
    double freehandLineWidth = 0;
    double annotationFontSize = 0;
    double annotationNumberSize = 0;
    bool annotationTextBackground = true;

    bool operator==(const EditorAnnotationDefaultsUndoSnapshot&) const = default;
};

// One group's before- or after-state; the alternative always matches the group it was taken for.
using EditorUndoSnapshot = std::variant<EditorStyleUndoSnapshot, EditorCursorUndoSnapshot, EditorAudioUndoSnapshot,
    EditorMosaicSettingsUndoSnapshot, EditorAnnotationDefaultsUndoSnapshot>;

}
