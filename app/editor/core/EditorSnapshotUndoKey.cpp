#include "app/editor/core/EditorSnapshotUndoKey.h"

namespace kestrovane::EditorSnapshotUndoKeys {

std::string_view defaultActionName(EditorSnapshotUndoKey key)
{
    switch (key) {
    case EditorSnapshotUndoKey::style:
        return "Style";
    case EditorSnapshotUndoKey::cursor:
        return "Cursor";
    case EditorSnapshotUndoKey::audio:
        return "Volume";
    case EditorSnapshotUndoKey::mosaicSettings:
        return "Mosaic Size";
    case EditorSnapshotUndoKey::annotationDefaults:
        return "Style";
    }
    return "Style";
}

}
