#pragma once

#include "contract/AutomationWireCommandMetadata.h"

namespace kestrovane {

// The commands of the automation socket; the raw value is the wire name sent as "cmd".
enum class AutomationWireCommand {
    ping,
    status,
    operationStatus,
    recordTargets,
    recordStart,
    recordPause,
    recordResume,
    recordStop,
    recordMark,
    shot,
    projectOpen,
    projectInfo,
    projectText,
    projectCaptions,
    projectSave,
    editZoomAdd,
    editZoomRemove,
    editZoomLevel,
    editTrim,
    editSplit,
    editSpeed,
    styleOptions,
    editStyle,
    editBackground,
    editBorder,
    editLook,
    editCursor,
    editAnnotate,
    editAnnotateRemove,
    editMosaic,
    editMosaicRemove,
    editExport,
    exportStart,
    exportStatus,
    exportCancel,
    editAspect,
    editCrop,
    projectPreview,
    projectClose,
    editHistory,
    editKeystrokes,
    editVideoAnnotate,
    editVideoAnnotateRemove,
    editCaptions,
    captionsExport,
    captionsGenerate,
    captionsStatus,
    captionsCancel,
};

KV_DECLARE_RAW_VALUES(AutomationWireCommand);

// The command's row of the metadata table, made afresh on each call.
AutomationWireCommandMetadata metadata(AutomationWireCommand);

// The commands before which the application requires the shared recovery lease to be ready for a
// new operation.
bool requiresSharedRecoveryReadiness(AutomationWireCommand);

}
