#pragma once

#include "app/model/project/ProjectDocument.h"
#include "platform/uuid/Uuid.h"

#include <QImage>
#include <cstdint>
#include <optional>

namespace kestrovane {

// What the draft autosaver reads of its editor. The editor implements it and is owned through a
// shared pointer; the autosaver holds it weakly. Every member is read on the main thread. The names
// carry the editDraft prefix because the editor keeps its session identifier, change count and save
// count as plain fields of the unprefixed names.
class EditDraftAutosaveSource {
public:
    virtual ~EditDraftAutosaveSource() = default;

    virtual Uuid editDraftSessionID() const = 0;
    // The editor has changes that are not in its project package.
    virtual bool editDraftHasUnsavedEdits() const = 0;
    // Raised by one with every edit.
    virtual std::uint64_t editDraftDirtyGeneration() const = 0;
    // Saves of the project package in progress.
    virtual std::int64_t editDraftProjectSaveActivityCount() const = 0;
    // For a screenshot project whose image was changed in the editor, the current image.
    virtual std::optional<QImage> editDraftEditedStill() const = 0;
    virtual ProjectDocument captureDocumentSnapshot() const = 0;
};

}
