#pragma once

#include "app/editor/windows/EditorSourceOwnershipState.h"
#include "app/model/project/MediaKind.h"
#include "app/state/windows/EditorFileIdentity.h"
#include "app/storage/durable/ExportOutputPathRegistry.h"
#include "platform/fs/Url.h"
#include "platform/uuid/Uuid.h"

#include <memory>
#include <optional>
#include <vector>

namespace kestrovane {

class AppWindow;
class EditorViewModel;

// The model of the editor a window shows. The window owns it; the store only looks it up, so a model
// that is gone reads as none. Two links are equal when they name the same model.
struct EditorModelLink {
    std::weak_ptr<EditorViewModel> model;

    bool operator==(const EditorModelLink& other) const { return !model.owner_before(other.model) && !other.model.owner_before(model); }
};

// What the window store keeps of one editor window: the file it has open and the protections that keep
// other writers away from the files it shows. The window itself holds a copy of nothing here; the
// store's record is the one that saves and closing change.
struct EditorWindowController {
    Uuid projectSaveQueueID;
    EditorSourceOwnershipState sourceOwnership;
    std::optional<Url> projectFileURL;
    std::optional<EditorFileIdentity> fileIdentity;
    std::vector<ExportOutputPathRegistry::ProtectedInputLease> inputProtectionLeases;
    EditorModelLink viewModel;
    // The project's media kind when the window opened.
    MediaKind mediaKind = MediaKind::video;
    // The editor's window; none once it closed, and for a controller that the store did not open.
    std::shared_ptr<AppWindow> window;
    // True only while the store itself closes the window: it then closes without asking its editor.
    bool isForceClosing = false;

    bool operator==(const EditorWindowController&) const = default;
};

}
