#pragma once

#include "platform/json/EnumRawValues.h"

#include <array>
#include <string_view>

namespace kestrovane {

// The groups of editor settings whose bursts of changes each become one undo step. The declaration
// order is the order in which pending groups are visited when their numbers tie.
enum class EditorSnapshotUndoKey { style, cursor, audio, mosaicSettings, annotationDefaults };

template<>
struct EnumRawValues<EditorSnapshotUndoKey> {
    static constexpr std::string_view typeName = "EditorSnapshotUndoKey";
    static constexpr RawValueCase<EditorSnapshotUndoKey> cases[] = {
        { EditorSnapshotUndoKey::style, "editor.style" },
        { EditorSnapshotUndoKey::cursor, "editor.cursor" },
        { EditorSnapshotUndoKey::audio, "editor.audio" },
        { EditorSnapshotUndoKey::mosaicSettings, "editor.mosaicSettings" },
        { EditorSnapshotUndoKey::annotationDefaults, "editor.annotationDefaults" },
    };
};

namespace EditorSnapshotUndoKeys {

constexpr std::array<EditorSnapshotUndoKey, 5> all {
    EditorSnapshotUndoKey::style,
    EditorSnapshotUndoKey::cursor,
    EditorSnapshotUndoKey::audio,
    EditorSnapshotUndoKey::mosaicSettings,
    EditorSnapshotUndoKey::annotationDefaults,
};

// The English name of the step a group files when it is flushed without a name of its own.
std::string_view defaultActionName(EditorSnapshotUndoKey);

}

}
