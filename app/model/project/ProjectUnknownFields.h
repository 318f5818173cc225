#pragma once

#include "app/model/coding/PersistedEnumRawValue.h"
#include "app/model/coding/PersistedJSONValue.h"

namespace kestrovane {

// Everything of a project document that this release does not recognise; it travels inside the
// project value so that copies, drafts and saves carry it without further handling.
struct ProjectUnknownFields {
    // Unrecognised members of the `project` object.
    PersistedJSONValue::Object project;
    // Unrecognised top-level members of the document.
    PersistedJSONValue::Object document;
    // Unrecognised enumeration strings of the project object, except those of the look's members, which
    // the look carries itself (`ProjectLook::unknownRawValues`).
    PersistedEnumRawValueTable rawValues;
    // Unrecognised enumeration strings of the editor state, carried from the document read to the one saved.
    PersistedEnumRawValueTable editorStateRawValues;

    bool operator==(const ProjectUnknownFields&) const = default;
};

}
