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

template<>
struct EnumRawValues<AutomationWireCommand> {
    static constexpr std::string_view typeName = "AutomationWireCommand";
    using enum AutomationWireCommand;
    static constexpr RawValueCase<AutomationWireCommand> cases[] = {
        { ping, "ping" },
        { status, "status" },
        { operationStatus, "operation.status" },
        { recordTargets, "record.targets" },
        { recordStart, "record.start" },
        { recordPause, "record.pause" },
        { recordResume, "record.resume" },
        { recordStop, "record.stop" },
        { recordMark, "record.mark" },
        { shot, "shot" },
        { projectOpen, "project.open" },
        { projectInfo, "project.info" },
        { projectText, "project.text" },
        { projectCaptions, "project.captions" },
        { projectSave, "project.save" },
        { editZoomAdd, "edit.zoom.add" },
        { editZoomRemove, "edit.zoom.remove" },
        { editZoomLevel, "edit.zoom.level" },
        { editTrim, "edit.trim" },
        { editSplit, "edit.split" },
        { editSpeed, "edit.speed" },
        { styleOptions, "style.options" },
        { editStyle, "edit.style" },
        { editBackground, "edit.background" },
        { editBorder, "edit.border" },
        { editLook, "edit.look" },
        { editCursor, "edit.cursor" },
        { editAnnotate, "edit.annotate" },
        { editAnnotateRemove, "edit.annotate.remove" },
        { editMosaic, "edit.mosaic" },
        { editMosaicRemove, "edit.mosaic.remove" },
        { editExport, "edit.export" },
        { exportStart, "export.start" },
        { exportStatus, "export.status" },
        { exportCancel, "export.cancel" },
        { editAspect, "edit.aspect" },
        { editCrop, "edit.crop" },
        { projectPreview, "project.preview" },
        { projectClose, "project.close" },
        { editHistory, "edit.history" },
        { editKeystrokes, "edit.keystrokes" },
        { editVideoAnnotate, "edit.video.annotate" },
        { editVideoAnnotateRemove, "edit.video.annotate.remove" },
        { editCaptions, "edit.captions" },
        { captionsExport, "captions.export" },
        { captionsGenerate, "captions.generate" },
        { captionsStatus, "captions.status" },
        { captionsCancel, "captions.cancel" },
    };
};

// The command's row of the metadata table, made afresh on each call.
AutomationWireCommandMetadata metadata(AutomationWireCommand);

// The commands before which the application requires the shared recovery lease to be ready for a
// new operation.
bool requiresSharedRecoveryReadiness(AutomationWireCommand);

}
